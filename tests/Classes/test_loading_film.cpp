// The opening film on a launched application, driven by a clock the test
// steps: the step timeline (logo or not, each step's end at its cumulative
// time, one FilmPlayEnd), the panning and fading pictures and the captions
// at the times that show their rounding, the pan width of three window
// sizes, skips in any state, missing pictures and captions, overlong
// captions, and two reviewed pictures of the film at 960 x 640.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "Classes/CCLuaConfig.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/layers_scenes_transitions_nodes/CCFilmLayer.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "tests/Classes/loading_fixture.h"

namespace kite {
namespace test {
namespace {

class FilmTest : public LoadingTest {
protected:
    void TearDown() override {
        if (film) {
            film->removeFromParent();
            film->release();
            film = nullptr;
        }
        LoadingTest::TearDown();
    }
    // Launches on `device` with the splash time, then makes a film on the
    // test's clock, at 0 ms.
    void Start(int splash = 0, const CCSize& window = CCSize(960, 640)) {
        platformCommon = "{ no_film = 1, show_splash_time = " + std::to_string(splash) + " }";
        ASSERT_TRUE(Launch());
        CCLuaConfig::ReloadForTest();
        if (window.width != 960 || window.height != 640) {
            CCEGLViewProtocol* view = director->getOpenGLView();
            view->setFrameSize(window.width, window.height);
            view->setDesignResolutionSize(window.width, window.height, kResolutionExactFit);
            ASSERT_EQ(director->getWinSize().height, window.height);
        }
        now = 0;
        film = new CCFilmLayer([this] { return now; });
    }
    // The film's Update at `ms` on its clock.
    void At(uint32_t ms) {
        now = ms;
        film->Update();
    }
    // Runs the film to the start of film step 1 + `stepField` - 2 (splash 0).
    void ToStep(int stepField) {
        const uint32_t starts[] = {0, 0, 0, 8000, 9000, 15000, 21000, 24000};
        At(0);
        for (int field = 3; field <= stepField; ++field) At(starts[field]);
        ASSERT_EQ(film->GetStep(), stepField);
    }
    // Elapsed time since the current step began.
    void In(uint32_t ms) { At(film->GetStepStart() + ms); }
    GLubyte CaptionOpacity() const { return film->GetCaptionLabel()->getOpacity(); }
    std::string Caption() const { return film->GetCaptionLabel()->getString(); }

