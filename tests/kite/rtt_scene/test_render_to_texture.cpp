// The render-to-texture helper on a real render texture: when it draws, that
// its scene draws into the texture's framebuffer (the scene's probe notes
// the framebuffer bound at its draw), and the life of its scene and
// texture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "kite/doubles/Record.h"
#include "kite/rtt_scene/CCRenderToTextureHelper.h"
#include "kite/textures/CCTextureBase.h"
#include "tests/kite/layers_scenes_transitions_nodes/game_scene_fixture.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using Calls = std::vector<std::string>;

// A game scene that notes "<name>.onEnter", "<name>.onExit", "<name>.~" and,
// through a probe in its terrain group, "<name>.draw offscreen" (or "on
// screen", by the framebuffer bound).
class NotedScene : public CCGameScene {
public:
    static NotedScene* make(const std::string& name) {
        NotedScene* scene = new NotedScene(name);
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~NotedScene() override { doubles::Note(m_name + ".~"); }
    void onEnter() override {
        doubles::Note(m_name + ".onEnter");
        CCGameScene::onEnter();
    }
    void onExit() override {
        doubles::Note(m_name + ".onExit");
        CCGameScene::onExit();
    }

private:
    struct Painter : CCNode {
        explicit Painter(std::string n) : name(std::move(n)) {}
        void draw() override {
            GLint framebuffer = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
            doubles::Note(name + (framebuffer != 0 ? ".draw offscreen" : ".draw on screen"));
        }
        std::string name;
    };
    explicit NotedScene(std::string name) : m_name(std::move(name)) {
        Painter* painter = new Painter(m_name);
        addToRenderGroup(painter, 30, 0, 0);
        painter->release();
    }
    std::string m_name;
};

class RenderToTextureTest : public GameSceneTest {
public:
    // The render texture's texture is a GL object.
    static void SetUpTestSuite() { GLTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { GLTest::TearDownTestSuite(); }

protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        director->runWithScene(CCScene::create());
        Tick();
    }
    // A helper that stays alive between ticks.
    CCRenderToTextureHelper* Make(int w = 128, int h = 64) {
        CCRenderToTextureHelper* helper = CCRenderToTextureHelper::create(w, h);
        helper->retain();
        return helper;
    }
    // The calls of the helper's world during `ticks` frames of `seconds`.
    Calls During(int ticks, double seconds = 0.1) {
        const size_t mark = Mark();
        for (int i = 0; i < ticks; ++i) Tick(seconds);
        return Since(mark, {".draw", ".on", ".~"});
    }
    static Calls Since(size_t mark, std::vector<std::string> keep) { return DirectorTest::Since(mark, keep); }
    static Calls Picture(const std::string& scene) { return {scene + ".draw offscreen"}; }
    static Calls Join(std::initializer_list<Calls> parts) {
        Calls out;
        for (const Calls& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
};

TEST_F(RenderToTextureTest, StartingEntersAndDrawsAtOnceThenEveryFrame) {
    CCRenderToTextureHelper* helper = Make();
    NotedScene* scene = NotedScene::make("S");
    helper->setGameScene(scene);
    kmGLTranslatef(3, 4, 0);
    const kmMat4 before = TopOf(KM_GL_MODELVIEW);

    size_t mark = Mark();
    helper->startRender();
    helper->startRender();  // already rendering: nothing
    EXPECT_EQ(Since(mark, {".draw", ".on"}), Join({{"S.onEnter"}, Picture("S")}));
    EXPECT_TRUE(scene->isRunning());
    EXPECT_TRUE(SameMatrix(TopOf(KM_GL_MODELVIEW), before)) << "the matrix stack is left as found";
    // The scheduler's first tick of a timer only starts it.
    EXPECT_EQ(During(3), Join({Picture("S"), Picture("S")})) << "scheduled once, every frame";

    helper->stopRender();
    helper->stopRender();
    EXPECT_FALSE(scene->isRunning());
    EXPECT_EQ(During(2), Calls{});
    helper->release();
}

TEST_F(RenderToTextureTest, TheIntervalTakesEffectWhileRenderingOrAtTheNextStart) {
    // Ticks of a quarter second add up exactly.
    CCRenderToTextureHelper* helper = Make();
    helper->setGameScene(NotedScene::make("S"));
    helper->setUpdateInterval(2);  // stopped: kept for the start
    helper->startRender();
    EXPECT_EQ(During(8, 0.25).size(), 0u) << "the first tick starts the timer, 7 more make 1.75 s";
    EXPECT_EQ(During(1, 0.25), Picture("S"));

    helper->setUpdateInterval(0.5f);  // rendering: at once
    EXPECT_EQ(During(4, 0.25).size(), 2u);
    // Within a microsecond: the schedule keeps 0.5 (0.5000005 would let a
    // 0.5 s tick pass).
    helper->setUpdateInterval(0.5000005f);
    EXPECT_EQ(During(4, 0.25).size(), 2u);
    helper->stopRender();
    helper->release();
}

TEST_F(RenderToTextureTest, SwappingScenesKeepsTheState) {
    CCRenderToTextureHelper* helper = Make();
    NotedScene* a = NotedScene::make("A");
    a->retain();
    size_t mark = Mark();
    helper->startRender();  // no scene: scheduled, draws nothing
    EXPECT_EQ(During(3), Calls{});
    helper->setGameScene(a);
    EXPECT_EQ(Since(mark, {".draw", ".on"}), Join({{"A.onEnter"}, Picture("A")}));

    NotedScene* b = NotedScene::make("B");
    mark = Mark();
    helper->setGameScene(b);
    EXPECT_EQ(Since(mark, {".draw", ".on"}), Join({{"A.onExit", "B.onEnter"}, Picture("B")}));
    EXPECT_EQ(a->retainCount(), 1u) << "the old scene is released";
    a->release();

    mark = Mark();
    helper->setGameScene(nullptr);
    EXPECT_EQ(Since(mark, {".draw", ".on", ".~"}), (Calls{"B.onExit"}));
    EXPECT_EQ(During(2), (Calls{"B.~"})) << "still scheduled, draws nothing; B goes with the pool";

    helper->stopRender();
    helper->setGameScene(NotedScene::make("C"));
    EXPECT_EQ(During(2), Calls{}) << "stopped stays stopped";
    helper->release();
}

TEST_F(RenderToTextureTest, TheTextureIsOneObjectForLife) {
    CCRenderToTextureHelper* helper = Make(128, 64);
    CCTextureBase* texture = helper->getTexture2D();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 128u);
    EXPECT_EQ(texture->getPixelsHigh(), 64u);
    helper->startRender();
    helper->setGameScene(NotedScene::make("A"));
    helper->setGameScene(NotedScene::make("B"));
    helper->stopRender();
    EXPECT_EQ(helper->getTexture2D(), texture);
    helper->release();
}

// The scheduler holds a rendering helper; once stopped it may be the last
// holder, so stopping can end the helper's life. The scene it entered exits
// exactly once; a scene it never entered never exits through it; the
// texture goes with the helper.
TEST_F(RenderToTextureTest, TheSceneExitsOnceWhateverEndsTheHelper) {
    struct Case {
        const char* name;
        bool started;
        bool releasedBeforeStop;  // the scheduler is left the last holder
        Calls calls;
    };
    const Case cases[] = {
        {"never started", false, false, {"S.~"}},
        {"stopped, then released", true, false, {"S.onExit", "S.~"}},
        {"released, then stopped", true, true, {"S.onExit", "S.~"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCRenderToTextureHelper* helper = Make();
        CCTextureBase* texture = helper->getTexture2D();
        ASSERT_NE(texture, nullptr);
        texture->retain();
        helper->setGameScene(NotedScene::make("S"));
        Tick();  // only the helper holds the scene now
        if (c.started) helper->startRender();
        const size_t mark = Mark();
        if (c.releasedBeforeStop) helper->release();
        helper->stopRender();
        if (!c.releasedBeforeStop) helper->release();
        Tick();
        EXPECT_EQ(Since(mark, {"onExit", ".~"}), c.calls);
        EXPECT_EQ(texture->retainCount(), 1u) << "only the test holds the texture";
        texture->release();
    }
}

// The director's end lets go of everything scheduled: a helper still
// rendering then makes its scene exit.
TEST_F(RenderToTextureTest, TheDirectorsEndStopsARenderingHelper) {
    CCRenderToTextureHelper* helper = CCRenderToTextureHelper::create(16, 16);
    helper->setGameScene(NotedScene::make("S"));
    helper->startRender();
    Tick();  // the scheduler is the last holder
    const size_t mark = Mark();
    Purge();
    EXPECT_EQ(Since(mark, {"S."}), (Calls{"S.onExit", "S.~"}));
}

TEST_F(RenderToTextureTest, ARenderTextureThatCannotBeMadeDrawsNothing) {
    LogCapture log;
    CCRenderToTextureHelper* helper = Make(0, 64);
    EXPECT_TRUE(log.Contains("no render texture of 0 x 64"));
    EXPECT_EQ(helper->getTexture2D(), nullptr);
    helper->setGameScene(NotedScene::make("S"));
    helper->startRender();
    EXPECT_EQ(During(3), Calls{});
    helper->stopRender();
    helper->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
