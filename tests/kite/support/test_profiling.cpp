/*
 * Timing tests drive the shared CCProfiler singleton against a fake clock.
 * CCProfilingBeginTimingBlock creates a named timer on first use and counts a call;
 * CCProfilingEndTimingBlock adds the elapsed time, in milliseconds with fractions, to the total,
 * minimum, maximum and a running average, and timerWithName looks timers up by name. End and reset
 * on an unknown name only log an assertion message. Because timers outlive a single test, each
 * test begins and ends by releasing them all.
 */
#include <gtest/gtest.h>

#include <string>

#include "kite/support/CCProfiling.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

class ProfilingTest : public testing::Test {
protected:
    void SetUp() override { CCProfiler::sharedProfiler()->releaseAllTimers(); }
    void TearDown() override { CCProfiler::sharedProfiler()->releaseAllTimers(); }

    // One block of `micros` on the stepped clock.
    void Run(const char* name, int64_t micros) {
        CCProfilingBeginTimingBlock(name);
        clock.AdvanceMicros(micros);
        CCProfilingEndTimingBlock(name);
    }
    CCProfilingTimer* Timer(const char* name) { return CCProfiler::sharedProfiler()->timerWithName(name); }

    test::FakeClock clock{1000, 999000};  // a second boundary falls inside the first run
};

TEST_F(ProfilingTest, FiguresOfTwoRuns) {
    Run("draw", 4000);
    Run("draw", 8000);
    CCProfilingTimer* t = Timer("draw");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getNumberOfCalls(), 2u);
    EXPECT_DOUBLE_EQ(t->getTotalTime(), 12.0);
    EXPECT_DOUBLE_EQ(t->getMinTime(), 4.0);
    EXPECT_DOUBLE_EQ(t->getMaxTime(), 8.0);
    // (0 + 4) / 2 = 2, then (2 + 8) / 2 = 5: recent runs weigh more.
    EXPECT_DOUBLE_EQ(t->getAverageTime(), 5.0);
    EXPECT_STREQ(t->description(), "draw: avg time, 5.000000ms");

    // Sub-millisecond parts count as fractions.
    Run("fine", 1500);
    EXPECT_DOUBLE_EQ(Timer("fine")->getTotalTime(), 1.5);
}

TEST_F(ProfilingTest, BeginWithoutEndAndReset) {
    CCProfilingBeginTimingBlock("load");
    CCProfilingTimer* t = Timer("load");
    ASSERT_NE(t, nullptr);
    // Never ended: nothing measured yet.
    EXPECT_EQ(t->getNumberOfCalls(), 1u);
    // Before any end the minimum holds 10000 ms and the maximum 0, so the first finished run
    // replaces both; reset puts the 10000 back.
    EXPECT_DOUBLE_EQ(t->getMinTime(), 10000.0);
    EXPECT_DOUBLE_EQ(t->getMaxTime(), 0.0);

    // A second begin restarts the block and counts again.
    clock.AdvanceMillis(50);
    CCProfilingBeginTimingBlock("load");
    clock.AdvanceMillis(3);
    CCProfilingEndTimingBlock("load");
    // Both begins count as calls, but only the 3 ms since the second begin reach the total; the 50
    // ms after the first begin are dropped.
    EXPECT_EQ(t->getNumberOfCalls(), 2u);
    EXPECT_DOUBLE_EQ(t->getTotalTime(), 3.0);

    CCProfilingResetTimingBlock("load");
    EXPECT_EQ(t->getNumberOfCalls(), 0u);
    EXPECT_DOUBLE_EQ(t->getTotalTime(), 0.0);
    EXPECT_DOUBLE_EQ(t->getAverageTime(), 0.0);
    EXPECT_DOUBLE_EQ(t->getMinTime(), 10000.0);
    // Reset keeps the start time of the last begin: 1000 s + 999000 us + 50 ms is 1001.049 s,
    // hence tv_sec 1001.
    EXPECT_EQ(t->getStartTime().tv_sec, 1001);
}

TEST_F(ProfilingTest, UnknownNamesAreReportedAndCreateNothing) {
    test::LogCapture cap;
    CCProfilingEndTimingBlock("ghost");
    // The end and reset messages differ by one space before "not found", so each check matches its
    // own text.
    EXPECT_TRUE(cap.Contains("assertion failed:(timer) CCProfilingTimer  not found"));
    EXPECT_EQ(Timer("ghost"), nullptr);

    cap.Clear();
    CCProfilingResetTimingBlock("ghost");
    EXPECT_TRUE(cap.Contains("assertion failed:(timer) CCProfilingTimer not found"));
    EXPECT_EQ(Timer("ghost"), nullptr);

    Run("kept", 1000);
    CCProfiler::sharedProfiler()->releaseTimer("ghost");
    EXPECT_NE(Timer("kept"), nullptr);
    CCProfiler::sharedProfiler()->releaseTimer("kept");
    EXPECT_EQ(Timer("kept"), nullptr);
}

TEST_F(ProfilingTest, AddingANameAgainStartsAFreshTimer) {
    Run("frame", 2000);
    // Adding an existing name replaces the entry: the lookup now returns the new timer, with no
    // calls and a retain count of 1.
    CCProfilingTimer* fresh = CCProfiler::sharedProfiler()->createAndAddTimerWithName("frame");
    EXPECT_EQ(Timer("frame"), fresh);
    EXPECT_EQ(fresh->getNumberOfCalls(), 0u);
    EXPECT_EQ(fresh->retainCount(), 1u);

    // Long names are cut to the shared 256-byte buffer.
    const std::string name(300, 'n');
    CCProfiler::sharedProfiler()->createAndAddTimerWithName(name.c_str());
    // The name comes back cut to 255 characters, the 256-byte buffer less its terminator.
    EXPECT_EQ(std::string(Timer(name.c_str())->description()), std::string(255, 'n'));
    CCProfiler::sharedProfiler()->displayTimers();
}

}  // namespace
}  // namespace kite
