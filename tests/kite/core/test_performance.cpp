// The performance module: the SC level from the display rate, stepped on a
// fake clock; named stopwatches and the particle counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "kite/stat/PerformanceModule.h"
#include "tests/support/fake_clock.h"

namespace kite {
namespace {

class SCLevelTest : public ::testing::Test {
protected:
    void SetUp() override { module = new PerformanceModule(); }
    void TearDown() override { module->release(); }

    // Ticks `rate` times a second for `seconds` (the module's timer reads the
    // fake clock); stops early when `until` says so.
    void Run(int rate, double seconds) {
        const int64_t step = 1000000 / rate;
        for (int64_t t = 0; t + step <= static_cast<int64_t>(seconds * 1e6); t += step) {
            clock.AdvanceMicros(step);
            module->ManualUpdate();
        }
    }
    // Seconds of ticking at `rate` until the level becomes `level`; -1 when
    // it does not within `limit` seconds.
    double SecondsUntilLevel(int rate, int level, double limit) {
        const int64_t step = 1000000 / rate;
        for (int64_t t = step; t <= static_cast<int64_t>(limit * 1e6); t += step) {
            clock.AdvanceMicros(step);
            module->ManualUpdate();
            if (module->GetClientSCLevel() == level) return t / 1e6;
        }
        return -1;
    }