    uint32_t now = 0;
    CCFilmLayer* film = nullptr;
};

TEST_F(FilmTest, StepsEndAtTheirCumulativeTimesAndTheFilmEndsOnce) {
    Start();
    // (time, step field after the frame) with splash 0: the logo phase ends
    // in the first frame and film step 1 starts in it.
    const struct {
        uint32_t ms;
        int step;
    } frames[] = {{0, 2},     {7999, 2},  {8000, 3},  {8999, 3},  {9000, 4},  {14999, 4}, {15000, 5},
                  {20999, 5}, {21000, 6}, {23999, 6}, {24000, 7}, {31999, 7}, {32000, 8}, {40000, 8}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.ms);
        At(f.ms);
        EXPECT_EQ(film->GetStep(), f.step);
        EXPECT_EQ(app->filmEnds, f.step == 8 ? 1 : 0);
        EXPECT_EQ(film->GetLogo(), nullptr);
    }
}

TEST_F(FilmTest, ASplashTimeShowsTheLogoFirst) {
    Start(2000);
    At(0);
    EXPECT_EQ(film->GetStep(), 1);
    ASSERT_NE(film->GetLogo(), nullptr);
    EXPECT_EQ(film->GetLogo()->getParent(), film->GetRootContainer());
    At(1999);
    EXPECT_EQ(film->GetStep(), 1);
    At(2000);
    EXPECT_EQ(film->GetStep(), 2);
    EXPECT_EQ(film->GetLogo(), nullptr);
    EXPECT_NE(film->GetPanningPicture(), nullptr);
    // Film step 1 runs from the end of the logo phase.
    At(9999);
    EXPECT_EQ(film->GetStep(), 2);
    At(10000);
    EXPECT_EQ(film->GetStep(), 3);
}

// Film step 1: 8000 ms, three captions, P = 2333 ms; the fade fractions
// 0.11428571 and 0.88571429 put the picture's rests at 914 and 7086 ms.
TEST_F(FilmTest, FilmStepOneCaptionsAndPan) {
    Start();
    ToStep(2);
    EXPECT_EQ(film->GetCaptionCount(), 3);
    // -1 and null: not checked at that time.
    const struct {
        uint32_t ms;
        int opacity;
        const char* caption;
        float pan;
    } frames[] = {
        {500, 0, "one", -160},
        {914, 0, nullptr, -160},
        {999, 0, "one", NAN},
        {1500, 255, "one", NAN},
        {3333, -1, "one", NAN},
        {3334, -1, "\xe8\xbf\x9c\xe6\x96\xb9", NAN},
        {7086, 255, nullptr, 160},
        {7500, 255, "three", 160},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.ms);
        In(f.ms);
        if (f.opacity >= 0) {
            EXPECT_EQ(CaptionOpacity(), f.opacity);
        }
        if (f.caption) {
            EXPECT_EQ(Caption(), f.caption);
        }
        if (!std::isnan(f.pan)) {
            EXPECT_FLOAT_EQ(film->GetPanningPicture()->getPositionX(), f.pan);
        }
    }
    In(1000 + 2333 * 2 + 1);
    EXPECT_EQ(film->GetPerfaceIndex(), 2u);
    In(915);
    EXPECT_GT(film->GetPanningPicture()->getPositionX(), -160.0f) << "moving after 914 ms";
    In(7085);
    EXPECT_LT(film->GetPanningPicture()->getPositionX(), 160.0f);
}

// The label renders only when the caption index changes, not every frame.
TEST_F(FilmTest, TheCaptionRendersOnlyWhenItsIndexChanges) {
    Start();
    ToStep(2);
    In(1500);
    CCLabelTTF* caption = film->GetCaptionLabel();
    caption->initTexture();
    const CCTextureBase* texture = caption->getTexture();
    for (uint32_t ms = 1516; ms < 3334; ms += 16) In(ms);
    EXPECT_FALSE(caption->isTextureDirty());
    EXPECT_EQ(caption->getTexture(), texture);
    In(3334);
    caption->initTexture();
    EXPECT_NE(caption->getTexture(), texture) << "a new caption, a new picture";
}

// Film step 5: 3000 ms, one caption (P = 2000), fractions 0.4 and 0.6.
TEST_F(FilmTest, FilmStepFiveFadesThePictureAndTheCaption) {
    Start();
    ToStep(6);
    ASSERT_NE(film->GetFadingPicture(), nullptr);
    const struct {
        uint32_t ms;
        GLubyte picture;
        GLubyte caption;
    } frames[] = {{600, 127, 0}, {999, 212, 0}, {1200, 255, 63}, {1800, 255, 255}, {2400, 127, 191}, {2999, 0, 0}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.ms);
        In(f.ms);
        EXPECT_EQ(film->GetFadingPicture()->getOpacity(), f.picture);
        if (f.ms != 2999) {
            EXPECT_EQ(CaptionOpacity(), f.caption);
        }
        EXPECT_FLOAT_EQ(film->GetFadingPicture()->getPositionX(), 0) << "pictures after film step 1 stay";
    }
    EXPECT_EQ(Caption(), "Then the storm came");
}

