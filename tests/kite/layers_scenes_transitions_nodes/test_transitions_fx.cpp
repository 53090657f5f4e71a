// The progress, flip, fade and tile transitions on a headless GL context
// under a director stepped at 60 Hz: what each class captures, hides and
// draws on top, the nodes it adds (tags, z, timer set-up, blends), the orbit
// each flip runs for every orientation (compared with a reference orbit of
// the expected arguments) and the turned scenes it draws (no background
// through their squares at any time), the tile grid for the window's shape,
// and the hand-over at once when no render texture can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kite/CCCamera.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/actions/CCActionCamera.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/doubles/StandIns.h"
#include "kite/effects/CCGrid.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/layers_scenes_transitions_nodes/CCTransition.h"
#include "kite/layers_scenes_transitions_nodes/CCTransitionProgress.h"
#include "kite/misc_nodes/CCProgressTimer.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/textures/TextureServices.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_view.h"

namespace kite {
namespace {

using Maker = std::function<CCTransitionScene*(float, CCScene*)>;

constexpr float kDuration = 1.0f;

CCScene* Coloured(const ccColor4B& colour, float w, float h) {
    CCScene* scene = CCScene::create();
    scene->addChild(CCLayerColor::create(colour, w, h));
    return scene;
}

// A scene of one colour with a square of another at its centre, half the
// window's shorter side: two layers in one plane.
CCScene* Squared(const ccColor4B& back, const ccColor4B& square, float w, float h) {
    CCScene* scene = Coloured(back, w, h);
    const float side = std::min(w, h) / 2;
    CCLayerColor* box = CCLayerColor::create(square, side, side);
    box->setPosition(CCPoint((w - side) / 2, (h - side) / 2));
    scene->addChild(box);
    return scene;
}

class TransitionFxTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        doubles::SetRecording(false);
        RegisterTextureServices();
        doubles::RegisterStandIns();
    }
    void TearDown() override {
        End();
        CCClearEngineServices();
    }
    void End() {
        if (!director) return;
        if (in) in->release();
        if (out) out->release();
        if (transition) transition->release();
        in = out = nullptr;
        transition = nullptr;
        director->end();
        director->mainLoop();
        director = nullptr;
        CCPoolManager::purgePoolManager();
    }
    // A director on a view of w x h points running the out-scene, then the
    // transition to the in-scene entered (one frame drawn). With `squares`
    // each scene carries a square (out white on red, in yellow on blue) and
    // the view has the client's perspective projection, in which a turned
    // scene has depth.
    void Start(const Maker& make, float w = 96, float h = 64, bool squares = false) {
        End();
        director = CCDirector::sharedDirector();
        director->setOpenGLView(new test::SizedTestView(w, h));
        director->setProjection(squares ? kCCDirectorProjection3D : kCCDirectorProjection2D);
        out = squares ? Squared(ccc4(255, 0, 0, 255), ccc4(255, 255, 255, 255), w, h)
                      : Coloured(ccc4(255, 0, 0, 255), w, h);
        in = squares ? Squared(ccc4(0, 0, 255, 255), ccc4(255, 255, 0, 255), w, h)
                     : Coloured(ccc4(0, 0, 255, 255), w, h);
        out->retain();
        in->retain();
        director->runWithScene(out);
        Frame();
        transition = make(kDuration, in);
        ASSERT_NE(transition, nullptr);
        transition->retain();
        director->replaceScene(transition);
        Frame();
    }
    void Frame() {
        clock.AdvanceMicros(16667);
        director->mainLoop();
    }
    bool Dispatching() { return director->getTouchDispatcher()->isDispatchEvents(); }
    int FramesUntilInRuns(int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            Frame();
            if (director->getRunningScene() == in) return frame;
        }
        return -1;
    }

    test::FakeClock clock;
    CCDirector* director = nullptr;
    CCScene* in = nullptr;
    CCScene* out = nullptr;
    CCTransitionScene* transition = nullptr;
};

