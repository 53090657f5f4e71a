// Timed actions and their composition, driven step by step on probe actions
// that journal what is done to them: the interval base's progress (first
// step 0, the epsilon duration, negative and NaN frame times), the sequence's
// split and jumps across it, spawn padding, repeat counts (instants, and the
// frame-sum cases that once ran a call one time too often or never ended),
// repeat-forever's carried overshoot, reverse-time, the targeted action, and
// bad arguments, which are reported and make nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/cocoa/CCArray.h"
#include "tests/kite/actions/action_fixture.h"
#include "tests/support/interval_probe.h"

namespace kite {
namespace test {
namespace {

using IntervalTest = ActionTest;

// An instant that counts its updates; the repeat takes it for an instant.
class CountingInstant : public CCActionInstant {
public:
    // Hands back an autoreleased instance, so the caller holds no reference of its own; it lives
    // only as long as the pool or whatever retains it, such as the repeat built from it.
    static CountingInstant* make() {
        auto* action = new CountingInstant();
        action->autorelease();
        return action;
    }
    // Counts every update and, separately, those at exactly 1, so a test can tell a finishing call
    // from one at progress 0.
    void update(float t) override {
        ++updates;
        if (t == 1.0f) ++ones;
    }
    int updates = 0;
    int ones = 0;
};

// A member callback that counts its calls.
class Counter : public CCObject {
public:
    void Hit(CCNode*) { ++hits; }
    int hits = 0;
};

// Each case gives a duration, the frame times fed to step, and the progress and isDone expected
// after each step; e.g. duration 1 with 0.7, 0.5, 0.5 shows 0, 0.5, 1, because the 0.7 of the
// first step is dropped and elapsed reaches 1 only after the third step.
TEST_F(IntervalTest, ProgressFromFrameTimes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float duration;
        std::vector<float> dts;
        std::vector<float> progress;  // what update receives at each step
        std::vector<bool> done;       // isDone after each step
    };
    const Case cases[] = {
        {"zero duration: 0, then 1", 0, {1.0f / 60, 1.0f / 60}, {0, 1}, {false, true}},
        {"first frame time is not counted", 1, {0.7f, 0.5f, 0.5f}, {0, 0.5f, 1}, {false, false, true}},
        {"done exactly at the duration", 0.5f, {0.1f, 0.25f, 0.25f}, {0, 0.5f, 1}, {false, false, true}},
        {"a jump is held at 1", 1, {0, 5}, {0, 1}, {false, true}},
        {"negative time shows 0", 1, {0, -0.5f}, {0, 0}, {false, false}},
        {"NaN shows 0", 1, {0, nan}, {0, 0}, {false, false}},
    };
    CCNode* node = RunningNode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntervalProbe* probe = IntervalProbe::make("p", c.duration);
        // A zero duration is stored as FLT_EPSILON, so the first step still shows 0 and any later
        // positive time shows 1.
        if (c.duration == 0) {
            EXPECT_EQ(probe->getDuration(), FLT_EPSILON);
        }
        // The start is what resets elapsed and the first-step state, so it must come before any
        // step of each case.
        probe->startWithTarget(node);
        for (size_t i = 0; i < c.dts.size(); ++i) {
            probe->step(c.dts[i]);
            EXPECT_EQ(probe->last, c.progress[i]) << "step " << i;
            EXPECT_EQ(probe->isDone(), c.done[i]) << "step " << i;
        }
        // A new start counts from zero again.
        probe->startWithTarget(node);
        EXPECT_EQ(probe->getElapsed(), 0);
        probe->step(3);
        EXPECT_EQ(probe->last, 0);
    }
}

// The bare base class cannot reverse and has no amplitude: reverse logs its assertion and returns
// null, while the amplitude setter and getter each log one "assertion failed:(0)", hence the count
// of 2 and the getter's 0.
TEST_F(IntervalTest, BaseReportsWhatItCannotDoAndCopiesTagAndDuration) {
    LogCapture log;
    CCActionInterval* interval = CCActionInterval::create(2);
    interval->setTag(5);
    EXPECT_EQ(interval->reverse(), nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(false) CCIntervalAction: reverse not implemented."));
    log.Clear();
    interval->setAmplitudeRate(3);
    EXPECT_EQ(interval->getAmplitudeRate(), 0);
    EXPECT_EQ(CountLines(log, "assertion failed:(0)"), 2u);

    // copy() gives the caller a reference of its own, hence the release at the end; the tag and
    // duration must carry over.
    CCActionInterval* copy = static_cast<CCActionInterval*>(interval->copy());
    EXPECT_EQ(copy->getTag(), 5);
    EXPECT_EQ(copy->getDuration(), 2);
    copy->release();
}

TEST_F(IntervalTest, SequenceRunsItsActionsAcrossTheSplit) {
    CCNode* node = RunningNode();
    struct Case {
        const char* name;
        // A negative value selects the fixture's Probe, a finite action of length 0, so the split
        // sits exactly at 0.
        float first;  // < 0: a zero-length finite action (split exactly 0)
        std::vector<float> dts;
        Lines expected;
    };
    // Worked case two: a and b both last 1 s, total 2; after step 0, a step of 1.5 puts overall
    // progress at 0.75, so a gets update 1 and its stop before b starts and gets 0.5.
    const Case cases[] = {
        {"split 0 runs the first to its end at the first update",
         -1,
         {0},
         {"start a", "update a", "stop a", "start b", "update b 0"}},
        {"a jump across the split ends the first before the second starts",
         1,
         {0, 1.5f},
         {"start a", "update a 0", "update a 1", "stop a", "start b", "update b 0.5"}},
        {"steps on both sides",
         1,
         {0, 0.5f, 0.5f, 0.5f, 0.5f},
         {"start a", "update a 0", "update a 0.5", "update a 1", "stop a", "start b", "update b 0", "update b 0.5",
          "update b 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The journal is shared by all probes made with it, so it is emptied before each case.
        journal.clear();
        CCFiniteTimeAction* a;
        if (c.first < 0)
            a = Probe("a");
        else
            a = IntervalProbe::make("a", c.first, &journal);
        CCSequence* seq = CCSequence::createWithTwoActions(a, IntervalProbe::make("b", 1, &journal));
        seq->startWithTarget(node);
        for (float dt : c.dts) seq->step(dt);
        EXPECT_EQ(journal, c.expected);
        // Stopping the sequence stops whichever inner action still runs, before the next case
        // reuses the node.
        seq->stop();
    }
}

// Four actions fold left into pairs, so the outer split is 6 of the 10 seconds.
TEST_F(IntervalTest, ListOfFourRunsInOrderWithTheOuterSplitAtTheSumOfThree) {
    CCNode* node = RunningNode();
    IntervalProbe* a = IntervalProbe::make("a", 1, &journal);
    IntervalProbe* b = IntervalProbe::make("b", 2, &journal);
    IntervalProbe* c = IntervalProbe::make("c", 3, &journal);
    IntervalProbe* d = IntervalProbe::make("d", 4, &journal);
    CCSequence* seq = dynamic_cast<CCSequence*>(CCSequence::create(a, b, c, d, nullptr));
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->getDuration(), 10);
    EXPECT_EQ(seq->getActionByIndex(1), d) << "pair(pair(pair(a, b), c), d)";
    auto* inner = dynamic_cast<CCSequence*>(seq->getActionByIndex(0));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getActionByIndex(1), c);

    seq->startWithTarget(node);
    seq->step(0);
    // Elapsed is 5.99 after the uncounted first step, just short of the split at 6; the next 0.01
    // reaches it and starts d.
    seq->step(5.99f);
    EXPECT_EQ(d->starts, 0) << "just before (a + b + c) / (a + b + c + d)";
    seq->step(0.01f);
    EXPECT_EQ(d->starts, 1);
    seq->step(4);
    EXPECT_TRUE(seq->isDone());
    Lines order;
    // Only start and stop lines are kept, so the check is on run order, independent of how many
    // updates each got.
    for (const std::string& line : journal)
        if (line.compare(0, 5, "start") == 0 || line.compare(0, 4, "stop") == 0) order.push_back(line);
    EXPECT_EQ(order, (Lines{"start a", "stop a", "start b", "stop b", "start c", "stop c", "start d"}));
    // Each finished action gets exactly one update(1), however the steps cross its end.
    for (IntervalProbe* p : {a, b, c}) EXPECT_EQ(p->ones, 1) << p->name();
    seq->stop();
    EXPECT_FALSE(d->running) << "the sequence's stop reaches the action it ran last";

    // Index 2 and -1 are both out of range: each is logged once and yields null.
    LogCapture log;
    EXPECT_EQ(seq->getActionByIndex(2), nullptr);
    EXPECT_EQ(seq->getActionByIndex(-1), nullptr);
    EXPECT_EQ(CountLines(log, "getActionByIndex"), 2u);

    // A list or array of one is that action itself; an array folds as a list.
    EXPECT_EQ(CCSequence::create(a, nullptr), a);
    EXPECT_EQ(CCSpawn::create(a, nullptr), a);
    // The array a, b, c folds the same way as the list: pair(pair(a, b), c), with duration 1 + 2 +
    // 3 = 6.
    CCArray* array = CCArray::create(a, b, c);
    auto* fromArray = dynamic_cast<CCSequence*>(CCSequence::create(array));
    ASSERT_NE(fromArray, nullptr);
    EXPECT_EQ(fromArray->getActionByIndex(1), c);
    EXPECT_EQ(fromArray->getDuration(), 6);
}

TEST_F(IntervalTest, SpawnPadsTheShorterActionWithADelay) {
    CCNode* node = RunningNode();
    IntervalProbe* a = IntervalProbe::make("a", 1, &journal);
    IntervalProbe* b = IntervalProbe::make("b", 3, &journal);
    CCSpawn* spawn = CCSpawn::createWithTwoActions(a, b);
    // The spawn's duration is the longer of the two, 3 s; a is padded with a 2 s delay.
    EXPECT_EQ(spawn->getDuration(), 3);
    spawn->startWithTarget(node);
    spawn->step(0);
    // After the uncounted first step, 1.5 s is past a's 1 s end but half of b's 3 s, hence b at
    // 0.5.
    spawn->step(1.5f);
    EXPECT_EQ(a->ones, 1);
    EXPECT_FALSE(a->running) << "ended at its own 1 s";
    EXPECT_EQ(b->last, 0.5f);
    EXPECT_FALSE(spawn->isDone()) << "the delay fills the other 2 s";
    spawn->step(1.5f);
    EXPECT_TRUE(spawn->isDone());
    EXPECT_EQ(b->last, 1);
    spawn->stop();
    EXPECT_FALSE(b->running);

    // The reverse is built from the padded actions: the delay comes first,
    // so the reversed short action starts two thirds of the way in.
    CCActionInterval* reversed = spawn->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getDuration(), 3);
    journal.clear();
    reversed->startWithTarget(node);
    reversed->step(0);
    // At 1.9 s the reversed delay has not yet run out; at 2.1 s it has, and the reversed a starts,
    // as its journal line shows.
    reversed->step(1.9f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "start a'"), 0);
    reversed->step(0.2f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "start a'"), 1);
}

