// The loading screen (see the header for its layout).
#include "kite/layers_scenes_transitions_nodes/CCLoadingLayer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Classes/ConfigText.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/CCDirector.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/resource/CCResService.h"
#include "kite/screenadapter/ScreenAdaptRate.h"
#include "kite/sprite_nodes/CCSpriteUI.h"

namespace kite {

using namespace extension;

namespace {

// The sprite sheet that every piece of the screen is cut from by name, including the bar, the
// buttons and the alert frame.
const char* const kPieces = "/res/loading/engine_loading.csprite";
// Loading and alert texts are read into buffers of this many bytes.
constexpr size_t kTextCapacity = 256;
// The figures' scratch buffer.
constexpr size_t kFigureCapacity = 512;

// Each call makes a new nine-slice sprite. Button asks for two of them, one per state, rather than
// sharing one between the states.
CCScale9SpriteUI* Piece(const char* name) { return CCScale9SpriteUI::createWithResCSpriteLoader(kPieces, name); }

// Makes one of the three download figures: an empty 16-point label, centred at x on the line y =
// 33.5 of the container. It stays hidden until ShowFigures first fills it.
CCLabelTTF* FigureLabel(float x) {
    CCLabelTTF* label = CCLabelTTF::create("", "Arial", 16, 0);
    label->setAnchorPoint(CCPoint(0.5f, 0.5f));
    label->setPosition(CCPoint(x, 33.5f));
    label->setVisible(false);
    return label;
}

// A button of the screen: its size, place, background piece for the normal
// and highlighted states, and its handler on touch-up-inside.
CCControlButton* Button(const CCSize& size, const CCPoint& position, const char* piece, CCObject* target,
                        SEL_CCControlHandler action) {
    CCControlButton* button = CCControlButton::create();
    button->setContentSize(size);
    button->setPosition(position);
    button->setBackgroundSpriteForState(Piece(piece), CCControlStateNormal);
    button->setBackgroundSpriteForState(Piece(piece), CCControlStateHighlighted);
    button->addTargetWithActionForControlEvents(target, action, CCControlEventTouchUpInside);
    return button;
}

// Sets SetForceDrawFromPs and the position (x, y) before the effect joins its parent.
void AddEffect(CCMyParticleSystem* effect, CCNode* parent, float x, float y) {
    effect->SetForceDrawFromPs(true);
    effect->setPosition(x, y, 0);
    parent->addChild(effect);
}

}  // namespace

// Builds the whole screen in one pass. First come the texts and the scaled background, then a
// holder control at (-w/2, -3h/8) that carries the bar, the figures, the tips and both buttons.
// m_text is one scratch buffer of kFigureCapacity bytes, and every snprintf in ShowFigures reuses
// it; the destructor frees it.
CCLoadingLayer::CCLoadingLayer() {
    init();
    m_alert = nullptr;
    m_text = new char[kFigureCapacity];
    m_text[0] = '\0';
    m_progress_effect = nullptr;

    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const float w = win.width, h = win.height;
    setEventClipping(false);

    static const char* const kTexts[][2] = {
        {"DOWM_SPEED", "loading_DOWM_SPEED"},
        {"CURRENT_LOAING_PROCCESS", "loading_CURRENT_LOAING_PROCCESS"},
        {"TOTAL_PROCCESS", "loading_TOTAL_PROCCESS"},
    };
    // Each row maps the key that getLoadingText uses to its entry under ConfigTable.LoadingModule.
    // For example, "DOWM_SPEED" is read from "loading_DOWM_SPEED" into at most kTextCapacity
    // bytes.
    for (const auto& row : kTexts)
        m_loading_texts[row[0]] = ReadConfigText("ConfigTable", "LoadingModule", row[1], kTextCapacity);

    m_background = CCSpriteUI::createWithResCSpriteLoader("res/loading/engine_lading_back.csprite", "default");
    m_background->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // The scale comes from the window height alone, so the background keeps its proportions. A
    // window exactly WIN_UI_HIGHT tall draws it at scale 1.
    m_background_scale = h / ScreenAdaptRate::WIN_UI_HIGHT;
    m_background->setScale(m_background_scale);

    CCControl* container = CCControl::create();
    container->setAnchorPoint(CCPoint(0.5f, 0.5f));
    container->setContentSize(CCSize(w, h));
    container->setPosition(CCPoint(-w / 2, -3 * h / 8));
    // Only a holder: as a control it would swallow the taps on its box, and
    // clipping touches to its rectangle would cut off the start button, which
    // sits below it. Where nothing is drawn (a run for an account), touch
    // priorities keep the order of registration, which asks it before the
    // film above it.
    container->setEventClipping(false);
    container->setTouchEnabled(false);

    // Piece may return null. The bar back is null-checked here and again by the loop that adds the
    // children.
    CCScale9SpriteUI* barBack = Piece("bar_bg");
    if (barBack) {
        barBack->setAnchorPoint(CCPoint(0.5f, 0.5f));
        barBack->setPosition(CCPoint(w / 2, 0));
    }

    // The slider gets an empty background and an empty thumb, so only the "progress1" fill shows.
    // The fill is kBarWidth by 15 and starts at 0.
    m_progress = CCControlSlider::create(CCScale9SpriteUI::create(), Piece("progress1"), CCSpriteUI::create());
    if (m_progress) {
        m_progress->setAnchorPoint(CCPoint(0.5f, 0.5f));
        m_progress->setPosition(CCPoint(w / 2 - 3, 0));
        m_progress->setContentSize(CCSize(kBarWidth, 15));
        m_progress->setValue(0);
    }

    // The three figures sit 220 apart on one line: speed on the left, size in the middle, percent
    // on the right.
    m_speed = FigureLabel(w / 2 - 220);
    m_size = FigureLabel(w / 2);
    m_percent = FigureLabel(w / 2 + 220);

    m_tips = CCLabelTTF::create("", "Arial", 18, 0);
    m_tips->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_tips->setVisible(true);
    m_tips->setPosition(CCPoint(w / 2, -26));

    // Both buttons start hidden. The manager's LoadingFinsh reveals this one through
    // getUpdateButton, and its handler asks the manager for the force-update message.
    m_update_button = Button(CCSize(169, 75), CCPoint(w / 2 + 220, 60), "btn_normal", this,
                             static_cast<SEL_CCControlHandler>(&CCLoadingLayer::touchUpInsideAction));
    m_update_button->setVisible(false);
    m_start_button = Button(CCSize(220, 63), CCPoint(w / 2 + 200, -50), "enter_game", this,
                            static_cast<SEL_CCControlHandler>(&CCLoadingLayer::touchUpInsideActionEnterGame));
    m_start_button->setVisible(false);

    addChild(m_background, 0);
    addChild(container, 0);
    // Every child goes in at z 0, so they draw in this order and the two buttons end up over the
    // bar and the labels.
    for (CCNode* child : {static_cast<CCNode*>(barBack), static_cast<CCNode*>(m_progress),
                          static_cast<CCNode*>(m_percent), static_cast<CCNode*>(m_speed), static_cast<CCNode*>(m_size),
                          static_cast<CCNode*>(m_tips), static_cast<CCNode*>(m_update_button),
                          static_cast<CCNode*>(m_start_button)})
        if (child) container->addChild(child, 0);
}

// Only m_text is freed here; the child nodes belong to the node tree.
CCLoadingLayer::~CCLoadingLayer() {
    CCLog(kLogInfo, "Key-Path  [CCLoadingLayer delete]");
    delete[] m_text;
    m_text = nullptr;
}

// The container is not kept in a member but found as the parent of m_tips. The result is null when
// the tips label is missing or its parent is not a CCControl.
CCControl* CCLoadingLayer::getContainer() const {
    return m_tips ? dynamic_cast<CCControl*>(m_tips->getParent()) : nullptr;
}

// A missing key returns a shared static empty string, so the reference stays valid after the call.
// ShowFigures then prints just ":" before its figure.
const std::string& CCLoadingLayer::getLoadingText(const std::string& key) const {
    static const std::string empty;
    auto found = m_loading_texts.find(key);
    return found == m_loading_texts.end() ? empty : found->second;
}

// ---------------------------------------------------------------- effects

void CCLoadingLayer::AddParticle() {
    // The effect data names its roots with backslashes; they are kept.
    CCParticleDataManager* effects = CCParticleDataManager::SharedParticleDataMgr();
    // The roots are set on the shared particle manager, so they hold for every effect created
    // after this call.
    effects->SetTextureRootPath("res\\effect\\texture");
    effects->SetMeshRootPath("res\\effect\\mesh");
    effects->SetScriptRootPath("res\\effect\\script");

    // An earlier bar effect is removed first, so calling AddParticle again still leaves a single
    // effect on the bar.
    if (m_progress_effect) {
        m_progress_effect->removeFromParent();
        m_progress_effect = nullptr;
    }
    m_progress_effect = CCMyParticleSystem::Create("jindutiao_yuan", nullptr);
    // The effect starts at (0, 8) inside the slider, and SetSlider later moves it along x. Without
    // a slider the pointer is cleared, so SetSlider never moves an effect that was never added.
    if (m_progress_effect && m_progress) AddEffect(m_progress_effect, m_progress, 0, 8);
    else m_progress_effect = nullptr;

    if (CCMyParticleSystem* glow = CCMyParticleSystem::Create("zhijiekaishi", nullptr)) {
        const CCSize button = m_start_button->getContentSize();
        // The glow is centred on the start button and raised 4 above its middle. For example, a
        // 220 by 63 button puts it at (110, 35.5).
        AddEffect(glow, m_start_button, button.width / 2, button.height / 2 + 4);
    }
}

// ---------------------------------------------------------------- the manager's writes

void CCLoadingLayer::SetSlider(double value) {
    // A value the flow could not compute (a division by a zero total) is
    // not shown; nor is the last thousandth, so the bar never looks done.
    if (!std::isfinite(value) || !(value <= 0.999)) return;
    // For example, a value of 0.5 sets the slider to half and moves the effect to 0.5 * kBarWidth
    // along the bar, keeping the y of 8 set in AddParticle.
    if (m_progress) m_progress->setValue(static_cast<float>(value));
    if (m_progress_effect) m_progress_effect->setPosition(static_cast<float>(value * kBarWidth), 8, 0);
}

// The argument is ignored. The figures are read fresh from the resource service and the loading
// manager on every call.
void CCLoadingLayer::updateloadResult(double) {
    ResService* service = ResService::sharedResService();
    DownloadFigures figures;
    figures.globalSpeed = service->GetGloablSpeed();
    figures.currentSpeed = service->GetCurrentSpeed();
    figures.downloadedBytes = service->GetCurrentDownSize();
    figures.totalKB = CCLoadingManager::sharedLoadingManager()->GetTotoalSize();
    ShowFigures(figures);
}

void CCLoadingLayer::ShowFigures(const DownloadFigures& figures) {
    m_percent->setVisible(true);
    m_speed->setVisible(true);
    m_size->setVisible(true);
    // The speed is weighted 80/20 between the global and current speeds. For example, 100 and 200
    // give 120.0.
    const double speed = 0.8 * figures.globalSpeed + 0.2 * figures.currentSpeed;
    const double done = figures.downloadedBytes / 1048576;
    // The total arrives in KB, so 10240 KB shows as 10.0MB.
    const double total = figures.totalKB / 1024.0;
    // Each text is formatted into m_text and handed to its label before the next snprintf
    // overwrites the buffer.
    std::snprintf(m_text, kFigureCapacity, "%s:%.1fKB", getLoadingText("DOWM_SPEED").c_str(), speed);
    m_speed->setString(m_text);
    std::snprintf(m_text, kFigureCapacity, "%s:%.1f MB/ %.1fMB", getLoadingText("TOTAL_PROCCESS").c_str(), done,
                  total);
    m_size->setString(m_text);
    // A total of a tenth of a megabyte or less shows 0 %, which also keeps
    // the division away from zero.
    const int percent = total > 0.1 ? static_cast<int>(done / total * 100) : 0;
    // For example, 2.5 MB done of 10 MB gives 25, and %% prints the percent sign.
    std::snprintf(m_text, kFigureCapacity, "%s:%d%%", getLoadingText("CURRENT_LOAING_PROCCESS").c_str(), percent);
    m_percent->setString(m_text);
}

void CCLoadingLayer::setString(const std::string& text) {
    m_tips->setVisible(true);
    m_tips->setString(text.c_str());
}

void CCLoadingLayer::seitipsColor(const ccColor3B& color) { m_tips->setColor(color); }

void CCLoadingLayer::setFontWeight(unsigned int weight) { m_tips->setFontWeight(static_cast<int>(weight), true); }

// Centres the start button at y -50 and moves the tips 220 to the left and 30 below, out of the
// button's way.
void CCLoadingLayer::ShowEnterGameButtion() {
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    m_start_button->setVisible(true);
    m_start_button->setPosition(CCPoint(win.width / 2, -50));
    m_tips->setPosition(CCPoint(win.width / 2 - 220, -30));
}

// Intentionally empty, although the manager calls it on every frame it spends past the request
// stages.
void CCLoadingLayer::Update() {}

// ---------------------------------------------------------------- buttons

void CCLoadingLayer::touchUpInsideAction(CCObject*, unsigned int) {
    CCLoadingManager::sharedLoadingManager()->popUpdateMessage();
}

// With Wi-Fi, the manager lets the player in at once. Without it, an alert asks first, and its
// confirm makes the same call.
void CCLoadingLayer::touchUpInsideActionEnterGame(CCObject*, unsigned int) {
    if (CCDevice::isWifiConnected()) {
        CCLoadingManager::sharedLoadingManager()->mustLoadingSuccessEnterGame();
        return;
    }
    // An alert already open stays: the new one covers it, and only the new
    // one is known from here on.
    m_alert = createAlertBackGroupWindow();
    addChild(m_alert);
}

// Closes the alert when there is one, then enters exactly as on Wi-Fi.
void CCLoadingLayer::touchUpInsideActionConfirmBackGroup(CCObject*, unsigned int) {
    if (m_alert) {
        m_alert->removeFromParent();
        m_alert = nullptr;
    }
    CCLoadingManager::sharedLoadingManager()->mustLoadingSuccessEnterGame();
}

// Closes the alert only; loading goes on.
void CCLoadingLayer::touchUpInsideActionCancleBackGroup(CCObject*, unsigned int) {
    if (!m_alert) return;
    m_alert->removeFromParent();
    m_alert = nullptr;
}

// Builds a window-sized control that does not swallow touches and holds a 505 by 273 frame at the
// window's centre. The buttons and the message go into the frame, or into the window itself when
// the frame piece cannot be made. The caller adds the result.
CCControl* CCLoadingLayer::createAlertBackGroupWindow() {
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    CCControl* window = CCControl::create();
    window->setAnchorPoint(CCPoint(0.5f, 0.5f));
    window->setContentSize(win);
    window->ignoreAnchorPointForPosition(false);
    window->setPosition(CCPoint(0, 0));
    window->setEventClipping(false);
    window->setSwallowTouchEvents(false);

    CCScale9SpriteUI* frame = Piece("alert_bg");
    CCNode* holder = frame;
    if (frame) {
        frame->setContentSize(CCSize(505, 273));
        frame->ignoreAnchorPointForPosition(false);
        frame->setAnchorPoint(CCPoint(0.5f, 0.5f));
        frame->setPosition(CCPoint(win.width / 2, win.height / 2));
        window->addChild(frame);
    } else {
        holder = window;
    }

    struct Row {
        float x;
        const char* piece;
        SEL_CCControlHandler action;
        const char* title;
    };
    // The two buttons sit at x 144 and x 358 on the line y 80 of the frame, and their titles come
    // from AlertCnLanguage.
    const Row rows[] = {
        {144, "main_frame_btn_normal",
         static_cast<SEL_CCControlHandler>(&CCLoadingLayer::touchUpInsideActionConfirmBackGroup), "confirm"},
        {358, "main_frame_btn_blue",
         static_cast<SEL_CCControlHandler>(&CCLoadingLayer::touchUpInsideActionCancleBackGroup), "cancel"},
    };
    for (const Row& row : rows) {
        CCControlButton* button = Button(CCSize(169, 75), CCPoint(row.x, 80), row.piece, this, row.action);
        const std::string title = ReadConfigText("AlertCnLanguage", row.title, kTextCapacity);
        button->setTitleForState(CCString::create(title), CCControlStateNormal, true);
        button->setTitleTTFSizeForState(30, CCControlStateNormal, true);
        button->setTitleFontWeightForState(700, CCControlStateNormal, true);
        holder->addChild(button);
    }

    CCControlRichLabel* message = CCControlRichLabel::create(CCSize(470, 71), "");
    if (message) {
        message->ignoreAnchorPointForPosition(true);
        // The anchor is ignored, so (20, 156) places the label's lower-left corner inside the
        // frame.
        message->setPosition(CCPoint(20, 156));
        message->setDefaultFontName(ReadConfigText("AlertCnLanguage", "heiti", kTextCapacity).c_str());
        message->setDefaultFontSize(24);
        message->setString(ReadConfigText("AlertCnLanguage", "backgroup_message", kTextCapacity).c_str());
        holder->addChild(message);
    }
    return window;
}

// Ends the director, then the process with status 0.
void CCLoadingLayer::closeCallback(CCObject*) {
    CCDirector::sharedDirector()->end();
    std::exit(0);
}

}  // namespace kite