TEST(TransitionTileGrid, KeepsTilesAboutSquareWithTwelveRows) {
    struct Case {
        float w, h;
        int x;
    } cases[] = {{480, 320, 18}, {1024, 768, 16}, {320, 480, 8}, {96, 64, 18}, {100, 64, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ccGridSize g = TransitionTileGrid(CCSize(c.w, c.h));
        EXPECT_EQ(g.x, c.x);
        EXPECT_EQ(g.y, 12);
    }
}

// The grid the out-scene actually carries, for each window shape.
TEST_F(TransitionFxTest, TileTransitionsPutTheGridOfTheWindowOnTheOutScene) {
    struct Case {
        const char* name;
        Maker make;
    } classes[] = {
        {"TurnOffTiles", [](float d, CCScene* s) { return CCTransitionTurnOffTiles::create(d, s); }},
        {"FadeTR", [](float d, CCScene* s) { return CCTransitionFadeTR::create(d, s); }},
        {"FadeBL", [](float d, CCScene* s) { return CCTransitionFadeBL::create(d, s); }},
        {"FadeUp", [](float d, CCScene* s) { return CCTransitionFadeUp::create(d, s); }},
        {"FadeDown", [](float d, CCScene* s) { return CCTransitionFadeDown::create(d, s); }},
    };
    struct Size {
        float w, h;
        int x;
    } sizes[] = {{480, 320, 18}, {320, 480, 8}};
    for (const Case& c : classes) {
        for (const Size& s : sizes) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(s.w)));
            Start(c.make, s.w, s.h);
            Frame();
            EXPECT_FALSE(transition->isInSceneOnTop()) << "the out-scene carries the grid and is drawn last";
            ASSERT_NE(out->getGrid(), nullptr);
            EXPECT_EQ(out->getGrid()->getGridSize().x, s.x);
            EXPECT_EQ(out->getGrid()->getGridSize().y, 12);
            EXPECT_EQ(in->getGrid(), nullptr);
            EXPECT_GT(FramesUntilInRuns(120), 0);
            EXPECT_TRUE(Dispatching());
        }
    }
}

// A camera eye after a reference orbit of the given arguments has run the
// given fraction.
void ReferenceEye(float z, float dz, float x, float fraction, float eye[3]) {
    CCNode* node = CCNode::create();
    CCOrbitCamera* orbit = CCOrbitCamera::create(kDuration / 2, 1, 0, z, dz, x, 0);
    orbit->startWithTarget(node);
    orbit->update(fraction);
    node->getCamera()->getEyeXYZ(&eye[0], &eye[1], &eye[2]);
}