TEST_F(IntervalTest, RepeatRunsItsInnerActionTimesAndEndsEachRun) {
    CCNode* node = RunningNode();
    IntervalProbe* a = IntervalProbe::make("a", 1, &journal);
    // Three runs of a 1 s action give a duration of 3.
    CCRepeat* repeat = CCRepeat::create(a, 3);
    EXPECT_EQ(repeat->getDuration(), 3);
    repeat->startWithTarget(node);
    repeat->step(0);
    // Each 1 s step after the uncounted first ends one run, so three steps finish all three.
    for (int i = 0; i < 3; ++i) repeat->step(1);
    EXPECT_TRUE(repeat->isDone());
    EXPECT_EQ(a->starts, 3);
    EXPECT_EQ(a->ones, 3);
    EXPECT_EQ(a->stops, 3);
    EXPECT_FALSE(a->running) << "left stopped after update(1)";
    EXPECT_EQ(a->calls.back().kind, 'x');
    EXPECT_EQ(a->calls[a->calls.size() - 2].t, 1);
    repeat->stop();
    // After the repeat's own stop, the probe must have received no update while not running.
    EXPECT_EQ(a->strayUpdates, 0);
}

TEST_F(IntervalTest, RepeatOfAnInstantRunsOneTimeFewer) {
    struct Case {
        unsigned count;
        unsigned times;
        int ones;  // update(1) calls once done
    };
    // Each case is the count passed in, the count stored, and the update(1) calls expected: an
    // instant is repeated one time fewer, and 0 stays 0 rather than wrapping.
    const Case cases[] = {{3, 2, 2}, {1, 0, 0}, {0, 0, 0}};
    CCNode* node = RunningNode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        CountingInstant* call = CountingInstant::make();
        CCRepeat* repeat = CCRepeat::create(call, c.count);
        EXPECT_EQ(repeat->getTimes(), c.times);
        // The stored duration is FLT_EPSILON whatever the count, as for any zero-length interval.
        EXPECT_EQ(repeat->getDuration(), FLT_EPSILON);
        repeat->startWithTarget(node);
        repeat->step(1.0f / 60);
        EXPECT_EQ(call->updates, 0) << "the first step shows 0";
        repeat->step(1.0f / 60);
        EXPECT_EQ(call->ones, c.ones);
        EXPECT_TRUE(repeat->isDone());
        repeat->stop();
    }
    // The reverse takes one off the stored count again.
    CCRepeat* reversed = dynamic_cast<CCRepeat*>(CCRepeat::create(CCShow::create(), 3)->reverse());
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getTimes(), 1u);
}

