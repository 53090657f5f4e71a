// The loading screen on a launched application: the bar and its glow
// (values that must not show), the three download figures from a table of
// speeds and sizes, the effects AddParticle adds, the start button on and
// off Wi-Fi with the question and its buttons (a second question over the
// first), the update-message button, texts cut at a character boundary, and
// reviewed pictures of the screen's states at 960 x 640.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/cocoa/CCArray.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "tests/Classes/loading_fixture.h"

namespace kite {
namespace test {
namespace {

using namespace extension;

class Listener : public ILoadFinishListner {
public:
    explicit Listener(std::vector<std::string>& journal) : m_journal(journal) {}
    void batchLoadFinish(bool ok) override { m_journal.push_back(ok ? "finish 1" : "finish 0"); }
    void Free() override {
        m_journal.push_back("Free");
        delete this;
    }

private:
    std::vector<std::string>& m_journal;
};

class Prompts : public RootViewServices {
public:
    Prompts() { CCApplication::setRootViewController(static_cast<RootViewServices*>(this)); }
    ~Prompts() override { CCApplication::setRootViewController(nullptr); }
    void popUpdateAlert(const char*, const char* message, const char*, const char*, const char*) override {
        shown.push_back(message);
    }
    bool openPhotoLibrary() override { return false; }
    bool openCamera() override { return false; }
    std::vector<std::string> shown;
};

class ScreenTest : public LoadingTest {
protected:
    void SetUp() override {
        LoadingTest::SetUp();
        CCDevice::setWifiOverride(1);
    }
    void TearDown() override {
        CCDevice::setWifiOverride(-1);
        LoadingTest::TearDown();
    }
    CCLoadingManager* Manager() { return CCLoadingManager::sharedLoadingManager(); }
    // The application's screen, in its launch scene.
    CCLoadingLayer* Screen() { return Manager()->PeekLoadingLayer(); }
    // A run of the manager that holds `listener` until the next frame.
    void HoldListener(std::vector<std::string>& journal) {
        CCLoadingManager::SetNextResultForTest(true);
        Manager()->BeginWithFileRelease(new Listener(journal), "/version/remote/version.wvf");
    }
    static size_t Effects(CCNode* node) {
        size_t count = 0;
        if (CCArray* children = node->getChildren())
            for (CCObject* child : *children) count += dynamic_cast<CCMyParticleSystem*>(child) != nullptr;
        return count;
    }
    static size_t Alerts(CCLoadingLayer* screen) {
        size_t count = 0;
        if (!screen->getChildren()) return 0;
        for (CCObject* child : *screen->getChildren())
            count += dynamic_cast<CCControl*>(child) && child != screen->getContainer();
        return count;
    }
};

TEST_F(ScreenTest, TheBarShowsValuesUpToAThousandthShortOfFull) {
    ASSERT_TRUE(Launch());
    CCLoadingLayer* screen = Screen();
    screen->AddParticle();
    screen->SetSlider(0.5);
    EXPECT_FLOAT_EQ(screen->getProgressBar()->getValue(), 0.5f);
    ASSERT_NE(screen->getProgressEffect(), nullptr);
    EXPECT_FLOAT_EQ(screen->getProgressEffect()->getPositionX(), 313);
    EXPECT_FLOAT_EQ(screen->getProgressEffect()->getPositionY(), 8);
    for (double value : {1.0, 0.9995, std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(value);
        screen->SetSlider(value);
        EXPECT_FLOAT_EQ(screen->getProgressBar()->getValue(), 0.5f);
        EXPECT_FLOAT_EQ(screen->getProgressEffect()->getPositionX(), 313);
    }
    screen->SetSlider(0.999);
    EXPECT_FLOAT_EQ(screen->getProgressBar()->getValue(), 0.999f);
}

TEST_F(ScreenTest, TheFiguresFollowTheSpeedsAndSizes) {
    ASSERT_TRUE(Launch());
    CCLoadingLayer* screen = Screen();
    EXPECT_FALSE(screen->getSpeedLabel()->isVisible()) << "hidden until the first refresh";
    const struct {
        double global, current, bytes;
        uint32_t totalKB;
        const char *speed, *size, *percent;
    } cases[] = {
        {100, 200, 1048576, 2048, "Speed:120.0KB", "Size:1.0 MB/ 2.0MB", "Done:50%"},
        {0, 0, 0, 0, "Speed:0.0KB", "Size:0.0 MB/ 0.0MB", "Done:0%"},
        {10, 0, 50000, 102, "Speed:8.0KB", "Size:0.0 MB/ 0.1MB", "Done:0%"},
        {10, 0, 53248, 103, "Speed:8.0KB", "Size:0.1 MB/ 0.1MB", "Done:50%"},
        {0, 0, 3 * 1048576.0, 1024, "Speed:0.0KB", "Size:3.0 MB/ 1.0MB", "Done:300%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        screen->ShowFigures({c.global, c.current, c.bytes, c.totalKB});
        EXPECT_STREQ(screen->getSpeedLabel()->getString(), c.speed);
        EXPECT_STREQ(screen->getSizeLabel()->getString(), c.size);
        EXPECT_STREQ(screen->getPercentLabel()->getString(), c.percent);
        EXPECT_TRUE(screen->getPercentLabel()->isVisible());
    }
}

// The same figures refreshed every frame render nothing again.
TEST_F(ScreenTest, UnchangedFiguresRenderNothing) {
    ASSERT_TRUE(Launch());
    CCLoadingLayer* screen = Screen();
    screen->ShowFigures({100, 200, 1048576, 2048});
    CCLabelTTF* label = screen->getSizeLabel();
    label->initTexture();
    const CCTextureBase* texture = label->getTexture();
    for (int i = 0; i < 10; ++i) screen->ShowFigures({100, 200, 1048576, 2048});
    EXPECT_FALSE(label->isTextureDirty());
    EXPECT_EQ(label->getTexture(), texture);
}

TEST_F(ScreenTest, EachAddParticleAddsOneMoreStartButtonEffect) {
    ASSERT_TRUE(Launch());
    CCLoadingLayer* screen = Screen();
    // The launch added the first pair.
    screen->AddParticle();
    EXPECT_EQ(Effects(screen->getProgressBar()), 1u);
    EXPECT_EQ(Effects(screen->getStartButton()), 2u);
    EXPECT_EQ(screen->getProgressEffect()->getParent(), screen->getProgressBar());
    EXPECT_TRUE(screen->getProgressEffect()->IsForceDrawFromPs());
    CCParticleDataManager* effects = CCParticleDataManager::SharedParticleDataMgr();
    EXPECT_EQ(effects->GetTextureRootPath(), "res\\effect\\texture/");
    EXPECT_EQ(effects->GetScriptRootPath(), "res\\effect\\script/");
}

// On Wi-Fi the start button enters at once; off it, the question comes
// first: confirm closes it and enters, cancel only closes it. The question
// lets touches through, so a second press opens a second question, and the
// buttons then close only that one.
TEST_F(ScreenTest, TheStartButtonAsksOffWifi) {
    ASSERT_TRUE(Launch());
    CCLoadingLayer* screen = Screen();
    std::vector<std::string> journal;

    HoldListener(journal);
    screen->getStartButton()->sendActionsForControlEvents(CCControlEventTouchUpInside);
    EXPECT_EQ(journal, (std::vector<std::string>{"finish 1", "Free"}));
    EXPECT_EQ(Alerts(screen), 0u);

    CCDevice::setWifiOverride(0);
    journal.clear();
    HoldListener(journal);
    screen->getStartButton()->sendActionsForControlEvents(CCControlEventTouchUpInside);
    ASSERT_NE(screen->getAlertWindow(), nullptr);
    EXPECT_EQ(Alerts(screen), 1u);
    EXPECT_TRUE(journal.empty());
    screen->touchUpInsideActionCancleBackGroup();
    EXPECT_EQ(screen->getAlertWindow(), nullptr);
    EXPECT_EQ(Alerts(screen), 0u);
    EXPECT_TRUE(journal.empty()) << "cancel only closes";

    screen->getStartButton()->sendActionsForControlEvents(CCControlEventTouchUpInside);
    CCControl* first = screen->getAlertWindow();
    screen->getStartButton()->sendActionsForControlEvents(CCControlEventTouchUpInside);
    CCControl* second = screen->getAlertWindow();
    EXPECT_NE(first, second);
    EXPECT_EQ(Alerts(screen), 2u);
    screen->touchUpInsideActionCancleBackGroup();
    EXPECT_EQ(Alerts(screen), 1u);
    EXPECT_EQ(first->getParent(), screen) << "the first question stays";
    screen->touchUpInsideActionCancleBackGroup();
    EXPECT_EQ(Alerts(screen), 1u) << "the layer no longer knows it";

    screen->getStartButton()->sendActionsForControlEvents(CCControlEventTouchUpInside);
    screen->touchUpInsideActionConfirmBackGroup();
    EXPECT_EQ(journal, (std::vector<std::string>{"finish 1", "Free"}));
    EXPECT_EQ(Alerts(screen), 1u);
}

TEST_F(ScreenTest, TheUpdateButtonBringsTheForcePromptBack) {
    configTable = "{ fps = 60, LoadingModule = { force_update = 'FORCE' } }";
    Prompts prompts;
    ASSERT_TRUE(Launch());
    Screen()->getUpdateButton()->sendActionsForControlEvents(CCControlEventTouchUpInside);
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"FORCE"}));
}

// Loading and alert texts are read into 256 bytes: a 300-character text is
// cut at a character boundary, with a log line.
TEST_F(ScreenTest, LongTextsAreCutAtACharacterBoundary) {
    std::string two;  // 2-byte characters
    for (int i = 0; i < 300; ++i) two += "\\195\\169";
    configTable = "{ fps = 60, LoadingModule = { loading_DOWM_SPEED = '" + two + "' } }";
    captions = "AlertCnLanguage = { cancel = '" + std::string(300, 'c') + "' }\n";
    ASSERT_TRUE(Launch());
    CCLoadingLayer* screen = Screen();
    EXPECT_EQ(screen->getLoadingText("DOWM_SPEED").size(), 254u);
    EXPECT_TRUE(log.Contains("loading_DOWM_SPEED is longer than 255 bytes"));
    CCDevice::setWifiOverride(0);
    screen->touchUpInsideActionEnterGame();
    CCControl* alert = screen->getAlertWindow();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(log.Contains("cancel is longer than 255 bytes"));
}

// Without the screen's package every piece is missing: a screen made on a
// 2048 x 1536 window still takes the flow's calls and draws.
TEST_F(ScreenTest, AMissingPackageOnALargeWindowShowsNothingAndKeepsWorking) {
    bundleFiles.erase("res/loading/engine_loading.csprite");
    ASSERT_TRUE(Launch());
    Frame();  // the launch scene runs
    CCEGLViewProtocol* view = director->getOpenGLView();
    view->setFrameSize(2048, 1536);
    view->setDesignResolutionSize(2048, 1536, kResolutionExactFit);
    ASSERT_EQ(director->getWinSize().height, 1536);
    CCLoadingLayer* screen = new CCLoadingLayer();
    CCScene* scene = CCScene::create();
    scene->addChild(screen);
    screen->release();
    director->replaceScene(scene);
    Frame();
    screen->AddParticle();
    screen->SetSlider(0.25);
    EXPECT_FLOAT_EQ(screen->getProgressBar()->getValue(), 0.25f);
    screen->ShowFigures({100, 200, 1048576, 2048});
    EXPECT_STREQ(screen->getPercentLabel()->getString(), "Done:50%");
    screen->ShowEnterGameButtion();
    CCDevice::setWifiOverride(0);
    screen->getStartButton()->sendActionsForControlEvents(CCControlEventTouchUpInside);
    ASSERT_NE(screen->getAlertWindow(), nullptr);
    Frames(3);
    screen->touchUpInsideActionCancleBackGroup();
    EXPECT_EQ(screen->getAlertWindow(), nullptr);
    Frames(2);
}

// ---------------------------------------------------------------- pictures

// The screen as the flow leaves it. Rendered text: tolerance 2 for the
// rasteriser's rounding; the pieces are flat PNG colours.
class ScreenPictureTest : public ScreenTest {
protected:
    // Pieces bound to no image (the slider's own track and thumb) wait for
    // nothing.
    bool Loaded(CCNode* node) {
        if (auto* piece = dynamic_cast<CCScale9SpriteUI*>(node)) return piece->IsResOk() || piece->getResName().empty();
        if (auto* sprite = dynamic_cast<CCSpriteUI*>(node))
            return sprite->getTexture() != nullptr || sprite->getResName().empty();
        if (CCArray* children = node->getChildren())
            for (CCObject* child : *children)
                if (!Loaded(static_cast<CCNode*>(child))) return false;
        if (auto* button = dynamic_cast<CCControlButton*>(node))
            if (CCNode* back = button->getBackgroundSpriteForState(CCControlStateNormal)) return Loaded(back);
        return true;
    }
    void Settle(CCLoadingLayer* screen) {
        ASSERT_TRUE(FramesUntil([&] { return Loaded(screen); }));
        Frames(2);
    }
};

TEST_F(ScreenPictureTest, Pictures) {
    ASSERT_TRUE(Launch());
    CCLoadingLayer* screen = Screen();
    screen->retain();
    Frames(3);  // the short-circuited flow ends: the manager lets go, the scene keeps it
    screen->setString("Downloading");
    screen->SetSlider(0.5);
    screen->ShowFigures({100, 200, 1048576, 2048});
    Settle(screen);
    EXPECT_MATCHES_GOLDEN_TOL(Capture960(), "loading_bar_half", 2);

    screen->ShowEnterGameButtion();
    screen->seitipsColor(ccc3(92, 229, 58));
    screen->setFontWeight(700);
    Settle(screen);
    EXPECT_MATCHES_GOLDEN_TOL(Capture960(), "loading_enter_game", 2);

    screen->getStartButton()->setVisible(false);
    screen->setString("check the network(22)");
    screen->seitipsColor(ccc3(200, 0, 0));
    screen->getUpdateButton()->setVisible(true);
    Settle(screen);
    EXPECT_MATCHES_GOLDEN_TOL(Capture960(), "loading_failed_22", 2);

    CCDevice::setWifiOverride(0);
    screen->getStartButton()->setVisible(true);
    screen->touchUpInsideActionEnterGame();
    Settle(screen);
    EXPECT_MATCHES_GOLDEN_TOL(Capture960(), "loading_alert", 2);
    screen->touchUpInsideActionCancleBackGroup();

    // The update flow's own question, before 2.5 MB are fetched off Wi-Fi.
    CCNode* wifi = CCLoadingManager::_createWifiAlertWindow(Manager(), 2.5f);
    screen->addChild(wifi);
    Settle(screen);
    EXPECT_MATCHES_GOLDEN_TOL(Capture960(), "loading_wifi_question", 2);
    wifi->removeFromParent();
    screen->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