void ExpectEyeNear(CCScene* scene, const float expected[3], const char* which) {
    float eye[3];
    scene->getCamera()->getEyeXYZ(&eye[0], &eye[1], &eye[2]);
    // A frame either way moves the eye by a few degrees; a wrong turn or x
    // angle moves it by tens.
    const float scale = std::sqrt(expected[0] * expected[0] + expected[1] * expected[1] + expected[2] * expected[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(eye[i], expected[i], 0.12f * scale) << which << " eye " << i;
}

TEST_F(TransitionFxTest, FlipsTurnByOrientationWithTheirXAngles) {
    struct Class {
        const char* name;
        std::function<CCTransitionScene*(float, CCScene*, int)> make;  // -1: two-argument create
        int positive;
        float inX, outX;
        bool zoom;
    } classes[] = {
#define FLIP(T, POS, IN_X, OUT_X, ZOOM)                                                                          \
    {#T,                                                                                                         \
     [](float d, CCScene* s, int o) -> CCTransitionScene* {                                                      \
         return o < 0 ? T::create(d, s) : T::create(d, s, static_cast<tOrientation>(o));                         \
     },                                                                                                          \
     POS, IN_X, OUT_X, ZOOM}
        FLIP(CCTransitionFlipX, 1, 0, 0, false),        FLIP(CCTransitionFlipY, 0, 90, 90, false),
        FLIP(CCTransitionFlipAngular, 1, -45, 45, false), FLIP(CCTransitionZoomFlipX, 1, 0, 0, true),
        FLIP(CCTransitionZoomFlipY, 0, 90, 90, true),   FLIP(CCTransitionZoomFlipAngular, 1, -45, 45, true),
#undef FLIP
    };
    for (const Class& c : classes) {
        for (int orientation : {-1, 0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " orientation " + std::to_string(orientation));
            // Without an orientation every flip takes the +90 turns.
            const bool plus = orientation < 0 || orientation == c.positive;
            Start([&](float d, CCScene* s) { return c.make(d, s, orientation); });
            EXPECT_FALSE(in->isVisible()) << "hidden until the half";
            EXPECT_FLOAT_EQ(in->getScale(), c.zoom ? 0.5f : 1.0f);
            EXPECT_TRUE(transition->isInSceneOnTop());

            float eye[3];
            // Frame 15 of 60 for the out-scene's orbit over 30 frames: halfway.
            for (int f = 0; f < 15; ++f) Frame();
            ReferenceEye(0, plus ? 90 : -90, c.outX, 0.5f, eye);
            ExpectEyeNear(out, eye, "out");
            if (c.zoom) {
                EXPECT_NEAR(out->getScale(), 0.75f, 0.05f);
            }
            EXPECT_FALSE(in->isVisible());

            for (int f = 0; f < 30; ++f) Frame();
            ReferenceEye(plus ? 270 : 90, plus ? 90 : -90, c.inX, 0.5f, eye);
            ExpectEyeNear(in, eye, "in");
            EXPECT_TRUE(in->isVisible());
            EXPECT_FALSE(out->isVisible());
            if (c.zoom) {
                EXPECT_NEAR(in->getScale(), 0.75f, 0.05f);
            }

            EXPECT_GT(FramesUntilInRuns(60), 0);
            EXPECT_TRUE(Dispatching());
        }
    }
}

// How a frame shows a scene's square: its pixels, and the rows and columns
// in which a pixel of the background lies between two of the square's. A
// turned square is convex, so each row and column crosses it in one run
// unless the background shows through it.
struct Crossings {
    int squarePixels = 0;
    int broken = 0;
};

Crossings CrossSquare(const RGBAImage& image, const ccColor3B& square, const ccColor3B& back) {
    auto is = [&](int x, int y, const ccColor3B& c) {
        const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
        return p[0] == c.r && p[1] == c.g && p[2] == c.b;
    };
    Crossings result;
    // One line of `count` pixels, the i-th at `at(i)`.
    auto line = [&](int count, const std::function<std::pair<int, int>(int)>& at) {
        int first = -1, last = -1;
        for (int i = 0; i < count; ++i) {
            const std::pair<int, int> p = at(i);
            if (!is(p.first, p.second, square)) continue;
            if (first < 0) first = i;
            last = i;
        }
        for (int i = first + 1; first >= 0 && i < last; ++i) {
            const std::pair<int, int> p = at(i);
            if (is(p.first, p.second, back)) {
                ++result.broken;
                return;
            }
        }
    };
    for (int y = 0; y < image.height; ++y) {
        line(image.width, [y](int x) { return std::make_pair(x, y); });
        for (int x = 0; x < image.width; ++x) result.squarePixels += is(x, y, square);
    }
    for (int x = 0; x < image.width; ++x) line(image.height, [x](int y) { return std::make_pair(x, y); });
    return result;
}

// Each half of a flip shows one flat scene turned on its camera. Its layers
// lie in one plane, so under the depth test they would fight wherever the
// rounding of their depths differs (stripes of background through the
// square at some angles and not others): every flip class is looked at 20
// times spread evenly over its run.
TEST_F(TransitionFxTest, FlipsShowTheirTurnedScenesWithoutTheBackgroundThroughTheSquare) {
    const struct {
        const char* name;
        Maker make;
    } classes[] = {
        {"FlipX", [](float d, CCScene* s) { return CCTransitionFlipX::create(d, s); }},
        {"FlipY", [](float d, CCScene* s) { return CCTransitionFlipY::create(d, s); }},
        {"FlipAngular", [](float d, CCScene* s) { return CCTransitionFlipAngular::create(d, s); }},
        {"ZoomFlipX", [](float d, CCScene* s) { return CCTransitionZoomFlipX::create(d, s); }},
        {"ZoomFlipY", [](float d, CCScene* s) { return CCTransitionZoomFlipY::create(d, s); }},
        {"ZoomFlipAngular", [](float d, CCScene* s) { return CCTransitionZoomFlipAngular::create(d, s); }},
    };
    const ccColor3B red{255, 0, 0}, white{255, 255, 255}, blue{0, 0, 255}, yellow{255, 255, 0};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        Start(c.make, test::GLTest::kWidth, test::GLTest::kHeight, true);
        int looked = 0, squareSeen = 0;
        // 60 frames a run: every third one, from the first.
        for (int frame = 1; frame <= 60 && director->getRunningScene() == transition; ++frame) {
            Frame();
            if (frame % 3 != 1) continue;
            ++looked;
            const RGBAImage image = Capture();
            const Crossings outward = CrossSquare(image, white, red);
            const Crossings inward = CrossSquare(image, yellow, blue);
            EXPECT_EQ(outward.broken, 0) << "out-scene at frame " << frame;
            EXPECT_EQ(inward.broken, 0) << "in-scene at frame " << frame;
            if (outward.squarePixels + inward.squarePixels > 0) ++squareSeen;
        }
        EXPECT_EQ(looked, 20);
        // Only near edge-on, at the half, may neither square show.
        EXPECT_GE(squareSeen, 17);
    }
}

TEST_F(TransitionFxTest, ProgressTimersFollowTheirTable) {
    struct Case {
        const char* name;
        Maker make;
        bool capturesIn;
        CCProgressTimerType type;
        bool reverse;
        CCPoint midpoint, rate;
        float start, end;
    } cases[] = {
        {"RadialCCW", [](float d, CCScene* s) { return CCTransitionProgressRadialCCW::create(d, s); }, false,
         kCCProgressTimerTypeRadial, false, ccp(0.5f, 0.5f), CCPoint(), 100, 0},
        {"RadialCW", [](float d, CCScene* s) { return CCTransitionProgressRadialCW::create(d, s); }, false,
         kCCProgressTimerTypeRadial, true, ccp(0.5f, 0.5f), CCPoint(), 100, 0},
        {"Horizontal", [](float d, CCScene* s) { return CCTransitionProgressHorizontal::create(d, s); }, false,
         kCCProgressTimerTypeBar, false, ccp(1, 0), ccp(1, 0), 100, 0},
        {"Vertical", [](float d, CCScene* s) { return CCTransitionProgressVertical::create(d, s); }, false,
         kCCProgressTimerTypeBar, false, ccp(0, 0), ccp(0, 1), 100, 0},
        {"InOut", [](float d, CCScene* s) { return CCTransitionProgressInOut::create(d, s); }, true,
         kCCProgressTimerTypeBar, false, ccp(0.5f, 0.5f), ccp(1, 1), 0, 100},
        {"OutIn", [](float d, CCScene* s) { return CCTransitionProgressOutIn::create(d, s); }, false,
         kCCProgressTimerTypeBar, false, ccp(0.5f, 0.5f), ccp(1, 1), 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.make);
        auto* progress = static_cast<CCTransitionProgress*>(transition);
        EXPECT_EQ(progress->getSceneToBeModified(), c.capturesIn ? in : out);
        EXPECT_FALSE(transition->isInSceneOnTop());
        // The live scene under the snapshot is shown, the captured out-scene hidden.
        EXPECT_TRUE(in->isVisible());
        EXPECT_EQ(out->isVisible(), c.capturesIn);

        ASSERT_EQ(transition->getChildrenCount(), 1u) << "the timer only: the render texture is never added";
        auto* node = dynamic_cast<CCProgressTimer*>(transition->getChildByTag(0xC001));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getZOrder(), 2);
        EXPECT_EQ(node->getType(), c.type);
        EXPECT_EQ(node->isReverseDirection(), c.reverse);
        EXPECT_TRUE(node->getMidpoint().equals(c.midpoint, 0.001f));
        if (c.type == kCCProgressTimerTypeBar) {
            EXPECT_TRUE(node->getBarChangeRate().equals(c.rate, 0.001f));
        }
        EXPECT_TRUE(node->getSprite()->isFlipY());
        EXPECT_NEAR(node->getPercentage(), c.start, 2.0f);
        EXPECT_FLOAT_EQ(node->getPosition().x, 48);
        EXPECT_FLOAT_EQ(node->getPosition().y, 32);

        node->retain();
        EXPECT_GT(FramesUntilInRuns(90), 0);
        EXPECT_FLOAT_EQ(node->getPercentage(), c.end);
        EXPECT_EQ(node->getParent(), nullptr) << "removed on exit";
        EXPECT_TRUE(Dispatching());
        node->release();
    }
}