// A sequence ending in a call, repeated at 60 frames a second: the call runs
// exactly count times and the repeat ends, whichever way the frame times sum.
TEST_F(IntervalTest, RepeatedCallRunsExactlyCountTimes) {
    struct Case {
        float seconds;
        unsigned count;
    };
    // (zero times: neither the delay nor the call ever runs)
    const Case cases[] = {{0.1f, 3}, {0.9f, 5}, {0.1f, 10}, {1.0f, 10}, {0.05f, 7}, {1.0f / 3, 6}, {0.1f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s x " << c.count);
        CCNode* node = RunningNode();
        Counter* counter = new Counter();
        counter->autorelease();
        CCFiniteTimeAction* body = CCSequence::create(
            CCDelayTime::create(c.seconds), CCCallFuncN::create(counter, callfuncN_selector(Counter::Hit)), nullptr);
        node->runAction(CCRepeat::create(body, c.count));
        // A frame cap turns a repeat that never ends into a "never done" failure instead of a
        // hang; e.g. 0.1 s x 3 gives 18 + 5 = 23 frames.
        const int limit = static_cast<int>(c.seconds * c.count * 60) + 5;
        int frames = 0;
        while (node->numberOfRunningActions() > 0 && frames < limit) {
            manager->update(1.0f / 60);
            ++frames;
        }
        EXPECT_EQ(node->numberOfRunningActions(), 0u) << "never done";
        EXPECT_EQ(counter->hits, static_cast<int>(c.count));
    }
}

TEST_F(IntervalTest, RepeatForeverCarriesTheOvershootIntoTheNextPass) {
    CCNode* node = RunningNode();
    IntervalProbe* a = IntervalProbe::make("a", 1, &journal);
    CCRepeatForever* forever = CCRepeatForever::create(a);
    // The repeat-forever is never given a duration, so it reports 0.
    EXPECT_EQ(forever->getDuration(), 0) << "never initialised with a duration";
    forever->startWithTarget(node);
    forever->step(0);
    // After the uncounted first step, three steps of 0.3 leave the inner action at 0.9 s of its
    // first pass.
    for (int i = 0; i < 3; ++i) forever->step(0.3f);
    EXPECT_EQ(a->starts, 1);
    journal.clear();
    // 0.9 + 0.3 = 1.2 s: the pass ends with update 1, the action restarts with update 0, then
    // takes the 0.2 s overshoot as its fourth journal line.
    forever->step(0.3f);  // 1.2 s: the first pass ends in this frame
    EXPECT_EQ(a->starts, 2);
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[0], "update a 1");
    EXPECT_EQ(journal[1], "start a");
    EXPECT_EQ(journal[2], "update a 0");
    EXPECT_NEAR(a->getElapsed(), 0.2f, 1e-6);
    EXPECT_NEAR(a->last, 0.2f, 1e-6);
    EXPECT_FALSE(forever->isDone());
    // Stopping the repeat-forever leaves its inner action running.
    forever->stop();
    EXPECT_TRUE(a->running) << "the inner action is not stopped";

    CCRepeatForever* copy = static_cast<CCRepeatForever*>(forever->copy());
    EXPECT_EQ(copy->getDuration(), 0);
    // The copy holds a fresh inner action, not the same object.
    EXPECT_NE(copy->getInnerAction(), a);
    copy->release();
}