TEST_F(FilmTest, PanWidthFollowsTheWindowHeight) {
    const struct {
        CCSize window;
        int width;
    } cases[] = {{CCSize(960, 640), 320}, {CCSize(1024, 768), 128}, {CCSize(2048, 1536), -1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        TearDown();
        SetUp();
        Start(0, c.window);
        EXPECT_EQ(film->GetPanWidth(), c.width);
        ToStep(2);
        In(100);
        EXPECT_FLOAT_EQ(film->GetPanningPicture()->getPositionX(), -c.width / 2.0f);
        // The whole film runs on every window.
        for (uint32_t ms = 0; ms <= 32000; ms += 500) At(ms);
        EXPECT_EQ(film->GetStep(), 8);
    }
}

// A completed tap on the skip button or the touch container ends the film
// in any state, also after it has ended.
TEST_F(FilmTest, ASkipInAnyStateEndsTheFilm) {
    const struct {
        int splash;
        int stepField;
        bool button;
    } cases[] = {{0, 0, true}, {2000, 1, false}, {0, 4, true}, {0, 8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stepField);
        TearDown();
        SetUp();
        Start(c.splash);
        if (c.stepField == 1) At(0);
        if (c.stepField >= 2) ToStep(c.stepField == 8 ? 7 : c.stepField);
        if (c.stepField == 8) At(32000);
        ASSERT_EQ(film->GetStep(), c.stepField);
        const int before = app->filmEnds;
        extension::CCControl* target =
            c.button ? static_cast<extension::CCControl*>(film->GetSkipButton()) : film->GetTouchContainer();
        target->sendActionsForControlEvents(extension::CCControlEventTouchUpInside);
        EXPECT_EQ(film->GetStep(), 8);
        EXPECT_EQ(app->filmEnds, before + 1);
        At(now + 100000);
        EXPECT_EQ(film->GetStep(), 8) << "an ended film stays ended";
        EXPECT_EQ(app->filmEnds, before + 1);
    }
}

// Missing packages show nothing and change no time; a missing caption key
// is an empty caption; a caption over 511 bytes is cut at a character
// boundary, with a log line.
TEST_F(FilmTest, MissingPicturesAndCaptionsAndOverlongCaptions) {
    for (const char* file : {"res/film/filmstep5.csprite", "res/film/filmstep1.jpg", "res/film/jump.csprite"})
        bundleFiles.erase(file);
    std::string longCaption;
    for (int i = 0; i < 300; ++i) longCaption += "\\230\\150\\185";  // 900 bytes of 3-byte characters
    captions = "AlertCnLanguage = { film_step_6_1 = '" + longCaption + "' }\n";
    Start();
    ToStep(2);
    EXPECT_EQ(film->GetPanningPicture(), nullptr) << "no picture file";
    EXPECT_EQ(film->GetCaption(0), "");
    In(1500);
    EXPECT_EQ(Caption(), "");
    ToStep(6);
    EXPECT_EQ(film->GetStep(), 6) << "timing goes on without the picture";
    At(24000);
    ASSERT_EQ(film->GetStep(), 7);
    EXPECT_EQ(film->GetCaption(0).size(), 510u) << "170 whole characters fit in 511 bytes";
    EXPECT_TRUE(log.Contains("film_step_6_1 is longer than 511 bytes"));
    At(32000);
    EXPECT_EQ(film->GetStep(), 8);
}

// ---------------------------------------------------------------- pictures

// The film over a black window: film step 1 at 1500 ms (the wide picture
// mid-pan, caption 0 at full opacity, the skip button top right) and film
// step 5 at 600 ms (its picture at half opacity, no caption yet). The
// captions are rendered text and the wide picture a JPEG: tolerance 2 for
// the decoders' and the rasteriser's rounding.
TEST_F(FilmTest, Pictures) {
    Start();
    Frame();  // the launch scene runs
    CCScene* scene = CCScene::create();
    scene->addChild(film, 20);
    director->replaceScene(scene);
    Frame();
    ToStep(2);
    auto loaded = [this] {
        auto* skip = static_cast<extension::CCScale9SpriteUI*>(
            film->GetSkipButton()->getBackgroundSpriteForState(extension::CCControlStateNormal));
        return skip->IsResOk() && film->GetBackdrop()->getTexture() &&
               (!film->GetFadingPicture() || film->GetFadingPicture()->getTexture());
    };
    In(1500);
    ASSERT_TRUE(FramesUntil([&] {
        In(1500);
        return loaded();
    }));
    Frames(3);
    In(1500);
    EXPECT_MATCHES_GOLDEN_TOL(Capture960(), "film_step1_1500ms", 2);
    ToStep(6);
    ASSERT_TRUE(FramesUntil([&] {
        In(600);
        return loaded();
    }));
    In(600);
    EXPECT_MATCHES_GOLDEN_TOL(Capture960(), "film_step5_600ms", 2);
}

}  // namespace
}  // namespace test
}  // namespace kite