    test::FakeClock clock{5000, 0};
    PerformanceModule* module = nullptr;
};

TEST_F(SCLevelTest, TheLevelFollowsTheRateOfTheLastTenSeconds) {
    struct Case {
        int rate;
        int level;
    };
    // The first evaluation comes once more than 10 s have passed since the
    // module was made, when the history holds only the new rate.
    // At the limits (31, 30, 21, 20) a second's rate must be its ticks, not
    // one more for the tick that closes the window.
    const Case cases[] = {{60, 0}, {40, 0}, {31, 0}, {30, 1}, {25, 1}, {21, 1}, {20, 2}, {15, 2}, {5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        TearDown();
        SetUp();
        Run(c.rate, 9.5);
        EXPECT_EQ(module->GetClientSCLevel(), 0) << "no evaluation in the first 10 s";
        Run(c.rate, 3);
        EXPECT_EQ(module->GetClientSCLevel(), c.level);
    }
}

TEST_F(SCLevelTest, WorseAtOnceBetterOnlyTwoMinutesAfterTheLastChange) {
    Run(15, 12);
    ASSERT_EQ(module->GetClientSCLevel(), 2);
    // Back to full rate: the history recovers within 10 s, the level waits
    // for two minutes since it changed (at about 11 s).
    Run(60, 118);
    EXPECT_EQ(module->GetClientSCLevel(), 2);
    Run(60, 4);
    EXPECT_EQ(module->GetClientSCLevel(), 0);
    // And a drop is taken as soon as an evaluation is due (10 s after the
    // change) and the history's average has fallen far enough.
    double took = SecondsUntilLevel(25, 1, 30);
    EXPECT_GT(took, 8.0);
    EXPECT_LT(took, 12.0);
}

TEST_F(SCLevelTest, TheLevelHoldsWhileIgnoredInTheBackgroundOrStopped) {
    struct Case {
        const char* name;
        std::function<void(PerformanceModule*)> hold, release;
        double heldFor;  // seconds of 15 ticks a second during which level 0 holds
    };
    const Case cases[] = {
        {"ignored for 15 s", [](PerformanceModule* m) { m->IgnoreSCLevelFTS(); }, nullptr, 14.5},
        {"in background", [](PerformanceModule* m) { m->NotifyIsInBackGround(true); },
         [](PerformanceModule* m) { m->NotifyIsInBackGround(false); }, 40},
        {"stopped", [](PerformanceModule* m) { m->StopSCLevel(); }, [](PerformanceModule* m) { m->ResumeSCLevel(); },
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Run(60, 20);
        c.hold(module);
        Run(15, c.heldFor);
        EXPECT_EQ(module->GetClientSCLevel(), 0);
        if (c.release) c.release(module);
        double took = SecondsUntilLevel(15, 2, 20);
        EXPECT_GE(took, 0.0) << "the level moves again";
        if (c.name == std::string("stopped")) {
            // ResumeSCLevel refilled the history with 60s: nine bad seconds
            // are needed before the average drops to 20.
            EXPECT_GT(took, 8.0);
        }
    }
}

// The module's microsecond timer wraps every 2^32 µs (71.6 minutes); a
// deadline must be compared by difference, and one that has passed must not
// come back when the difference's sign flips half a cycle later.
TEST_F(SCLevelTest, IgnoreDeadlinesAcrossTheTimerWrap) {
    const double kWrapSeconds = 4294.967296;
    struct Case {
        const char* name;
        double badFrom;    // seconds after creation when the rate drops to 15
        double ignoreAt;   // seconds after creation; < 0: never
        double heldUntil;  // no change before this (seconds after creation)
    };
    const Case cases[] = {
        // Back from the background just before the wrap: the deadline wraps
        // past 2^32 and must still hold the level for 15 s.
        {"ignored just below the wrap", kWrapSeconds - 20, kWrapSeconds - 5, kWrapSeconds + 10},
        // A deadline of the last cycle must not freeze the next one.
        {"ignored in the previous cycle", kWrapSeconds + 20, 100, 0},
        // The creation time must not read as a deadline half a cycle later.
        {"never ignored, past half a cycle", 2400, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        double now = 0;
        auto runTo = [&](int rate, double until) {
            Run(rate, until - now);
            now = until;
        };
        if (c.ignoreAt >= 0 && c.ignoreAt < c.badFrom) {
            runTo(60, c.ignoreAt);
            module->IgnoreSCLevelFTS();
        }
        runTo(60, c.badFrom);
        if (c.ignoreAt > c.badFrom) {
            // The bad seconds pass in the background; coming back ignores.
            module->NotifyIsInBackGround(true);
            runTo(15, c.ignoreAt);
            module->NotifyIsInBackGround(false);
            module->IgnoreSCLevelFTS();
        }
        double took = SecondsUntilLevel(15, 2, 60);
        EXPECT_GE(took, 0.0) << "the level never moved";
        if (took < 0) continue;
        EXPECT_GE(now + took, c.heldUntil);
        // At most 10 s to the next evaluation after the last confirmation of
        // the level, plus ten bad seconds in the history.
        EXPECT_LT(now + took, std::max(c.heldUntil, now) + 22.0);
    }
}

TEST(PerformanceModuleTest, SimpleTimers) {
    test::FakeClock clock(100, 0);
    PerformanceModule* module = new PerformanceModule();
    EXPECT_EQ(module->StopSimpleTimer("never"), 4294967295u);
    module->StartSimpleTimer("fill");
    clock.AdvanceMicros(1500);
    EXPECT_EQ(module->StopSimpleTimer("fill"), 1500u);
    EXPECT_EQ(module->StopSimpleTimer("fill"), 4294967295u) << "stopping removes the name";
    module->StartSimpleTimer("fill");
    clock.AdvanceMicros(20);
    EXPECT_EQ(module->StopSimpleTimer("fill"), 20u) << "a name can be timed again";
    EXPECT_TRUE(module->GetTimeMarkInfo().empty());
    module->release();
}

TEST(PerformanceModuleTest, ParticleCounters) {
    test::FakeClock clock;
    PerformanceModule* module = new PerformanceModule();
    module->IncreasePSTechCount(3);
    module->IncreasePSTechCount(4);
    module->IncreasePSNodeCount(100);
    EXPECT_EQ(module->GetPSTechCount(), 7u);
    EXPECT_EQ(module->GetPSNodeCount(), 100u);
    EXPECT_EQ(module->GetPSTexCount(), 0u);
    module->ClearParticleSystemCounter();
    EXPECT_EQ(module->GetPSTechCount(), 0u);
    EXPECT_EQ(module->GetPSNodeCount(), 0u);
    module->release();
}

TEST(PerformanceModuleTest, PrintLevelCountsTrailingZeros) {
    struct Case {
        int n, level;
    };
    const Case cases[] = {{7, 3}, {10, 2}, {120, 2}, {100, 1}, {1000, 0}, {-30, 2}, {0, 3}};
    for (const Case& c : cases) EXPECT_EQ(GetPrintLevel(c.n), c.level) << c.n;
}

}  // namespace
}  // namespace kite
