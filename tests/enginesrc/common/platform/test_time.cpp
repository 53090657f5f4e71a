#include <gtest/gtest.h>

#include "enginesrc/common/platform/system.h"
#include "enginesrc/common/platform/systemex.h"
#include "enginesrc/common/platform/timer.h"

namespace {

TEST(GetDayID, PacksYearMonthAndDayCutToTheirFields) {
    struct Case {
        int year, month, day;
        unsigned int packed;
    };
    const Case cases[] = {
        {124, 2, 5, 124u | (2u << 16) | (5u << 24)},
        {0, 11, 31, (11u << 16) | (31u << 24)},
        {0x12345, 0x1FF, 0x1FE, 0x2345u | (0xFFu << 16) | (0xFEu << 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(c.packed, GetDayID(c.year, c.month, c.day));
    }
}

// Runs over at least one full second, so the microsecond part of the clock
// wraps at least once while the stopwatch is read.
TEST(CommonTimer, WallClockReadingsAgreeAcrossSecondBoundaries) {
    CommonTimer timer;
    const unsigned int piStart = PITime();
    unsigned int lastMs = 0;
    for (int step = 1; step <= 12; ++step) {
        PISleep(100);
        unsigned int ms = timer.getMilliseconds();
        unsigned int us = timer.getMicroseconds();
        unsigned int pi = PITime() - piStart;
        SCOPED_TRACE(testing::Message() << "step " << step << ": " << ms << " ms, " << us << " us");
        EXPECT_GE(ms, 100u * step) << "PISleep returned early or the stopwatch lags";
        EXPECT_LT(ms, 100u * step + 2000) << "a negative microsecond part was mishandled";
        EXPECT_GE(ms, lastMs);
        // Milliseconds are whole seconds plus the microsecond difference
        // divided towards zero, which can put them one ahead of us / 1000.
        EXPECT_GE(us / 1000 + 1, ms);
        EXPECT_LT(us / 1000, ms + 200);
        EXPECT_LT(pi > ms ? pi - ms : ms - pi, 200u) << "PITime and the stopwatch disagree";
        lastMs = ms;
    }
    timer.reset();
    EXPECT_LT(timer.getMilliseconds(), 50u);
}

TEST(CommonTimer, ProcessorTimeCountsWork) {
    // Busy until the processor clock shows 100 ms; on a loaded machine that
    // may take longer in wall time, never less.
    CommonTimer timer;
    volatile unsigned long sink = 0;
    while (timer.getMillisecondsCPU() < 100 && timer.getMilliseconds() < 20000) sink = sink + 1;
    unsigned int cpuMs = timer.getMillisecondsCPU();
    unsigned int cpuUs = timer.getMicrosecondsCPU();
    unsigned int wallMs = timer.getMilliseconds();
    ASSERT_GE(cpuMs, 100u) << "no processor time counted in " << wallMs << " ms";
    EXPECT_LT(cpuMs, 1000u);
    EXPECT_GE(wallMs + 20, cpuMs) << "one busy thread cannot use more than the wall time";
    EXPECT_GE(cpuUs / 1000, cpuMs);
    EXPECT_LT(cpuUs / 1000, cpuMs + 200);
}

}  // namespace
