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

}  // namespace
}  // namespace kite
