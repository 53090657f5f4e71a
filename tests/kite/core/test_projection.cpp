// The director's projections, point conversions and statistics labels, on a
// view without GL (the matrices live in the maths kit's stacks).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/vec4.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/stat/PerformanceModule.h"
#include "tests/kite/core/director_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::DirectorTest;
using Calls = std::vector<std::string>;

kmMat4 Top(kmGLEnum mode) {
    kmMat4 m;
    kmGLGetMatrix(mode, &m);
    return m;
}

class ProjectionTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        Start();
        AttachView();
    }
};

TEST_F(ProjectionTest, TwoDimensionalIsCentredOnTheOrigin) {
    ASSERT_EQ(director->getProjection(), kCCDirectorProjection2D);
    kmMat4 p = Top(KM_GL_PROJECTION);
    EXPECT_FLOAT_EQ(p.mat[0], 2.0f / 960);
    EXPECT_FLOAT_EQ(p.mat[5], 2.0f / 640);
    EXPECT_FLOAT_EQ(p.mat[10], -1.0f / 1024);
    EXPECT_FLOAT_EQ(p.mat[12], 0.0f);
    EXPECT_FLOAT_EQ(p.mat[13], 0.0f);
    EXPECT_FLOAT_EQ(p.mat[14], 0.0f) << "near -1024 and far 1024 centre the depth";
    kmMat4 mv = Top(KM_GL_MODELVIEW);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(mv.mat[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_FLOAT_EQ(director->getZEye(), 554.2563f);
}

TEST_F(ProjectionTest, ConversionsBetweenViewAndWorld) {
    struct Case {
        ccDirectorProjection projection;
        CCPoint ui, gl;
    };
    // The 3D depth range (0.1 to 1108) leaves the window plane near the far
    // end of single-precision depth, so those round trips are good to a
    // fraction of a point only.
    // In 2D the world's origin is the centre of the view; in 3D the camera
    // looks at the window's middle, so world and window corners coincide.
    const Case cases[] = {
        {kCCDirectorProjection2D, ccp(0, 0), ccp(-480, 320)},
        {kCCDirectorProjection2D, ccp(960, 640), ccp(480, -320)},
        {kCCDirectorProjection2D, ccp(480, 320), ccp(0, 0)},
        {kCCDirectorProjection3D, ccp(480, 320), ccp(480, 320)},
        {kCCDirectorProjection3D, ccp(0, 0), ccp(0, 640)},
        {kCCDirectorProjection3D, ccp(100, 500), ccp(100, 140)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.projection << " (" << c.ui.x << ", " << c.ui.y << ")");
        director->setProjection(c.projection);
        const float tolerance = c.projection == kCCDirectorProjection2D ? 0.001f : 0.25f;
        CCPoint gl = director->convertToGL(c.ui);
        EXPECT_NEAR(gl.x, c.gl.x, tolerance);
        EXPECT_NEAR(gl.y, c.gl.y, tolerance);
        CCPoint back = director->convertToUI(gl);
        EXPECT_NEAR(back.x, c.ui.x, tolerance);
        EXPECT_NEAR(back.y, c.ui.y, tolerance);
    }
}

TEST_F(ProjectionTest, ThreeDimensionalLooksAtTheWindowFromZEye) {
    director->setProjection(kCCDirectorProjection3D);
    kmMat4 p = Top(KM_GL_PROJECTION);
    EXPECT_NEAR(p.mat[5], 1.7320508f, 1e-5f) << "60 degrees of view";
    EXPECT_NEAR(p.mat[0], 1.7320508f / 1.5f, 1e-5f);
    kmMat4 mv = Top(KM_GL_MODELVIEW);
    EXPECT_NEAR(mv.mat[12], -480.0f, 1e-3f);
    EXPECT_NEAR(mv.mat[13], -320.0f, 1e-3f);
    EXPECT_NEAR(mv.mat[14], -554.2563f, 1e-3f);
}

class CountingDelegate : public CCDirectorDelegate {
public:
    void updateProjection() override { ++calls; }
    int calls = 0;
};

TEST_F(ProjectionTest, CustomAndUnknownProjections) {
    CountingDelegate delegate;
    kmMat4 before = Top(KM_GL_PROJECTION);
    director->setProjection(kCCDirectorProjectionCustom);
    EXPECT_EQ(director->getProjection(), kCCDirectorProjectionCustom) << "no delegate: nothing else happens";
    director->setDelegate(&delegate);
    director->setProjection(kCCDirectorProjectionCustom);
    EXPECT_EQ(delegate.calls, 1);

    test::LogCapture cap;
    director->setProjection(static_cast<ccDirectorProjection>(7));
    kmMat4 after = Top(KM_GL_PROJECTION);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after.mat[i], before.mat[i]) << i;
    EXPECT_EQ(director->getProjection(), static_cast<ccDirectorProjection>(7));
    EXPECT_TRUE(cap.Contains("unknown director projection 7"));
    director->setDelegate(nullptr);
}

TEST_F(ProjectionTest, ViewportRefreshKeepsTheCameraWhereTheModelViewPutIt) {
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLTranslatef(-100, -50, 0);
    director->updateViewport();
    kmMat4 mv = Top(KM_GL_MODELVIEW);
    EXPECT_NEAR(mv.mat[12], -100.0f, 1e-3f);
    EXPECT_NEAR(mv.mat[13], -50.0f, 1e-3f);
    EXPECT_NEAR(mv.mat[14], -554.2563f, 1e-3f);
    EXPECT_FLOAT_EQ(Top(KM_GL_PROJECTION).mat[0], 2.0f / 960);
}

// The game scene's cameras (and a viewport refresh) look at the world's
// plane from getZEye() above it, 0.866 of the view's height: in a view over
// 1182 points tall that plane fell past the far end of the 2D depth and the
// whole scene was clipped away.
TEST_F(DirectorTest, TallViewsKeepTheWorldPlaneInsideTheDepthRange) {
    const float heights[] = {640, 1024, 1182, 1183, 1280, 2160};
    for (float height : heights) {
        SCOPED_TRACE(height);
        Start();
        director->setOpenGLView(new test::NotingView(1280, height));
        director->updateViewport();  // the model-view becomes the camera's look-at
        kmMat4 p = Top(KM_GL_PROJECTION), mv = Top(KM_GL_MODELVIEW), clip;
        kmMat4Multiply(&clip, &p, &mv);
        EXPECT_NEAR(mv.mat[14], -director->getZEye(), 1e-3f);
        for (float z : {0.0f, 100.0f}) {
            kmVec4 in{0, 0, z, 1}, out;
            kmVec4Transform(&out, &in, &clip);
            const float depth = out.z / out.w;
            EXPECT_GT(depth, -1.0f) << "z " << z;
            EXPECT_LT(depth, 1.0f) << "z " << z;
        }
        if (height <= 1182) {
            EXPECT_FLOAT_EQ(p.mat[10], -1.0f / 1024) << "short views keep the plain range";
        }
        Purge();
    }
}

TEST_F(DirectorTest, StatisticsLabelsFollowTheWindow) {
    struct Case {
        float width, height;
        int fontSize;
    };
    const Case cases[] = {{960, 640, 24}, {480, 320, 12}, {320, 480, 12}, {1024, 768, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Start();
        size_t mark = Mark();
        director->setOpenGLView(new test::NotingView(c.width, c.height));
        Calls created = Since(mark, {"('00.0'"});
        ASSERT_EQ(created.size(), 1u);
        EXPECT_NE(created[0].find("Arial, " + std::to_string(c.fontSize) + ")"), std::string::npos) << created[0];
        Purge();
    }
}

TEST_F(ProjectionTest, StatisticsLabelsSitInTheLowerLeftCorner) {
    // Labels are numbered in creation order: FPS, SPF, draws, CPU, memory,
    // particles. The fixture's labels are half a font size wide per character.
    EXPECT_EQ(Since(0, {"::setPosition"}),
              (Calls{"label#1::setPosition -456,-308", "label#2::setPosition -450,-284",
                     "label#3::setPosition -462,-260", "label#4::setPosition -462,-236",
                     "label#5::setPosition -462,-212", "label#6::setPosition -362,-188"}));

    Tick();  // drains the labels' creation pool: the director holds the only references
    size_t mark = Mark();
    director->setContentScaleFactor(1.0f);
    EXPECT_TRUE(Since(mark).empty()) << "the same factor rebuilds nothing";
    director->setContentScaleFactor(2.0f);
    Calls rebuilt = Since(mark, {"~label#", "('"});
    ASSERT_EQ(rebuilt.size(), 12u);
    EXPECT_EQ(rebuilt[0], "~label#1");
    EXPECT_EQ(rebuilt[6], "label#7('00.0', Arial, 24)");
    EXPECT_EQ(director->getWinSizeInPixels().width, 1920.0f);
}

TEST_F(ProjectionTest, StatisticsRefreshTwiceASecond) {
    director->setDisplayStats(true);
    CCDevice::setMemoryUsageForTest(300LL << 20);
    test::Scene* scene = test::Scene::make("A");
    // The scene's visit stands for the frame's drawing: draw calls and
    // particle work, read by the next frame's refresh.
    scene->onVisit = [] {
        g_uNumberOfDraws = 7;
        PerformanceModule::sharePerformance()->IncreasePSTechCount(2000000000u);
        PerformanceModule::sharePerformance()->IncreasePSNodeCount(2000000000u);
    };
    director->runWithScene(scene);
    for (int i = 0; i < 4; ++i) Tick(0.125);
    size_t mark = Mark();
    EXPECT_TRUE(Since(mark, {"setString"}).empty()) << "0.5 s is not yet more than 0.5 s";
    Tick(0.125);
    EXPECT_EQ(Since(mark, {"setString"}),
              (Calls{"label#2::setString '0.000'", "label#1::setString '8.0'",
                     "label#3::setString '   7'", "label#4::setString '   0'",
                     "label#5::setString ' 300'",
                     "label#6::setString '2000000000, 2000000000,    0'"}));
    CCDevice::setMemoryUsageForTest(0);
}

TEST_F(DirectorTest, ConversionsNeedAView) {
    Start();
    test::LogCapture cap;
    CCPoint p = director->convertToGL(ccp(3, 4));
    EXPECT_TRUE(cap.Contains("assertion failed:(m_pobOpenGLView) opengl view should not be null"));
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 4.0f);
    EXPECT_EQ(director->getVisibleSize().width, 0.0f);
}

}  // namespace
}  // namespace kite