TEST_F(IntervalTest, ReverseTimeAndTargetedAction) {
    CCNode* node = RunningNode();
    CCNode* forced = RunningNode();
    IntervalProbe* a = IntervalProbe::make("a", 1, &journal);
    CCReverseTime* back = CCReverseTime::create(a);
    back->startWithTarget(node);
    for (float dt : {0.0f, 0.5f, 0.5f}) back->step(dt);
    // Reverse-time feeds the inner action 1 - t: steps 0, 0.5, 0.5 give 1, 0.5, 0.
    EXPECT_EQ(journal, (Lines{"start a", "update a 1", "update a 0.5", "update a 0"}));
    back->stop();
    EXPECT_FALSE(a->running);
    // Reversing a reverse-time yields a new copy of the inner action under the same name, not the
    // action itself.
    auto* copyBack = dynamic_cast<IntervalProbe*>(back->reverse());
    ASSERT_NE(copyBack, nullptr) << "the reverse is a copy of the action";
    EXPECT_NE(copyBack, a);
    EXPECT_EQ(copyBack->name(), "a");

    IntervalProbe* b = IntervalProbe::make("b", 1);
    CCTargetedAction* targeted = CCTargetedAction::create(forced, b);
    targeted->startWithTarget(node);
    // Starting the targeted action on node starts the inner action on the forced target instead.
    EXPECT_EQ(b->getTarget(), forced);
    targeted->step(0);
    targeted->step(1);
    EXPECT_EQ(b->last, 1);
    targeted->stop();
    EXPECT_FALSE(b->running);
    // The targeted action keeps node as its own target; only the inner action is stopped.
    EXPECT_EQ(targeted->getTarget(), node) << "only the inner action is stopped";
    auto* copy = static_cast<CCTargetedAction*>(targeted->copy());
    EXPECT_EQ(copy->getForcedTarget(), forced) << "the forced target is shared, not copied";
    copy->release();
    LogCapture log;
    // A targeted action does not reverse: it returns null and logs.
    EXPECT_EQ(targeted->reverse(), nullptr);
    EXPECT_TRUE(log.Contains("reverse not implemented"));
}

