// Timer quests: the due-time examples as one table (order of quests due
// together, period, count and forever quests, catching up after a long
// gap, cancellation from a callback), how a handler's result ends a quest,
// callbacks that add quests, stop or delete the scheduler from inside its
// own Update, and refused input (times that are not numbers, handler 0).
// Real Lua functions run; they append "tag:" to a Lua list, and every
// finished quest must have given its function reference back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/Classes/game_state_fixture.h"

namespace {

// A NaN fails every comparison, so a range check alone would not stop it; the refusal cases below
// feed it as each kind of time.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each test starts with a scheduler of its own, and baseRefs is the count of function references
// before any quest is added, which every finished quest must bring the count back to.
class TimerQuest : public kite::test::GameStateFixture {
protected:
    void SetUp() override {
        GameStateFixture::SetUp();
        quests = new ::kite::TimerQuest();
        // Taken after the scheduler is built, so whatever its construction holds is part of the
        // base.
        baseRefs = FunctionRefs();
    }
    // Runs Update at each time; the calls of each step, joined by " | ".
    std::string Steps(const std::vector<double>& times) {
        std::string out;
        // The separator goes before every entry but the first, so an update with no calls still
        // takes a slot: {1.9, 2, 4, 10} on a quest due at 2 gives " | p: |  | ".
        for (size_t i = 0; i < times.size(); ++i) {
            const double t = times[i];
            if (i) out += " | ";
            quests->Update(t, 0);
            out += Calls();
        }
        return out;
    }
    int baseRefs = 0;
};

TEST_F(TimerQuest, DueTimesAndEnds) {
    struct Case {
        const char* label;
        std::function<void()> add;
        std::vector<double> times;
        const char* steps;
        int pendingAfter;
    };
    const Case cases[] = {
        {"due together: in the order added",
         [&] {
             quests->AddDelayQuest(Fn("rec('a')"), 1);
             quests->AddDelayQuest(Fn("rec('b')"), 1);
             // Added last but due at 0.5, it runs at 0.9, ahead of a and b, which are due together
             // at 1 and run in the order they were added.
             quests->AddDelayQuest(Fn("rec('early')"), 0.5);
         },
         {0.9, 1}, "early: | a: b:", 0},
        {"put back in order, behind a quest added meanwhile for the same time",
         [&] {
             quests->AddPeriodQuest(Fn("rec('a')"), 1, -1);
             // b's first run at 1 sets n and adds a delay due at 2; at 2 that new quest runs
             // before b, which was put back for 2 after its run at 1; the two forever quests
             // remain pending.
             quests->AddPeriodQuest(
                 Fn("function() rec('b')() if not n then n = 1 SM.delay(rec('n'), 1) end end"), 1, -1);
         },
         {1, 2, 3}, "a: b: | a: n: b: | a: b:", 2},
        {"a period quest of duration 0 runs once, at now + p",
         [&] { quests->AddPeriodQuest(Fn("rec('p')"), 2, 0); }, {1.9, 2, 4, 10}, " | p: |  | ", 0},
        {"a period quest runs while due by now + t",
         [&] { quests->AddPeriodQuest(Fn("rec('p')"), 1, 2.5); }, {1, 2, 3}, "p: | p: | ", 0},
        {"count 3, period 1: at 1, 2 and 3",
         [&] { quests->AddRunTimesQuest(Fn("rec('c')"), 1, 3); }, {1, 2, 3, 4, 5}, "c: | c: | c: |  | ", 0},
        {"count 0 runs once", [&] { quests->AddRunTimesQuest(Fn("rec('c')"), 1, 0); }, {1, 2, 3},
         "c: |  | ", 0},
        // Finishing by the end time alone, it never would: next stays at 0.
        {"count 3, period 0: three calls in three updates",
         [&] { quests->AddRunTimesQuest(Fn("rec('c')"), 0, 3); }, {0, 0, 0, 0, 1}, "c: | c: | c: |  | ", 0},
        {"a forever quest ends on a true result",
         [&] {
             // n counts the calls, and the second call returns true, so the quest ends after the
             // update at 2.
             quests->AddPeriodQuest(
                 Fn("function() rec('f')() n = (n or 0) + 1 return n == 2 end"), 1, -1);
         },
         {1, 2, 3, 4}, "f: | f: |  | ", 0},
        {"far ahead: each due quest once, then one period per update",
         [&] {
             // At 10, r and d are each called once rather than once per missed period; r then
             // moves one period per update, and only r stays pending.
             quests->AddRunTimesQuest(Fn("rec('r')"), 1, -1);
             quests->AddDelayQuest(Fn("rec('d')"), 2);
         },
         {10, 10, 10}, "r: d: | r: | r:", 1},
        {"cancelled by an earlier callback of the same update",
         [&] {
             quests->AddDelayQuest(Fn("function() rec('first')() SM.cancel(second) end"), 1);
             // The second quest's id goes into the Lua global `second`, so the first callback can
             // cancel it while it is still due in the same update.
             Run("second = " + std::to_string(quests->AddDelayQuest(Fn("rec('second')"), 1)));
         },
         {1, 2}, "first: | ", 0},
        {"cancelling an unknown id does nothing",
         [&] {
             quests->AddDelayQuest(Fn("rec('d')"), 1);
             quests->CancelQuest(999);
             // Ids start at 1, so 0 is never issued, and no quest ever got 999.
             quests->CancelQuest(0);
         },
         {1}, "d:", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh scheduler and a cleared n for each case, because the callbacks above keep their
        // count in the global n.
        delete quests;
        quests = new ::kite::TimerQuest();
        Run("n = nil");
        c.add();
        EXPECT_EQ(Steps(c.times), c.steps);
        EXPECT_EQ(quests->GetPendingCount(), static_cast<size_t>(c.pendingAfter));
        // Only checked when nothing is pending, since a pending quest still holds its reference.
        if (c.pendingAfter == 0) {
            EXPECT_EQ(FunctionRefs(), baseRefs) << "finished quests let go";
        }
        // The message is only built when the check fails, so front() is never read on an empty
        // list.
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(TimerQuest, AResultOtherThanZeroEndsTheQuest) {
    struct Case {
        const char* result;
        bool ends;
    };
    const Case cases[] = {
        {"nil", false}, {"false", false}, {"0", false},  {"0.5", false}, {"'1'", true},
        {"true", true}, {"1", true},      {"-3", true},  {"2.7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        const unsigned int id =
            quests->AddPeriodQuest(Fn(std::string("function() return ") + c.result + " end"), 1, -1);
        // Due one period after the current time, whatever time earlier cases left behind.
        quests->Update(quests->GetNow() + 1, 0);
        EXPECT_EQ(quests->IsQuestLive(id), !c.ends);
        // Cancel and update again, so the next case starts with no pending quest.
        quests->CancelQuest(id);
        quests->Update(quests->GetNow() + 1, 0);
    }
    // An error counts as 0, after the engine's report.
    const unsigned int id = quests->AddDelayQuest(Fn("function() error('quest failed') end"), 1);
    // A count of -1 never runs out, so after its error this quest is still live.
    const unsigned int forever = quests->AddRunTimesQuest(Fn("function() error('again') end"), 1, -1);
    quests->Update(quests->GetNow() + 1, 0);
    EXPECT_FALSE(quests->IsQuestLive(id)) << "a delay quest ends after its one call anyway";
    EXPECT_TRUE(quests->IsQuestLive(forever));
    EXPECT_EQ(Errors("quest failed").size(), 1u);
    EXPECT_EQ(Errors("again").size(), 1u);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(TimerQuest, IdsAndStop) {
    const unsigned int first = quests->AddDelayQuest(Fn("rec('a')"), 1);
    const unsigned int second = quests->AddPeriodQuest(Fn("rec('b')"), 1, -1);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    // Stop drops the pending quests and their references but keeps the id counter, so the next id
    // is 3.
    quests->Stop();
    EXPECT_EQ(quests->GetPendingCount(), 0u);
    EXPECT_EQ(FunctionRefs(), baseRefs);
    EXPECT_EQ(quests->GetLastId(), 2u);
    EXPECT_TRUE(quests->IsQuestLive(second)) << "the live ids stay";
    EXPECT_EQ(quests->AddDelayQuest(Fn("rec('c')"), 1), 3u);
    // Only c runs: a and b went with Stop.
    EXPECT_EQ(Steps({5}), "c:");
}

// Quests added from a callback wait for the next update even when due; Stop
// and deletion from a callback also drop the quests still waiting for their
// turn in that update.
TEST_F(TimerQuest, CallbacksThatAddStopOrDelete) {
    struct Case {
        const char* label;
        const char* body;  // run by the second of three quests due at 1
        const char* steps;
        bool deleted;
    };
    // All three quests are due at 1. A quest added from q2 runs only at the next update, an inner
    // SM.update does not run q3 a second time, and both stop and delete drop q3.
    const Case cases[] = {
        {"adds a quest due at once", "SM.delay(rec('new'), 0)", "q1: q2: q3: | new:", false},
        {"updates again from inside", "SM.update(1)", "q1: q2: q3: | ", false},
        {"stops", "SM.stop()", "q1: q2: | ", false},
        {"deletes the scheduler", "SM.deleteQuests()", "q1: q2:", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        delete quests;
        quests = new ::kite::TimerQuest();
        quests->AddDelayQuest(Fn("rec('q1')"), 1);
        quests->AddDelayQuest(Fn(std::string("function() rec('q2')() ") + c.body + " end"), 1);
        quests->AddDelayQuest(Fn("rec('q3')"), 1);
        if (c.deleted) {
            // With the scheduler deleted from inside, the fixture's pointer is expected to be
            // null, so Steps cannot be used and only this one update runs.
            quests->Update(1, 0);
            EXPECT_EQ(Calls(), c.steps);
            EXPECT_EQ(quests, nullptr);
        } else {
            EXPECT_EQ(Steps({1, 2}), c.steps);
            EXPECT_EQ(quests->GetPendingCount(), 0u);
        }
        EXPECT_EQ(FunctionRefs(), baseRefs);
        EXPECT_TRUE(Errors().empty()) << Errors().front();
    }
}

TEST_F(TimerQuest, InputThatIsNotANumberIsRefused) {
    struct Case {
        const char* label;
        std::function<unsigned int(int handler)> add;
        const char* report;
    };
    const Case cases[] = {
        {"delay", [&](int h) { return quests->AddDelayQuest(h, kNaN); },
         "TimerQuest::AddDelayQuest: a time that is not a number; no quest added"},
        {"period", [&](int h) { return quests->AddPeriodQuest(h, kNaN, 5); },
         "TimerQuest::AddPeriodQuest: a time that is not a number"},
        {"duration", [&](int h) { return quests->AddPeriodQuest(h, 1, kNaN); },
         "TimerQuest::AddPeriodQuest: a duration that is not a number"},
        {"count period", [&](int h) { return quests->AddRunTimesQuest(h, kNaN, 2); },
         "TimerQuest::AddRunTimesQuest: a time that is not a number"},
        {"infinite period after an infinite time",
         [&](int h) { return quests->AddPeriodQuest(h, -INFINITY, 5); },
         "TimerQuest::AddPeriodQuest: a time that is not a number"},
        {"handler 0",
         [&](int h) {
             // The handler given to this case is removed here, so handler 0 is the only one passed
             // in.
             engine->removeScriptHandler(h);
             return quests->AddDelayQuest(0, 1);
         },
         "TimerQuest::AddDelayQuest: handler id 0; no quest added"},
    };
    // Moves the current time to infinity before any case runs.
    quests->Update(INFINITY, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.Clear();
        // A refused add returns 0.
        EXPECT_EQ(c.add(Fn("rec('never')")), 0u);
        EXPECT_EQ(Errors(c.report).size(), 1u);
        EXPECT_EQ(FunctionRefs(), baseRefs) << "the handler handed over is let go";
    }
    EXPECT_EQ(quests->GetPendingCount(), 0u);
    // Refused adds use up no id.
    EXPECT_EQ(quests->GetLastId(), 0u);

    // Update(0) brings the time back to 0 after the infinite one, and the NaN update after it must
    // leave the time at 0.
    quests->Update(0, 0);
    quests->AddDelayQuest(Fn("rec('due')"), 1);
    log.Clear();
    quests->Update(kNaN, 0);
    EXPECT_EQ(Errors("TimerQuest::Update: the time is not a number").size(), 1u);
    EXPECT_EQ(quests->GetNow(), 0);
    EXPECT_EQ(Calls(), "");
    // The quest due at 1 is still pending after the refused update and runs at 1.
    EXPECT_EQ(Steps({1}), "due:");
}

}  // namespace
