// The opening film (see the header for the timeline).
#include "kite/layers_scenes_transitions_nodes/CCFilmLayer.h"

#include <algorithm>
#include <memory>

#include "Classes/CCLuaConfig.h"
#include "Classes/ConfigText.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/CCDirector.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCApplicationProtocol.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/resource/pathtool.h"
#include "kite/sprite_nodes/CCSpriteUI.h"

namespace kite {

using namespace extension;

namespace {

// A caption buffer holds 511 bytes and the terminator.
constexpr size_t kCaptionCapacity = 512;
// Captions start one second into their step.
constexpr uint32_t kCaptionDelay = 1000;
// 800/7000 and 1 - 800/7000 as the single-precision values they are stored as.
constexpr float kLongFadeIn = 0.11428571f;
constexpr float kLongFadeOut = 0.88571429f;

// Shared by every film layer. A layer reads it only once, when it is built, so a new speed applies
// only to layers built afterwards.
unsigned s_speed = 1;

// Takes a node out of the layer's tree and forgets it.
template <typename T>
void RemoveNode(T*& node) {
    // A null pointer is left alone. Otherwise the node is detached and the pointer is cleared, so
    // later null checks see that it is gone.
    if (!node) return;
    node->removeFromParent();
    node = nullptr;
}

std::string ResourceRoot() {
    CCApplication* app = CCApplication::sharedApplication();
    // Without an application the root is empty, so resource paths are combined onto an empty
    // string.
    return app ? app->getResourceRootPath() : std::string();
}

}  // namespace

// Zero becomes 1, so the clock never stands still. For example, SetFilmSpeed(0) followed by
// GetFilmSpeed() returns 1.
void CCFilmLayer::SetFilmSpeed(unsigned speed) { s_speed = speed == 0 ? 1 : speed; }

unsigned CCFilmLayer::GetFilmSpeed() { return s_speed; }

CCFilmLayer::CCFilmLayer() {
    // The timer starts with the layer; a shared pointer keeps the copyable
    // function small.
    auto timer = std::make_shared<Timer>();
    const unsigned speed = s_speed;
    // The clock reports milliseconds since construction times the speed. At speed 4, two real
    // seconds read as 8000, which is enough to end the 8000 ms first picture step.
    m_clock = [timer, speed] { return timer->getMilliseconds() * speed; };
    Build();
}

CCFilmLayer::CCFilmLayer(StepClock clock) : m_clock(std::move(clock)) {
    // An empty clock is replaced by one that always reads 0. With it, time never advances, so no
    // step with a positive duration ever ends.
    if (!m_clock) m_clock = [] { return 0u; };
    Build();
}

CCFilmLayer::~CCFilmLayer() {}

void CCFilmLayer::onExit() {
    CCLayer::onExit();
    // Removing the children frees the nodes, and every pointer to them is cleared here.
    removeAllChildrenWithCleanup(true);
    m_root = nullptr;
    m_touch_container = nullptr;
    m_black_back = nullptr;
    m_fading_picture = nullptr;
    m_jump_button = nullptr;
    m_logo = nullptr;
    m_panning_picture = nullptr;
    // The caption label goes too; a later Update must not reach it.
    m_caption_label = nullptr;
    m_caption_count = 0;
    // Step 8 makes Update return before it touches any node.
    m_step = 8;
}

void CCFilmLayer::Build() {
    init();
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const float w = win.width, h = win.height;
    setEventClipping(false);

    m_root = CCControl::create();

    // A tap anywhere on the window skips the film, as the skip button does.
    m_touch_container = CCControl::create();
    m_touch_container->setContentSize(CCSize(w, h));
    m_touch_container->setPosition(CCPoint(-w / 2, -h / 2));
    addChild(m_touch_container);
    const SEL_CCControlHandler jump = static_cast<SEL_CCControlHandler>(&CCFilmLayer::touchUpInsideActionJump);
    m_touch_container->addTargetWithActionForControlEvents(this, jump, CCControlEventTouchUpInside);

    // Pictures are drawn for a height of 640. For example, a window 720 high gives a scale of
    // 1.125 and a pan width of 1280 − 1080 = 200; a window 640 high gives 320.
    m_window_scale = h / 640.0f;
    m_pan_width = static_cast<int32_t>(1280.0f - 960.0f * m_window_scale);

    m_root->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // The root only holds the pictures. As a control it would take, and
    // swallow, the taps on its box (the window's upper-right quarter, since a
    // layer is placed by its corner) before the touch container under it
    // could skip the film with them.
    m_root->setTouchEnabled(false);
    m_touch_container->addChild(m_root);
    m_root->setPosition(CCPoint(w / 2, h / 2));
    m_root->setContentSize(CCSize(w, h));

    m_black_back = CCSpriteUI::createWithResCSpriteLoader("res/film/heiping.csprite", "default");
    if (m_black_back) {
        m_black_back->setAnchorPoint(CCPoint(0.5f, 0.5f));
        m_black_back->setContentSize(CCSize(1440, 1200));
        m_black_back->setScaleX(w / 20);
        m_black_back->setScaleY(h / 20);
        m_root->addChild(m_black_back, 10);
    }

    m_jump_button = CCControlButton::create();
    m_jump_button->setContentSize(CCSize(139, 42));
    m_jump_button->setPosition(CCPoint(w / 2 - 75, h / 2 - 35));
    m_jump_button->setBackgroundSpriteForState(
        CCScale9SpriteUI::createWithResCSpriteLoader("/res/film/jump.csprite", "default"), CCControlStateNormal);
    m_jump_button->setBackgroundSpriteForState(
        CCScale9SpriteUI::createWithResCSpriteLoader("res/film/jump.csprite", "default"), CCControlStateHighlighted);
    m_jump_button->addTargetWithActionForControlEvents(this, jump, CCControlEventTouchUpInside);
    m_root->addChild(m_jump_button, 30);

    m_caption_label = CCLabelTTF::create("", "Arial", 30, 0);
    m_caption_label->setPosition(CCPoint(0, -h / 3));
    m_caption_label->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_caption_label->disableShadow(true);
    m_caption_label->enableStroke(ccc3(0, 0, 0), 1.0f, true);
    m_caption_label->setVisible(true);
    // The caption starts transparent, and Update fades it in.
    m_caption_label->setOpacity(0);
    m_root->addChild(m_caption_label, 30);

    for (std::string& caption : m_captions) caption.clear();
}

// ---------------------------------------------------------------- frames

void CCFilmLayer::Update() {
    // The time is read every frame, even after the film has ended.
    m_now = m_clock();
    // Only steps 0 to 7 advance. Step 0 falls to the default case of StartNewStep, and step 8
    // means the film has ended through time, a skip or onExit.
    if (m_step < 0 || m_step >= 8) return;
    if (m_fading_picture && m_step != 1) {
        const float opacity = GetBgFadeFactor() * 255.0f;
        m_fading_picture->setOpacity(static_cast<GLubyte>(std::clamp(opacity, 0.0f, 255.0f)));
        m_fading_picture->setPosition(CCPoint(GetBGMovePos(), 0));
    }
    if (m_panning_picture) m_panning_picture->setPosition(CCPoint(GetBGMovePos(), 0));
    if (m_caption_count > 0) {
        const float opacity = GetPerfaceFactor() * 255.0f;
        m_caption_label->setOpacity(static_cast<GLubyte>(std::clamp(opacity, 0.0f, 255.0f)));
        const uint32_t index = GetPerfaceIndex();
        // The text is set only when the index changes. FinishCurrentStep resets the stored index
        // to -1, so each step's first caption is always set.
        if (static_cast<int64_t>(index) != m_last_caption_index) {
            // An index past the fifth slot shows an empty string.
            m_caption_label->setString(index < 5 ? m_captions[index].c_str() : "");
            m_last_caption_index = static_cast<int32_t>(index);
        }
    }
    // Both values are unsigned, and m_now never falls below m_step_start, which was taken from it.
    const uint32_t elapsed = m_now - m_step_start;
    if (elapsed >= m_step_duration) {
        FinishCurrentStep();
        // Each Start sets m_step one above its own number. For example, StartStep3 sets 4, so the
        // end of that step starts StartStep4. After StartStep6 sets 7, the next end finishes the
        // film instead.
        if (m_step == 7) {
            m_step = 8;
            NotifyFilmEnd();
        } else {
            StartNewStep();
        }
    }
}

void CCFilmLayer::touchUpInsideActionJump(CCObject*, unsigned int) {
    // Setting step 8 stops Update. The nodes stay in the tree until onExit removes them.
    m_step = 8;
    NotifyFilmEnd();
}

void CCFilmLayer::NotifyFilmEnd() {
    if (CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication()) app->FilmPlayEnd();
}

// ---------------------------------------------------------------- steps

void CCFilmLayer::StartNewStep() {
    switch (m_step) {
        case 1: StartStep1(); break;
        case 2: StartStep2(); break;
        case 3: StartStep3(); break;
        case 4: StartStep4(); break;
        case 5: StartStep5(); break;
        case 6: StartStep6(); break;
        // Step 0 and any other unlisted value begin the film from the splash.
        default: StartOpenLoading(); break;
    }
}

void CCFilmLayer::FinishCurrentStep() {
    RemoveNode(m_fading_picture);
    RemoveNode(m_panning_picture);
    // The label stays in the tree and is only emptied, while the pictures and the logo are
    // removed.
    if (m_caption_label) m_caption_label->setString("");
    m_caption_count = 0;
    m_step_duration = 0;
    m_fade_in_end = 0;
    m_fade_out_start = 0;
    m_step_start = 0;
    // -1 never matches a real index, so the next step's first caption is always written.
    m_last_caption_index = -1;
    RemoveNode(m_logo);
}

void CCFilmLayer::StartOpenLoading() {
    m_step = 1;
    m_step_start = m_now;
    const int splash = CCLuaConfig::Instance().getShowSplashTime();
    // With no splash, StartStep1 begins at once, and its BeginStep replaces the step number and
    // the 100 ms duration set here.
    if (splash < 1) {
        m_step_duration = 100;
        StartStep1();
        return;
    }
    // The splash time is counted in clock milliseconds. For example, 2000 shows the logo for two
    // seconds at speed 1.
    m_step_duration = static_cast<uint32_t>(splash);
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const std::string path = PathTool::CombinePath(ResourceRoot(), "/platform/logo.jpg");
    m_logo = CCScale9Sprite::create(path.c_str(), CCRect(0, 0, 960, 640), CCRect(10, 10, 940, 620));
    // If the logo cannot be loaded, the splash step still lasts its full time with nothing shown.
    if (!m_logo) return;
    m_logo->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_logo->setContentSize(win);
    m_logo->setPosition(CCPoint(0, 0));
    m_root->addChild(m_logo, 40);
}

void CCFilmLayer::BeginStep(int field, uint32_t duration, float fadeIn, float fadeOut,
                            std::initializer_list<const char*> captionKeys) {
    // The step number is set to field, the number of the Start that follows this step.
    m_step = field;
    m_step_start = m_now;
    m_step_duration = duration;
    m_fade_in_end = fadeIn;
    m_fade_out_start = fadeOut;
    int slot = 0;
    // Each key fills the next caption slot in order. Each text read is limited to the 512-byte
    // caption capacity.
    for (const char* key : captionKeys) m_captions[slot++] = ReadConfigText("AlertCnLanguage", key, kCaptionCapacity);
    // A count of zero turns off caption fading and indexing in Update.
    m_caption_count = static_cast<int32_t>(captionKeys.size());
}

void CCFilmLayer::AddFadingPicture(const char* file) {
    m_fading_picture = CCSpriteUI::createWithResCSpriteLoader(file, "default");
    if (!m_fading_picture) return;
    m_fading_picture->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_fading_picture->setContentSize(CCSize(960, 640));
    // The picture stays transparent until the next Update sets its opacity from the fade factor.
    m_fading_picture->setOpacity(0);
    m_fading_picture->setScale(m_window_scale);
    m_root->addChild(m_fading_picture, 20);
}

void CCFilmLayer::StartStep1() {
    BeginStep(2, 8000, kLongFadeIn, kLongFadeOut, {"film_step_1_1", "film_step_1_2", "film_step_1_3"});
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const std::string path = PathTool::CombinePath(ResourceRoot(), "res/film/filmstep1.jpg");
    m_panning_picture = CCScale9Sprite::create(path.c_str(), CCRect(0, 0, 1280, 640), CCRect(10, 10, 1280, 640));
    if (!m_panning_picture) return;
    m_panning_picture->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_panning_picture->setContentSize(win);
    m_panning_picture->setScale(m_window_scale);
    // At fraction 0, GetBGMovePos returns minus half the pan width, so the next Update moves the
    // picture to the other side.
    m_panning_picture->setPosition(CCPoint(m_pan_width / 2.0f, 0));
    m_root->addChild(m_panning_picture, 20);
}

void CCFilmLayer::StartStep2() {
    // Step 2 is one second with no picture and no captions. Both fade bounds are 0, and the pan
    // width is 0.
    BeginStep(3, 1000, 0, 0, {});
    // Every later picture stays in the middle.
    m_pan_width = 0;
    RemoveNode(m_panning_picture);
}

void CCFilmLayer::StartStep3() {
    // In 6000 ms, the 0.16 and 0.84 bounds mean 960 ms of fade in, 4080 ms at full and 960 ms of
    // fade out.
    BeginStep(4, 6000, 0.16f, 0.84f, {"film_step_3_1", "film_step_3_2"});
    AddFadingPicture("res/film/filmstep3.csprite");
}

void CCFilmLayer::StartStep4() {
    BeginStep(5, 6000, 0.16f, 0.84f, {"film_step_4_1", "film_step_4_2"});
    AddFadingPicture("res/film/filmstep4.csprite");
}

void CCFilmLayer::StartStep5() {
    // In 3000 ms, the 0.4 and 0.6 bounds mean 1200 ms of fade in, 600 ms at full and 1200 ms of
    // fade out.
    BeginStep(6, 3000, 0.4f, 0.6f, {"film_step_5_1"});
    AddFadingPicture("res/film/filmstep5.csprite");
}

void CCFilmLayer::StartStep6() {
    BeginStep(7, 8000, kLongFadeIn, kLongFadeOut, {"film_step_6_1", "film_step_6_2"});
    AddFadingPicture("res/film/filmstep6.csprite");
}

// ---------------------------------------------------------------- timing

float CCFilmLayer::StepFraction() const {
    // A zero duration gives a fraction of 0 instead of dividing by zero.
    if (m_step_duration == 0) return 0;
    return static_cast<float>(m_now - m_step_start) / static_cast<float>(m_step_duration);
}

float CCFilmLayer::GetBGMovePos() const {
    const float f = StepFraction();
    const float half = static_cast<float>(m_pan_width) / 2;
    // The picture holds at one edge while fading in and at the other while fading out, and pans
    // evenly in between. For example, with a pan width of 320 and the long fades, f = 0.5 gives
    // 0.5 × 320 − 160 = 0, the centre.
    if (f <= m_fade_in_end) return -half;
    if (f > m_fade_out_start) return half;
    // When both bounds are equal, every f falls into one of the two cases above, so this division
    // is never reached with a zero gap.
    return (f - m_fade_in_end) / (m_fade_out_start - m_fade_in_end) * static_cast<float>(m_pan_width) - half;
}

float CCFilmLayer::GetBgFadeFactor() const {
    const float f = StepFraction();
    // For example, in step 3 at f = 0.08, the factor is 0.08 / 0.16 = 0.5, which Update turns into
    // opacity 127.
    if (f <= m_fade_in_end) return m_fade_in_end > 0 ? f / m_fade_in_end : 1.0f;
    if (f <= m_fade_out_start) return 1.0f;
    // A fraction past 1 gives a negative value, and Update clamps that to 0.
    return m_fade_out_start < 1 ? (1 - f) / (1 - m_fade_out_start) : 0.0f;
}

uint32_t CCFilmLayer::CaptionPeriod() const {
    if (m_caption_count <= 0 || m_step_duration < kCaptionDelay) return 0;
    // The time after the one-second delay is split evenly among the captions. For example, step 1
    // gives (8000 − 1000) / 3 = 2333 ms, and step 5 gives 2000 ms.
    return static_cast<uint32_t>(static_cast<double>(m_step_duration - kCaptionDelay) / m_caption_count);
}

float CCFilmLayer::GetPerfaceFactor() const {
    const uint32_t elapsed = m_now - m_step_start;
    const uint32_t period = CaptionPeriod();
    // A step without a positive period shows no caption (and the loop
    // below could not end).
    if (elapsed < kCaptionDelay || period == 0) return 0;
    // t lies in (0, period], so an exact multiple counts as the end of a window rather than its
    // start. For example, with a period of 2333 and elapsed 3333, t is 2333, g is 1 and the factor
    // is 0, fully faded out.
    const uint32_t t = (elapsed - kCaptionDelay) % period == 0 && elapsed > kCaptionDelay
                           ? period
                           : (elapsed - kCaptionDelay) % period;
    const float g = static_cast<float>(t) / static_cast<float>(period);
    // Each caption window reuses the step's fade bounds as fractions of its own period.
    if (g <= m_fade_in_end) return m_fade_in_end > 0 ? g / m_fade_in_end : 1.0f;
    if (g <= m_fade_out_start) return 1.0f;
    return m_fade_out_start < 1 ? (1 - g) / (1 - m_fade_out_start) : 0.0f;
}

uint32_t CCFilmLayer::GetPerfaceIndex() const {
    const double since = static_cast<double>(m_now - m_step_start) - kCaptionDelay;
    // Before the delay, t is 0, which selects the first caption while its factor is still 0.
    const uint32_t t = since < 0 ? 0 : static_cast<uint32_t>(since);
    const uint32_t period = CaptionPeriod();
    if (period == 0) return 0;
    // The times P fits while t stays above it: a caption shows during
    // (k × P, (k + 1) × P].
    return t == 0 ? 0 : (t - 1) / period;
}

}  // namespace kite