TEST_F(IntervalTest, ReverseTimeOfAMoveGoesBackAndATargetedMoveMovesItsNode) {
    // A move from A (0, 0) to B (100, 50), run backwards: from B to A.
    CCNode* node = RunningNode();
    node->setPosition(CCPoint(0, 0));
    node->runAction(CCReverseTime::create(CCMoveTo::create(0.5f, CCPoint(100, 50))));
    std::vector<float> xs;
    // One step per 0.1 s frame; the cap of 100 ends the loop if the action never finishes.
    for (int frame = 0; frame < 100 && node->numberOfRunningActions() > 0; ++frame) {
        manager->update(0.1f);
        xs.push_back(node->getPosition().x);
    }
    // The first frame's time is uncounted, so it shows the reversed start (100); five more 0.1 s
    // frames cover the 0.5 s in steps of 20.
    const std::vector<float> expected = {100, 80, 60, 40, 20, 0};
    ASSERT_EQ(xs.size(), expected.size());
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-4) << "frame " << i;
    EXPECT_FLOAT_EQ(node->getPosition().y, 0);

    CCNode* runner = RunningNode();
    CCNode* forced = RunningNode();
    forced->setPosition(CCPoint(5, 5));
    runner->runAction(CCTargetedAction::create(forced, CCMoveBy::create(0.2f, CCPoint(10, 0))));
    // Ten 0.05 s frames are more than the uncounted first plus four frames that cover 0.2 s, so
    // the move completes: 5 + 10 = 15.
    for (int frame = 0; frame < 10; ++frame) manager->update(0.05f);
    EXPECT_FLOAT_EQ(forced->getPosition().x, 15);
    EXPECT_FLOAT_EQ(runner->getPosition().x, 0) << "the runner itself does not move";
}