TEST_F(TransitionFxTest, FadeCoversWithItsColourFromNothingToFullAtTheHalf) {
    struct Case {
        const char* name;
        Maker make;
        ccColor3B colour;
    } cases[] = {
        {"black by default", [](float d, CCScene* s) { return CCTransitionFade::create(d, s); }, ccBLACK},
        {"colour without alpha", [](float d, CCScene* s) { return CCTransitionFade::create(d, s, ccc3(10, 200, 30)); },
         ccc3(10, 200, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.make);
        auto* layer = dynamic_cast<CCLayerColor*>(transition->getChildByTag(0xFADEFADE));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getZOrder(), 2);
        EXPECT_EQ(layer->getColor().r, c.colour.r);
        EXPECT_EQ(layer->getColor().g, c.colour.g);
        EXPECT_EQ(layer->getColor().b, c.colour.b);
        EXPECT_EQ(static_cast<CCTransitionFade*>(transition)->getFadeColor().a, 0);
        EXPECT_LT(layer->getOpacity(), 20) << "starts from nothing";
        EXPECT_FALSE(in->isVisible());
        EXPECT_TRUE(out->isVisible());
        EXPECT_TRUE(transition->isInSceneOnTop());

        // The scenes swap when the layer is fully opaque; the fade-out has
        // then had at most the rest of that frame (255 / 30 a frame).
        int swapFrame = -1;
        for (int f = 1; f <= 45 && swapFrame < 0; ++f) {
            Frame();
            if (!out->isVisible()) {
                swapFrame = f;
                EXPECT_GE(layer->getOpacity(), 246);
                EXPECT_TRUE(in->isVisible());
            }
        }
        EXPECT_NEAR(swapFrame, 30, 2);
        layer->retain();
        EXPECT_GT(FramesUntilInRuns(60), 0);
        EXPECT_EQ(layer->getParent(), nullptr) << "removed on exit";
        EXPECT_TRUE(Dispatching());
        layer->release();
    }
}

