#include <gtest/gtest.h>

#include <chrono>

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

// The clock the stopwatch and PITime read (gettimeofday), read around them.
using Wall = std::chrono::system_clock;

long long UsBetween(Wall::time_point from, Wall::time_point to) {
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

// Runs over at least one full second, so the microsecond part of the clock
// wraps at least once while the stopwatch is read. Each reading is held to
// what the wall clock, read just before and just after the stopwatch started
// and was read, says can have passed: however late a loaded machine runs a
// step, a right reading lies in that interval, and a mishandled negative
// microsecond part puts it a second (or a wrap) outside.
TEST(CommonTimer, WallClockReadingsAgreeAcrossSecondBoundaries) {
    const Wall::time_point beforeStart = Wall::now();
    CommonTimer timer;
    const unsigned int piStart = PITime();
    const Wall::time_point afterStart = Wall::now();
    long long lastMs = 0;
    for (int step = 1; step <= 12; ++step) {
        PISleep(100);
        const Wall::time_point beforeRead = Wall::now();
        const long long ms = timer.getMilliseconds();
        const long long us = timer.getMicroseconds();
        const long long pi = PITime() - piStart;
        const Wall::time_point afterRead = Wall::now();
        // The least and the most that can have passed between the start and
        // the reads, in microseconds (gettimeofday's grain is one).
        const long long least = UsBetween(afterStart, beforeRead) - 1;
        const long long most = UsBetween(beforeStart, afterRead) + 1;
        SCOPED_TRACE(testing::Message() << "step " << step << ": " << ms << " ms, " << us << " us, " << least
                                        << ".." << most << " us passed");
        EXPECT_GE(ms, 100LL * step) << "PISleep returned early or the stopwatch lags";
        EXPECT_GE(ms, lastMs);
        // Milliseconds are whole seconds plus the microsecond difference
        // divided towards zero, which can put them one ahead of the passed
        // time's; PITime cuts both of its readings to milliseconds.
        EXPECT_GE(ms + 1, least / 1000) << "a negative microsecond part was mishandled";
        EXPECT_LE(ms, most / 1000 + 1) << "a negative microsecond part was mishandled";
        EXPECT_GE(us / 1000 + 1, ms);
        EXPECT_GE(us, least);
        EXPECT_LE(us, most);
        EXPECT_GE(pi + 1, least / 1000) << "PITime and the stopwatch disagree";
        EXPECT_LE(pi, most / 1000 + 1) << "PITime and the stopwatch disagree";
        lastMs = ms;
    }
    const Wall::time_point beforeReset = Wall::now();
    timer.reset();
    const long long sinceReset = timer.getMilliseconds();
    EXPECT_LE(sinceReset, UsBetween(beforeReset, Wall::now()) / 1000 + 1);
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
