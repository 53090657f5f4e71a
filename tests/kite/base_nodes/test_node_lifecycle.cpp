// Entering and leaving the running tree: script events, actions and
// schedules through the director's services, and what a visit does to the
// matrix stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/CCCamera.h"
#include "kite/actions/CCActionManager.h"
#include "kite/doubles/Record.h"
#include "tests/kite/base_nodes/node_fixture.h"
#include "tests/support/action_probe.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace test {
namespace {

using LifecycleTest = NodeTest;

// "n<index>:<event>" for every node event the engine received for one of
// `nodes`.
std::vector<std::string> NodeEvents(const RecordingScriptEngine& engine, const std::vector<CCNode*>& nodes) {
    std::vector<std::string> out;
    for (const ScriptCall& call : engine.CallsTo("executeNodeEvent")) {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (call.args[0].p == nodes[i]) out.push_back("n" + std::to_string(i) + ":" + std::to_string(call.args[1].i));
    }
    return out;
}

// The cases index the parent as n0 and the child as n1, because that is the order in which
// NodeEvents is given the two nodes below.
TEST_F(LifecycleTest, ScriptEventsFollowTheEnginesType) {
    struct Case {
        int type;
        std::vector<std::string> events;
    } cases[] = {
        // Enter, exit and cleanup; children after their parent on the way in
        // and out, the transition events only for a type-2 engine.
        {1, {"n1:0", "n0:0", "n0:1", "n1:1", "n0:4", "n1:4"}},
        {2, {"n1:0", "n0:0", "n1:2", "n0:2", "n1:3", "n0:3", "n0:1", "n1:1", "n0:4", "n1:4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The engine is made before any node of the case, so each node created in this loop
        // reports to it; the next test shows the opposite order.
        ScopedRecordingEngine engine(c.type);
        CCNode* root = CCNode::create();
        CCNode* parent = CCNode::create();
        CCNode* child = CCNode::create();
        parent->addChild(child);
        root->onEnter();
        root->addChild(parent);  // a running parent enters the child at once
        EXPECT_TRUE(child->isRunning());
        // Removing with cleanup true is what adds the closing cleanup events to the expected
        // lists; with false they would be missing.
        root->removeChild(parent, true);
        EXPECT_FALSE(child->isRunning());
        EXPECT_EQ(NodeEvents(*engine, {parent, child}), c.events);
        // This balances the onEnter above; root has no children left by now, so it adds no events
        // for parent or child.
        root->onExit();
    }
}

TEST_F(LifecycleTest, ANodeBuiltBeforeTheEngineSendsNothing) {
    CCNode* early = CCNode::create();
    ScopedRecordingEngine engine(2);
    // The handler values are arbitrary. Registering 18 later replaces 17, and unregistering drops
    // 18, which gives the two removals expected below.
    early->registerScriptHandler(17);
    early->onEnter();
    early->onEnterTransitionDidFinish();
    early->onExitTransitionDidStart();
    early->onExit();
    early->cleanup();
    EXPECT_TRUE(engine->CallsTo("executeNodeEvent").empty());

    // Handlers are given back to the engine when replaced or dropped.
    early->registerScriptHandler(18);
    early->unregisterScriptHandler();
    std::vector<int64_t> removed;
    for (const ScriptCall& call : engine->CallsTo("removeScriptHandler")) removed.push_back(call.args[0].i);
    EXPECT_EQ(removed, (std::vector<int64_t>{17, 18}));
    EXPECT_EQ(early->getScriptHandler(), 0);
}

TEST_F(LifecycleTest, ActionsRunThroughTheActionManagerPausedUntilEntered) {
    CCActionManager* manager = director->getActionManager();
    std::vector<std::string> journal;
    CCNode* node = CCNode::create();
    ProbeAction* walk = ProbeAction::make("walk", &journal);
    walk->setTag(5);
    ProbeAction* untagged = ProbeAction::make("untagged", &journal);
    // runAction hands back the action it was given, so a call can be chained.
    EXPECT_EQ(node->runAction(walk), walk);
    node->runAction(untagged);
    EXPECT_EQ(journal, (std::vector<std::string>{"start walk", "start untagged"})) << "started when added";
    EXPECT_EQ(node->numberOfRunningActions(), 2u);
    EXPECT_EQ(node->getActionByTag(5), walk);
    // The lambda captures by reference and reports whether one 16 ms manager update advanced
    // walk's step count.
    auto stepped = [&] {
        const int before = walk->steps;
        manager->update(0.016f);
        return walk->steps != before;
    };
    EXPECT_FALSE(stepped()) << "a node off stage holds its actions";

    // Entering resumes the node's actions in the manager, and leaving pauses them again, so
    // stepped turns true and then false.
    node->onEnter();
    EXPECT_TRUE(stepped());
    node->onExit();
    EXPECT_FALSE(stepped());

    // The capture collects failed-assertion messages; the assertions log and return, so the test
    // goes on after each one.
    LogCapture log;
    EXPECT_EQ(node->runAction(nullptr), nullptr);
    node->stopAction(nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(action != NULL) Argument must be non-nil"));
    // Still two: the null run added nothing and the null stop removed nothing.
    EXPECT_EQ(node->numberOfRunningActions(), 2u);
    node->stopActionByTag(kCCActionTagInvalid);  // logged, then passed on
    EXPECT_TRUE(log.Contains("assertion failed:(tag != kCCActionTagInvalid) Invalid tag"));
    // An action whose tag was never set matches the invalid tag, so stopping by that tag removes
    // untagged but leaves walk, which is tagged 5.
    EXPECT_EQ(node->numberOfRunningActions(), 1u) << "the untagged action went";
    EXPECT_EQ(untagged->stops, 1);

    // Another manager: the node's actions stop in the old one first.
    CCActionManager* other = new CCActionManager();
    // Moving to another manager stops walk in the old one, so its stops count reaches 1 and the
    // old manager holds nothing for the node.
    node->setActionManager(other);
    other->release();
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u);
    EXPECT_EQ(walk->stops, 1);
    // untagged is run again, now in the new manager, which is why only that manager counts it.
    node->runAction(untagged);
    EXPECT_EQ(other->numberOfRunningActionsInTarget(node), 1u);
    // cleanup stops everything the node has in its current manager.
    node->cleanup();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(LifecycleTest, RemovingWithoutCleanupKeepsActions) {
    CCNode* root = CCNode::create();
    root->onEnter();
    // Both passes use one running root: without cleanup the child keeps its action (1), and with
    // cleanup the action is dropped (0).
    for (bool cleanup : {false, true}) {
        SCOPED_TRACE(cleanup);
        CCNode* child = CCNode::create();
        root->addChild(child);
        child->runAction(CCAction::create());
        root->removeChild(child, cleanup);
        EXPECT_EQ(child->numberOfRunningActions(), cleanup ? 0u : 1u);
        // Stopping here keeps a leftover action from staying in the manager after its child's pass
        // ends.
        child->stopAllActions();
    }
    CCNode* a = CCNode::create();
    root->addChild(a);
    a->runAction(CCAction::create());
    // The bulk removal follows the same rule: a leaves the running tree but keeps its action.
    root->removeAllChildrenWithCleanup(false);
    EXPECT_EQ(a->numberOfRunningActions(), 1u);
    EXPECT_FALSE(a->isRunning());
    a->stopAllActions();
    root->onExit();
}

// Counts calls of the timer selector and of the per-frame update separately, so each kind of
// schedule can be checked on its own.
class Ticker : public CCNode {
public:
    static Ticker* make() {
        Ticker* t = new Ticker();
        t->autorelease();
        return t;
    }
    void tick(float) { ++ticks; }
    void update(float) override { ++updates; }
    int ticks = 0;
    int updates = 0;
};

TEST_F(LifecycleTest, SchedulesArePausedWhileNotRunning) {
    CCScheduler* scheduler = director->getScheduler();
    Ticker* ticker = Ticker::make();
    ticker->scheduleUpdate();
    ticker->schedule(schedule_selector(Ticker::tick));
    // Two frames pass before onEnter and neither count moves, because a node that is not running
    // has its schedules paused.
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(ticker->updates + ticker->ticks, 0);

    ticker->onEnter();
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(ticker->updates, 2);
    EXPECT_EQ(ticker->ticks, 1) << "a timer's first step only starts it";

    // After both are unscheduled, one more frame leaves 2 updates and 1 tick.
    ticker->unschedule(schedule_selector(Ticker::tick));
    ticker->unscheduleUpdate();
    scheduler->update(0.1f);
    EXPECT_EQ(ticker->updates, 2);
    EXPECT_EQ(ticker->ticks, 1);

    LogCapture log;
    ticker->schedule(nullptr, 1.0f);
    EXPECT_TRUE(log.Contains("assertion failed:(selector) Argument must be non-nil"));
    ticker->schedule(schedule_selector(Ticker::tick), -1.0f);  // logged, still scheduled
    EXPECT_TRUE(log.Contains("assertion failed:(interval >=0) Argument must be positive"));
    // The re-scheduled timer again spends its first frame only starting, so two frames add one
    // tick, from 1 to 2.
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(ticker->ticks, 2);

    ticker->scheduleUpdate();
    // The node is still running here; cleanup stops the schedules but does not exit the node.
    ticker->cleanup();  // drops every schedule of the node
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(ticker->ticks, 2);
    EXPECT_EQ(ticker->updates, 2);

    ticker->scheduleOnce(schedule_selector(Ticker::tick), 0);
    // With a delay of 0, four frames give exactly one tick, from 2 to 3: the timer fires once and
    // is then gone.
    for (int i = 0; i < 4; ++i) scheduler->update(0.1f);
    EXPECT_EQ(ticker->ticks, 3);
    ticker->onExit();
}

// Reads the model-view matrix while it draws.
class MatrixProbe : public CCNode {
public:
    static MatrixProbe* make() {
        MatrixProbe* p = new MatrixProbe();
        p->autorelease();
        return p;
    }
    // Copies the top of the model-view stack while drawing, so the test can see what visit had
    // pushed for this node.
    void draw() override { kmGLGetMatrix(KM_GL_MODELVIEW, &seen); }
    kmMat4 seen;
};

TEST_F(LifecycleTest, VisitDrawsUnderTheNodesTransformAndRestoresTheStack) {
    MatrixProbe* node = MatrixProbe::make();
    node->setPosition(5, 6);
    node->setVertexZ(2);
    node->visit();
    // kmMat4 is column-major, so indices 12, 13 and 14 hold the translation: position (5, 6) and
    // vertex z 2.
    EXPECT_EQ(node->seen.mat[12], 5);
    EXPECT_EQ(node->seen.mat[13], 6);
    EXPECT_EQ(node->seen.mat[14], 2);
    kmMat4 top;
    kmGLGetMatrix(KM_GL_MODELVIEW, &top);
    // Read after the visit, the translation is gone again, so visit popped everything it pushed.
    EXPECT_EQ(top.mat[12], 0) << "pushed and popped";

    // A node camera multiplies its look-at onto the node's transform...
    node->getCamera()->setEyeXYZ(0, 0, 10);
    node->visit();
    EXPECT_EQ(node->seen.mat[12], 5);
    EXPECT_EQ(node->seen.mat[13], 6);
    // The eye sits at z 10 on the axis, so its look-at moves z by -10 and leaves x and y alone: 2
    // - 10 = -8.
    EXPECT_EQ(node->seen.mat[14], 2 - 10);

    // forcedraw draws an invisible node too (one without camera, whose
    // look-at would move the position).
    node = MatrixProbe::make();
    node->setPosition(5, 6);
    node->setVisible(false);
    // -1 is a sentinel: if it is still there after visit, draw did not run.
    node->seen.mat[12] = -1;
    node->visit();
    EXPECT_EQ(node->seen.mat[12], -1);
    node->forcedraw();
    // forcedraw draws despite the hidden flag and under the node's transform, so seen gets x 5.
    EXPECT_EQ(node->seen.mat[12], 5);
}

}  // namespace
}  // namespace test
}  // namespace kite