// At the half the fade's colour is all one sees, under either projection:
// the centred 2D one puts the window's lower-left corner half a window from
// the origin, where a layer laid from the origin leaves three quarters of the
// window uncovered.
TEST_F(TransitionFxTest, FadeCoversTheWholeWindowAtTheHalf) {
    const ccColor3B green{10, 200, 30};
    for (const bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "perspective projection" : "centred 2D projection");
        Start([&](float d, CCScene* s) { return CCTransitionFade::create(d, s, green); }, test::GLTest::kWidth,
              test::GLTest::kHeight, perspective);
        for (int f = 1; f <= 45 && out->isVisible(); ++f) Frame();
        ASSERT_FALSE(out->isVisible()) << "the scenes never swapped";
        const RGBAImage image = Capture();
        ASSERT_EQ(image.width, test::GLTest::kWidth);
        ASSERT_EQ(image.height, test::GLTest::kHeight);
        int uncovered = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
                // Nearly opaque at the swap: within a tenth of the colour.
                const bool covered = std::abs(p[0] - green.r) < 26 && std::abs(p[1] - green.g) < 26 &&
                                     std::abs(p[2] - green.b) < 26;
                uncovered += !covered;
            }
        }
        EXPECT_EQ(uncovered, 0);
        EXPECT_GT(FramesUntilInRuns(60), 0);
    }
}

