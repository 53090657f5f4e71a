// Scene transitions on the director with a stepped 60 Hz clock and the
// director tests' recording scenes: what each scene hears and when, touch
// dispatch held off from creation to hand-over (and given back by a
// transition that never hands over), the refusals, and for every movement
// class and the page turn the draw order, the set-up, who finishes and when,
// and the plain state the scenes are left in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionManager.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/effects/CCGrid.h"
#include "kite/layers_scenes_transitions_nodes/CCTransition.h"
#include "kite/layers_scenes_transitions_nodes/CCTransitionPageTurn.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"
#include "tests/kite/core/director_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::Scene;
using Calls = std::vector<std::string>;
using Maker = std::function<CCTransitionScene*(float, CCScene*)>;

constexpr double kFrame = 1.0 / 60;

class TransitionTest : public test::DirectorTest {
protected:
    void Begin(float width = 480, float height = 320) {
        Start();
        director->setOpenGLView(new test::NotingView(width, height));
    }
    bool Dispatching() { return director->getTouchDispatcher()->isDispatchEvents(); }
    // Frames until the running scene is `scene`, at most `limit`.
    int RunUntilRunning(CCScene* scene, int limit = 400) {
        for (int frame = 1; frame <= limit; ++frame) {
            Tick(kFrame);
            if (director->getRunningScene() == scene) return frame;
        }
        return -1;
    }
};

// Notes touch dispatch as the director ends the transition.
class ProbeMoveIn : public CCTransitionMoveInL {
public:
    static ProbeMoveIn* create(float t, CCScene* scene) {
        ProbeMoveIn* p = new ProbeMoveIn();
        p->initWithDuration(t, scene);
        p->autorelease();
        return p;
    }
    void onExit() override {
        bool on = CCDirector::sharedDirector()->getTouchDispatcher()->isDispatchEvents();
        doubles::Note(on ? "T.onExit dispatch on" : "T.onExit dispatch off");
        CCTransitionMoveInL::onExit();
    }
};