TEST_F(IntervalTest, BadArgumentsAreReportedAndMakeNothing) {
    IntervalProbe* a = IntervalProbe::make("a", 1);
    struct Case {
        const char* name;
        // Each maker returns what the factory built; captured a is reused across cases.
        std::function<CCObject*()> make;
        const char* report;
    };
    const Case cases[] = {
        {"sequence, first null", [&] { return CCSequence::createWithTwoActions(nullptr, a); }, "pActionOne != NULL"},
        {"sequence, second null", [&] { return CCSequence::createWithTwoActions(a, nullptr); }, "pActionTwo != NULL"},
        {"sequence list starting with null", [&] { return CCSequence::create(static_cast<CCFiniteTimeAction*>(nullptr), a, nullptr); },
         "starts with null"},
        {"sequence of an empty array", [&] { return CCSequence::create(CCArray::create()); }, "empty array"},
        {"sequence of no array", [&] { return CCSequence::create(static_cast<CCArray*>(nullptr)); }, "empty array"},
        {"sequence of an array of nodes", [&] { return CCSequence::create(CCArray::create(a, CCNode::create())); },
         "no finite-time action"},
        {"spawn, first null", [&] { return CCSpawn::createWithTwoActions(nullptr, a); }, "pAction1 != NULL"},
        {"spawn, second null", [&] { return CCSpawn::createWithTwoActions(a, nullptr); }, "pAction2 != NULL"},
        {"spawn of an empty array", [&] { return CCSpawn::create(CCArray::create()); }, "empty array"},
        {"repeat", [&] { return CCRepeat::create(nullptr, 2); }, "pAction != NULL"},
        {"repeat forever", [&] { return CCRepeatForever::create(nullptr); }, "pAction != NULL"},
        {"reverse time", [&] { return CCReverseTime::create(nullptr); }, "pAction != NULL"},
        {"targeted", [&] { return CCTargetedAction::create(CCNode::create(), nullptr); }, "pAction != NULL"},
        {"reverse of a sequence of an unreversible action",
         [&] { return CCSequence::createWithTwoActions(a, CCActionInterval::create(1))->reverse(); },
         "reverse not implemented"},
        {"reverse of a repeat of an unreversible action",
         [&] { return CCRepeat::create(CCActionInterval::create(1), 2)->reverse(); }, "reverse not implemented"},
        {"reverse time of an instant", [&] { return CCReverseTime::create(CCShow::create())->reverse(); },
         "is not timed"},
    };
    // A new capture per case, so each case's report is checked only against its own log.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_TRUE(log.Contains(c.report));
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
