// The action manager: priority order within a node, look-ups by tag, what
// survives re-entry from an action's own step and stop, entry and reference
// lifetimes, pausing, and bad arguments. Probe actions journal what the
// manager does to them; a test reads the journal of one update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/actions/CCAction.h"
#include "kite/actions/CCActionManager.h"
#include "kite/cocoa/CCSet.h"
#include "tests/kite/actions/action_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using ManagerTest = ActionTest;

TEST_F(ManagerTest, ActionsStepInPriorityThenArrivalOrder) {
    struct Case {
        const char* label;
        std::vector<int> priorities;  // added in this order as a0, a1, ...
        Lines steps;
    } cases[] = {
        {"-1 before the zeros, zeros in arrival", {0, -1, 0}, {"step a1", "step a0", "step a2"}},
        {"0 lands between -1 and 1", {-1, 1, 0}, {"step a0", "step a2", "step a1"}},
        {"descending arrivals", {3, 2, 1}, {"step a2", "step a1", "step a0"}},
        {"room grows past four", {0, 0, 0, 0, 0, -1}, {"step a5", "step a0", "step a1", "step a2", "step a3", "step a4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CCNode* node = RunningNode();
        for (size_t i = 0; i < c.priorities.size(); ++i) node->runAction(Probe("a" + std::to_string(i), c.priorities[i]));
        EXPECT_EQ(Only(Update(), "step"), c.steps);
        node->stopAllActions();
    }
}

TEST_F(ManagerTest, TagsFindAndRemoveTheFirstInListOrder) {
    CCNode* node = RunningNode();
    ProbeAction* late = Probe("late", 0);
    ProbeAction* early = Probe("early", -1);
    late->setTag(7);
    early->setTag(7);
    node->runAction(late);
    node->runAction(early);
    EXPECT_EQ(manager->getActionByTag(7, node), early) << "earlier in priority order, though added later";
    EXPECT_EQ(manager->getActionByTag(8, node), nullptr);

    manager->removeActionByTag(7, node);
    EXPECT_EQ(early->stops, 1);
    EXPECT_EQ(late->stops, 0) << "only the first match goes";
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    EXPECT_EQ(manager->getActionByTag(7, node), late);

    // The tag -1 is reported and then looked up like any other.
    ProbeAction* untagged = Probe("untagged", 1);
    node->runAction(untagged);
    LogCapture log;
    EXPECT_EQ(manager->getActionByTag(static_cast<unsigned int>(kCCActionTagInvalid), node), untagged);
    manager->removeActionByTag(static_cast<unsigned int>(kCCActionTagInvalid), node);
    EXPECT_EQ(CountLines(log, "assertion failed:((int)tag != kCCActionTagInvalid)"), 2u);
    EXPECT_EQ(untagged->stops, 1);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(ManagerTest, AnActionRemovedInItsOwnStepIsFreedAfterTheUpdate) {
    CCNode* node = RunningNode();
    bool destroyed = false;
    bool aliveAfterRemoval = false;
    ProbeAction* self = ProbeAction::owned("self", &journal);
    self->stepsToDone = 1;  // would be done, but must not be asked
    self->onDestroy = [&] { destroyed = true; };
    self->onStep = [&] {
        node->stopAction(self);
        aliveAfterRemoval = !destroyed;
    };
    node->runAction(self);
    self->release();  // the manager's list holds the only reference

    EXPECT_EQ(Update(), (Lines{"step self", "update self", "stop self"}));
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_TRUE(destroyed) << "released once the update was done with it";
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// The stepping action s sits among others; during its step it adds n. n is
// never stepped twice, s never twice, and n runs in this update only when it
// lands after s.
TEST_F(ManagerTest, AnActionAddedDuringAStepRunsThisFrameOnlyAfterTheStepper) {
    struct Case {
        const char* label;
        std::vector<int> before, after;  // priorities around s (priority 0)
        int added;
        Lines steps;
    } cases[] = {
        {"lower lands before", {}, {}, -1, {"step s"}},
        {"equal lands after", {}, {}, 0, {"step s", "step n"}},
        {"higher lands after", {}, {}, 1, {"step s", "step n"}},
        {"lower among others", {-1}, {1}, -1, {"step b0", "step s", "step a0"}},
        {"equal among others", {-1}, {1}, 0, {"step b0", "step s", "step n", "step a0"}},
        {"higher among others", {-1}, {1}, 2, {"step b0", "step s", "step a0", "step n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CCNode* node = RunningNode();
        for (size_t i = 0; i < c.before.size(); ++i) node->runAction(Probe("b" + std::to_string(i), c.before[i]));
        ProbeAction* s = Probe("s", 0);
        node->runAction(s);
        for (size_t i = 0; i < c.after.size(); ++i) node->runAction(Probe("a" + std::to_string(i), c.after[i]));
        bool added = false;
        s->onStep = [&] {
            if (added) return;
            added = true;
            node->runAction(Probe("n", c.added));
        };
        EXPECT_EQ(Only(Update(), "step"), c.steps);
        EXPECT_EQ(Only(Update(), "step").size(), c.before.size() + c.after.size() + 2) << "next frame: everyone once";
        node->stopAllActions();
    }
}

TEST_F(ManagerTest, RemovingTheNextOrThePreviousActionFromAStepKeepsTheWalk) {
    struct Case {
        const char* label;
        const char* removed;
        Lines steps;
    } cases[] = {
        {"the previous", "a", {"step a", "step b", "step c"}},
        {"the next", "c", {"step a", "step b"}},
        {"all of the node", nullptr, {"step a", "step b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CCNode* node = RunningNode();
        ProbeAction* a = Probe("a");
        ProbeAction* b = Probe("b");
        ProbeAction* cc = Probe("c");
        for (ProbeAction* p : {a, b, cc}) node->runAction(p);
        b->onStep = [&] {
            if (!c.removed) node->stopAllActions();
            else node->stopAction(c.removed[0] == 'a' ? a : cc);
        };
        EXPECT_EQ(Only(Update(), "step"), c.steps);
        node->stopAllActions();
    }
}

// Taking the stepping action out moves the walk's position before its slot;
// an action added right after must neither be stepped in the slot's place nor
// push the walk past the action that slid into it.
TEST_F(ManagerTest, AnActionThatRemovesItselfAndAddsAnotherLeavesNoOneOut) {
    CCNode* node = RunningNode();
    ProbeAction* s = Probe("s");
    ProbeAction* b = Probe("b");
    node->runAction(s);
    node->runAction(b);
    s->onStep = [&] {
        node->stopAction(s);
        node->runAction(Probe("n"));
    };
    EXPECT_EQ(Only(Update(), "step"), (Lines{"step s", "step b", "step n"}));
}

// A stop that empties its own node while the manager removes that very
// action: the manager must not read the action after its list let it go.
TEST_F(ManagerTest, AStopThatTakesOutItsOwnActionDuringARemoval) {
    CCNode* node = RunningNode();
    bool destroyed = false;
    ProbeAction* a = ProbeAction::owned("a", &journal);
    a->onDestroy = [&] { destroyed = true; };
    a->onStop = [&] { node->stopAllActions(); };
    node->runAction(a);
    a->release();
    node->stopAction(a);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ManagerTest, AFinishedActionIsStoppedTwiceAndItsEntryGoesInTheSameFrame) {
    CCNode* node = RunningNode();
    const unsigned int references = node->retainCount();
    ProbeAction* once = Probe("once");
    once->stepsToDone = 1;
    node->runAction(once);
    EXPECT_EQ(node->retainCount(), references + 1) << "the entry holds the node";
    EXPECT_EQ(Update(), (Lines{"step once", "update once", "done once", "stop once", "stop once"}));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->retainCount(), references) << "entry gone, node released";
    EXPECT_EQ(once->getTarget(), nullptr);
    EXPECT_EQ(once->getOriginalTarget(), node);
}

TEST_F(ManagerTest, ATargetReleasedInsideItsOwnActionsStepLivesUntilTheWalkLeavesIt) {
    CCNode* parent = RunningNode();
    CCNode* child = new CCNode();
    child->init();
    parent->addChild(child);
    child->release();  // the parent holds it
    ProbeAction* leave = Probe("leave");
    leave->stepsToDone = 1;
    ProbeAction* after = Probe("after");
    after->stepsToDone = 1;
    leave->onStep = [&] { child->removeFromParent(); };
    child->runAction(leave);
    child->runAction(after);
    // The removal cleans the child up, which stops both of its actions.
    EXPECT_EQ(Update(), (Lines{"step leave", "update leave", "stop leave", "stop after"}));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(ManagerTest, PausingAndResuming) {
    auto stepped = [&](ProbeAction* p) {
        const int before = p->steps;
        manager->update(0.1f);
        return p->steps != before;
    };

    // Pausing a node without actions leaves nothing behind.
    CCNode* early = RunningNode();
    manager->pauseTarget(early);
    ProbeAction* e = Probe("e");
    early->runAction(e);
    EXPECT_TRUE(stepped(e));

    // Off stage: the entry starts paused and keeps that state for later actions.
    CCNode* off = CCNode::create();
    ProbeAction* o1 = Probe("o1");
    off->runAction(o1);
    ProbeAction* o2 = Probe("o2");
    manager->addAction(o2, off, false);
    EXPECT_FALSE(stepped(o2));
    manager->resumeTarget(off);
    EXPECT_TRUE(stepped(o1));

    // pauseAll returns exactly the running entries; resuming them leaves
    // the paused one paused.
    manager->pauseTarget(off);
    CCSet* paused = manager->pauseAllRunningActions();
    EXPECT_EQ(paused->count(), 1u);
    EXPECT_TRUE(paused->containsObject(early));
    EXPECT_FALSE(stepped(e));
    manager->resumeTargets(paused);
    EXPECT_TRUE(stepped(e));
    EXPECT_FALSE(stepped(o1));
    off->stopAllActions();
}

TEST_F(ManagerTest, EveryRemovalStopsFirst) {
    CCNode* node = RunningNode();
    ProbeAction* loose = Probe("loose");
    loose->startWithTarget(node);
    manager->removeAction(loose);
    EXPECT_EQ(loose->stops, 1) << "in no list, still stopped";

    ProbeAction* a = Probe("a");
    ProbeAction* b = Probe("b");
    node->runAction(a);
    node->runAction(b);
    journal.clear();
    node->stopAllActions();
    EXPECT_EQ(journal, (Lines{"stop a", "stop b"}));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // The manager's destruction stops what still runs.
    CCActionManager* own = new CCActionManager();
    ProbeAction* kept = Probe("kept");
    own->addAction(kept, node, false);
    own->release();
    EXPECT_EQ(kept->stops, 1);
}

TEST_F(ManagerTest, BadArgumentsAreReportedAndChangeNothing) {
    CCNode* node = RunningNode();
    ProbeAction* a = Probe("a");
    node->runAction(a);
    LogCapture log;
    manager->addAction(nullptr, node, false);
    manager->addAction(Probe("b"), nullptr, false);
    manager->addAction(a, node, false);
    manager->removeActionByTag(3, nullptr);
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeAction(nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(pAction != NULL)"));
    EXPECT_EQ(CountLines(log, "assertion failed:(pTarget != NULL)"), 2u);
    EXPECT_TRUE(log.Contains("assertion failed:(! ccArrayContainsObject(pElement->actions, pAction))"));
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    EXPECT_EQ(Update(), (Lines{"step a"})) << "added once, started once";
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(nullptr), 0u);
    EXPECT_EQ(manager->getActionByTag(1, nullptr), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace kite