TEST_F(TransitionTest, LifecycleOfReplacePushAndFirstScene) {
    struct Case {
        const char* name;
        bool runFirst;
        bool push;
        Calls expected;
    };
    const Case cases[] = {
        {"replace", true, false,
         {"B.onEnter", "T.onExit dispatch on", "A.onExit", "B.onEnterTransitionDidFinish", "A.cleanup", "A.~"}},
        {"push", true, true, {"B.onEnter", "T.onExit dispatch on", "A.onExit", "B.onEnterTransitionDidFinish"}},
        {"no running scene", false, false, {"B.onEnter", "T.onExit dispatch on", "B.onEnterTransitionDidFinish"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        Scene* a = nullptr;
        if (c.runFirst) {
            a = Scene::make("A");
            director->runWithScene(a);
            Tick(kFrame);
        }
        if (a) a->retain();  // kept to look at after a push
        Scene* b = Scene::make("B");
        size_t mark = Mark();
        ProbeMoveIn* t = ProbeMoveIn::create(0.25f, b);
        EXPECT_FALSE(Dispatching()) << "off from creation, before any frame of the transition";
        if (!c.runFirst)
            director->runWithScene(t);
        else if (c.push)
            director->pushScene(t);
        else
            director->replaceScene(t);
        ASSERT_GT(RunUntilRunning(b), 0);
        EXPECT_TRUE(Dispatching());
        Tick(kFrame);
        Calls calls;
        for (const std::string& s : Since(mark, {"A.", "B.", "T."}))
            if (s.find("visit") == std::string::npos && s.find("resetSap") == std::string::npos) calls.push_back(s);
        if (a && !c.push) {
            // The test's own reference keeps A alive: its end comes with that.
            calls.push_back("drop");
        }
        if (a) {
            if (c.push) {
                EXPECT_TRUE(a->isVisible()) << "a pushed-over scene shows again when popped";
                EXPECT_EQ(a->getPosition().x, 0);
            }
            a->release();
        }
        Calls expected = c.expected;
        if (a && !c.push) {
            // A dies when both the transition and the test have let it go.
            expected.erase(std::find(expected.begin(), expected.end(), "A.~"));
            expected.push_back("drop");
        }
        EXPECT_EQ(calls, expected);
        Purge();
    }
}


TEST_F(TransitionTest, TouchesComeBackFromTransitionsThatNeverHandOver) {
    Begin();
    Scene* a = Scene::make("A");
    director->runWithScene(a);
    Tick(kFrame);
    ASSERT_TRUE(Dispatching());

    // Built and dropped: the autorelease drain at the end of the frame ends it.
    CCTransitionSlideInL::create(1, Scene::make("B"));
    EXPECT_FALSE(Dispatching());
    Tick(kFrame);
    EXPECT_TRUE(Dispatching()) << "a dropped transition locked touches";

    // Two at once: the first one dropped must not turn touches on under the second.
    CCTransitionScene* kept = CCTransitionMoveInR::create(1, Scene::make("C"));
    kept->retain();
    CCTransitionSlideInT::create(1, Scene::make("D"));
    Tick(kFrame);
    EXPECT_FALSE(Dispatching()) << "the transition still waiting to run lost its hold";
    kept->release();
    EXPECT_TRUE(Dispatching());

    // Replaced in the middle of its run.
    director->replaceScene(CCTransitionJumpZoom::create(1, Scene::make("E")));
    for (int i = 0; i < 10; ++i) Tick(kFrame);
    EXPECT_FALSE(Dispatching());
    Scene* f = Scene::make("F");
    director->replaceScene(f);
    Tick(kFrame);
    EXPECT_EQ(director->getRunningScene(), f);
    EXPECT_TRUE(Dispatching()) << "a transition replaced mid-run locked touches";
    EXPECT_EQ(CCTransitionScene::DispatchHolds(), 0);

    // The director ends while one runs: nothing outlives it holding touches.
    director->replaceScene(CCTransitionPageTurn::create(1, Scene::make("G"), true));
    for (int i = 0; i < 10; ++i) Tick(kFrame);
    Purge();
    CCPoolManager::purgePoolManager();
    EXPECT_EQ(CCTransitionScene::DispatchHolds(), 0);
}

TEST_F(TransitionTest, RefusesANullOrTheRunningSceneAsIncoming) {
    Begin();
    Scene* a = Scene::make("A");
    director->runWithScene(a);
    Tick(kFrame);
    unsigned int before = a->retainCount();
    struct Case {
        const char* name;
        CCScene* in;
        const char* line;
    };
    const Case cases[] = {
        {"null", nullptr, "assertion failed:(scene != NULL) Argument scene must be non-nil"},
        {"equal", a,
         "assertion failed:(m_pInScene != m_pOutScene) Incoming scene must be different from the outgoing scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        EXPECT_EQ(CCTransitionSlideInL::create(1, c.in), nullptr);
        EXPECT_EQ(CCTransitionPageTurn::create(1, c.in, true), nullptr);
        ASSERT_EQ(log.Lines().size(), 2u);
        EXPECT_EQ(log.Lines()[0].text, c.line);
        EXPECT_EQ(a->retainCount(), before) << "a refused transition kept a scene";
        EXPECT_TRUE(Dispatching()) << "a refused transition locked touches";
    }
}

// A plain transition draws both scenes and waits for someone to call finish.
TEST_F(TransitionTest, PlainTransitionRunsUntilFinishIsCalled) {
    Begin();
    Scene* a = Scene::make("A");
    director->runWithScene(a);
    Tick(kFrame);
    Scene* b = Scene::make("B");
    CCTransitionScene* t = CCTransitionSceneOriented::create(0.1f, b, kCCTransitionOrientationDownOver);
    director->replaceScene(t);
    for (int i = 0; i < 60; ++i) Tick(kFrame);
    EXPECT_EQ(director->getRunningScene(), t);
    size_t mark = Mark();
    Tick(kFrame);
    EXPECT_EQ(Since(mark, {"visit"}), (Calls{"A.visit", "B.visit"}));
    t->finish();
    t->finish();  // a second call changes nothing
    // Called between frames: the next tick starts the hand-over's timer, the
    // one after runs it.
    EXPECT_EQ(RunUntilRunning(b, 4), 2);
}

struct ClassCase {
    const char* name;
    Maker make;
    bool inOnTop;
    unsigned int inActions, outActions;
    CCPoint inPos;
    float inScale;
    CCPoint inAnchor, outAnchor;
};

CCTransitionScene* PageTurn(float t, CCScene* s, bool back) { return CCTransitionPageTurn::create(t, s, back); }

const float w = 480, h = 320;
// Scenes keep their own centred anchor unless a transition moves it.
const CCPoint kOwn(0.5f, 0.5f), kMid(0.5f, 0.5f);
const ClassCase kClasses[] = {
    {"RotoZoom", CCTransitionRotoZoom::create, true, 1, 1, {0, 0}, 0.001f, kMid, kMid},
    {"JumpZoom", CCTransitionJumpZoom::create, true, 1, 1, {w, 0}, 0.5f, kMid, kMid},
    {"MoveInL", CCTransitionMoveInL::create, true, 1, 0, {-w, 0}, 1, kOwn, kOwn},
    {"MoveInR", CCTransitionMoveInR::create, true, 1, 0, {w, 0}, 1, kOwn, kOwn},
    {"MoveInT", CCTransitionMoveInT::create, true, 1, 0, {0, h}, 1, kOwn, kOwn},
    {"MoveInB", CCTransitionMoveInB::create, true, 1, 0, {0, -h}, 1, kOwn, kOwn},
    {"SlideInL", CCTransitionSlideInL::create, false, 1, 1, {-(w - 0.5f), 0}, 1, kOwn, kOwn},
    {"SlideInR", CCTransitionSlideInR::create, true, 1, 1, {w - 0.5f, 0}, 1, kOwn, kOwn},
    {"SlideInT", CCTransitionSlideInT::create, false, 1, 1, {0, h - 0.5f}, 1, kOwn, kOwn},
    {"SlideInB", CCTransitionSlideInB::create, true, 1, 1, {0, -(h - 0.5f)}, 1, kOwn, kOwn},
    {"ShrinkGrow", CCTransitionShrinkGrow::create, true, 1, 1, {0, 0}, 0.001f, {0.6666667f, 0.5f},
     {0.33333334f, 0.5f}},
    {"PageTurn", [](float t, CCScene* s) { return PageTurn(t, s, false); }, false, 0, 1, {0, 0}, 1, kOwn,
     kOwn},
    {"PageTurnBack", [](float t, CCScene* s) { return PageTurn(t, s, true); }, true, 1, 0, {0, 0}, 1, kOwn,
     kOwn},
};

TEST_F(TransitionTest, EveryClassSetsUpDrawsFinishesAndResets) {
    for (const ClassCase& c : kClasses) {
        for (float d : {1.0f, 0.0f}) {
            SCOPED_TRACE(std::string(c.name) + " d=" + std::to_string(d));
            Begin();
            Scene* a = Scene::make("A");
            director->runWithScene(a);
            Tick(kFrame);
            Scene* b = Scene::make("B");
            director->replaceScene(c.make(d, b));
            size_t mark = Mark();
            Tick(kFrame);  // the switch: the transition enters and sets up
            EXPECT_EQ(Since(mark, {"A.visit", "B.visit"}),
                      c.inOnTop ? (Calls{"A.visit", "B.visit"}) : (Calls{"B.visit", "A.visit"}));
            CCActionManager* actions = director->getActionManager();
            EXPECT_EQ(actions->numberOfRunningActionsInTarget(b), c.inActions);
            EXPECT_EQ(actions->numberOfRunningActionsInTarget(a), c.outActions);
            EXPECT_FLOAT_EQ(b->getPosition().x, c.inPos.x);
            EXPECT_FLOAT_EQ(b->getPosition().y, c.inPos.y);
            EXPECT_FLOAT_EQ(b->getScale(), c.inScale);
            EXPECT_FLOAT_EQ(b->getAnchorPoint().x, c.inAnchor.x);
            EXPECT_FLOAT_EQ(a->getAnchorPoint().x, c.outAnchor.x);

            // finish hides the out-scene on the frame where d is reached: the
            // first step only starts the clock.
            int frames = 0;
            while (a->isVisible() && frames < 200) {
                Tick(kFrame);
                ++frames;
            }
            if (d > 0)
                EXPECT_EQ(frames, 61);
            else  // the zooms nest zero-length sequences, which take one step more
                EXPECT_LE(frames, 2);
            for (CCScene* s : {static_cast<CCScene*>(a), static_cast<CCScene*>(b)}) {
                EXPECT_EQ(s->getPosition().x, 0);
                EXPECT_EQ(s->getPosition().y, 0);
                EXPECT_EQ(s->getScale(), 1);
                EXPECT_EQ(s->getRotation(), 0);
            }
            EXPECT_TRUE(b->isVisible());
            EXPECT_FLOAT_EQ(b->getAnchorPoint().x, c.inAnchor.x) << "anchors stay";
            EXPECT_FLOAT_EQ(a->getAnchorPoint().x, c.outAnchor.x) << "anchors stay";
            EXPECT_NE(director->getRunningScene(), b) << "the hand-over waits one tick";
            Tick(kFrame);
            EXPECT_EQ(director->getRunningScene(), b);
            EXPECT_TRUE(Dispatching());
            Purge();
        }
    }
}

// A transition draws and enters both scenes outside its children: neither
// scene can take the transition, or a node that holds it, below itself
// (entering it would enter the transition, which enters the scene, without
// end), and every class still runs to its hand-over afterwards.
TEST_F(TransitionTest, NeitherSceneCanTakeTheTransitionThatDrawsIt) {
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        Begin();
        Scene* a = Scene::make("A");
        director->runWithScene(a);
        Tick(kFrame);
        Scene* b = Scene::make("B");
        CCTransitionScene* t = c.make(0.1f, b);
        CCNode* holder = CCNode::create();
        for (CCScene* scene : {static_cast<CCScene*>(b), static_cast<CCScene*>(a)}) {
            test::LogCapture log;
            scene->addChild(t);
            EXPECT_TRUE(log.Contains("a node can't be added under itself"));
            EXPECT_EQ(t->getParent(), nullptr);
            holder->addChild(t);
            scene->addChild(holder);
            EXPECT_EQ(holder->getParent(), nullptr);
            holder->removeChild(t, false);
        }
        director->replaceScene(t);
        EXPECT_GT(RunUntilRunning(b), 0);
        Purge();
    }
}

// The check is the transition's own: one made under a scene refuses that
// scene as either of its two.
TEST_F(TransitionTest, RefusesASceneThatDrawsTheTransition) {
    Begin();
    Scene* a = Scene::make("A");
    director->runWithScene(a);
    Tick(kFrame);
    struct Case {
        const char* name;
        bool underIn;  // under the incoming scene, else under the running one
        const char* line;
    };
    const Case cases[] = {
        {"incoming", true,
         "CCTransitionScene::initWithDuration: the incoming scene draws the transition itself (the node, an "
         "ancestor or a node kept by one); the transition is refused"},
        {"outgoing", false,
         "CCTransitionScene::initWithDuration: the outgoing scene draws the transition itself (the node, an "
         "ancestor or a node kept by one); the transition is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* b = Scene::make("B");
        CCTransitionScene* t = new CCTransitionScene();
        CCNode* holder = CCNode::create();
        holder->addChild(t);
        (c.underIn ? static_cast<CCScene*>(b) : static_cast<CCScene*>(a))->addChild(holder);
        const unsigned int before = b->retainCount();
        test::LogCapture log;
        EXPECT_FALSE(t->initWithDuration(1, b));
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(t->getInScene(), nullptr);
        EXPECT_EQ(b->retainCount(), before);
        EXPECT_TRUE(Dispatching());
        holder->removeFromParent();
        t->release();
    }
}

TEST_F(TransitionTest, ZoomsLeaveTheFirstHalfToTheOutScene) {
    struct Case {
        const char* name;
        Maker make;
        float outScale, outX, inScale;
    };
    const Case cases[] = {
        {"RotoZoom", CCTransitionRotoZoom::create, 0.001f, 0, 0.001f},
        {"JumpZoom", CCTransitionJumpZoom::create, 0.5f, -w, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        Scene* a = Scene::make("A");
        director->runWithScene(a);
        Tick(kFrame);
        Scene* b = Scene::make("B");
        director->replaceScene(c.make(1, b));
        Tick(kFrame);
        for (int i = 0; i < 31; ++i) Tick(kFrame);  // elapsed 0.5
        EXPECT_NEAR(a->getScale(), c.outScale, 1e-4);
        EXPECT_NEAR(a->getPosition().x, c.outX, 1e-3);
        EXPECT_NEAR(b->getScale(), c.inScale, 1e-4) << "the in-scene moved before d/2";
        Purge();
    }
}

TEST_F(TransitionTest, PageTurnGridFollowsTheWindowShape) {
    struct Case {
        float width, height;
        int x, y;
    };
    for (const Case& c : {Case{480, 320, 16, 12}, Case{320, 480, 12, 16}, Case{320, 320, 12, 16}}) {
        for (bool back : {false, true}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (back ? " back" : ""));
            Begin(c.width, c.height);
            Scene* a = Scene::make("A");
            director->runWithScene(a);
            Tick(kFrame);
            Scene* b = Scene::make("B");
            CCTransitionPageTurn* t = CCTransitionPageTurn::create(1, b, back);
            EXPECT_EQ(t->isInSceneOnTop(), back) << "the flag decides the order from creation";
            director->replaceScene(t);
            Tick(kFrame);
            EXPECT_EQ(b->isVisible(), !back) << "backwards, the page is hidden until its first step";
            Tick(kFrame);
            EXPECT_TRUE(b->isVisible());
            CCScene* page = back ? static_cast<CCScene*>(b) : a;
            ASSERT_NE(page->getGrid(), nullptr);
            EXPECT_EQ(page->getGrid()->getGridSize().x, c.x);
            EXPECT_EQ(page->getGrid()->getGridSize().y, c.y);
            page->retain();  // the out-scene goes with the transition
            EXPECT_GT(RunUntilRunning(b), 0);
            EXPECT_TRUE(page->getGrid() == nullptr || !page->getGrid()->isActive()) << "the grid stops";
            page->release();
            Purge();
        }
    }
}

}  // namespace
}  // namespace kite