TEST_F(TransitionFxTest, CrossFadeShowsBothSnapshotsOutOnTop) {
    Start([](float d, CCScene* s) { return CCTransitionCrossFade::create(d, s); });
    auto* layer = dynamic_cast<CCLayerColor*>(transition->getChildByTag(0xFADEFADE));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getZOrder(), 2);
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_TRUE(transition->isInSceneOnTop());
    ASSERT_EQ(layer->getChildrenCount(), 2u);
    auto* inShot = dynamic_cast<CCRenderTexture*>(layer->getChildren()->objectAtIndex(0));
    auto* outShot = dynamic_cast<CCRenderTexture*>(layer->getChildren()->objectAtIndex(1));
    ASSERT_NE(inShot, nullptr);
    ASSERT_NE(outShot, nullptr);
    EXPECT_EQ(inShot->getSprite()->getBlendFunc().src, 1u);
    EXPECT_EQ(inShot->getSprite()->getBlendFunc().dst, 1u);
    EXPECT_EQ(outShot->getSprite()->getBlendFunc().src, 0x302u);
    EXPECT_EQ(outShot->getSprite()->getBlendFunc().dst, 0x303u);
    EXPECT_EQ(inShot->getSprite()->getOpacity(), 255);
    EXPECT_GT(outShot->getSprite()->getOpacity(), 240);
    for (int f = 0; f < 30; ++f) Frame();
    EXPECT_NEAR(outShot->getSprite()->getOpacity(), 128, 10);
    layer->retain();
    EXPECT_GT(FramesUntilInRuns(60), 0);
    EXPECT_EQ(layer->getParent(), nullptr) << "removed on exit";
    EXPECT_TRUE(Dispatching());
    layer->release();
}

TEST_F(TransitionFxTest, SplitsDistortTheTransitionAndSwapAtTheHalf) {
    const Maker makers[] = {
        [](float d, CCScene* s) { return CCTransitionSplitCols::create(d, s); },
        [](float d, CCScene* s) { return CCTransitionSplitRows::create(d, s); },
    };
    for (const Maker& make : makers) {
        Start(make);
        EXPECT_TRUE(transition->isInSceneOnTop());
        EXPECT_FALSE(in->isVisible());
        Frame();
        ASSERT_NE(transition->getGrid(), nullptr) << "the grid lies on the transition itself";
        EXPECT_EQ(out->getGrid(), nullptr);
        int swapFrame = -1;
        for (int f = 2; f <= 45 && swapFrame < 0; ++f) {
            Frame();
            if (in->isVisible()) swapFrame = f;
        }
        EXPECT_NEAR(swapFrame, 30, 2);
        EXPECT_FALSE(out->isVisible());
        EXPECT_GT(FramesUntilInRuns(60), 0);
        EXPECT_TRUE(Dispatching());
    }
}

// A window wider than GL's largest texture leaves the snapshots unmade; the
// plain progress class has no timer node. Either way the in-scene takes
// over at once, touches on again.
TEST_F(TransitionFxTest, NoSnapshotOrNoTimerHandsOverAtOnce) {
    struct Case {
        const char* name;
        Maker make;
        float w;
        const char* logged;
    } cases[] = {
        {"plain progress", [](float d, CCScene* s) { return CCTransitionProgress::create(d, s); }, 96,
         "override me - abstract class"},
        {"plain progress, wide", [](float d, CCScene* s) { return CCTransitionProgress::create(d, s); }, 20000,
         "no render texture"},
        {"RadialCCW", [](float d, CCScene* s) { return CCTransitionProgressRadialCCW::create(d, s); }, 20000,
         "no render texture"},
        {"RadialCW", [](float d, CCScene* s) { return CCTransitionProgressRadialCW::create(d, s); }, 20000,
         "no render texture"},
        {"Horizontal", [](float d, CCScene* s) { return CCTransitionProgressHorizontal::create(d, s); }, 20000,
         "no render texture"},
        {"Vertical", [](float d, CCScene* s) { return CCTransitionProgressVertical::create(d, s); }, 20000,
         "no render texture"},
        {"InOut", [](float d, CCScene* s) { return CCTransitionProgressInOut::create(d, s); }, 20000,
         "no render texture"},
        {"OutIn", [](float d, CCScene* s) { return CCTransitionProgressOutIn::create(d, s); }, 20000,
         "no render texture"},
        {"CrossFade", [](float d, CCScene* s) { return CCTransitionCrossFade::create(d, s); }, 20000,
         "no render texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        Start(c.make, c.w, 64);
        EXPECT_EQ(transition->getChildrenCount(), 0u);
        EXPECT_GT(FramesUntilInRuns(3), 0);
        EXPECT_TRUE(Dispatching());
        EXPECT_TRUE(log.Contains(c.logged));
    }
}

}  // namespace
}  // namespace kite
