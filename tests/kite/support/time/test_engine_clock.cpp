// The engine's time sources, read through a stepped fake clock.
#include <gtest/gtest.h>

#include "kite/support/CCTime.h"
#include "tests/support/fake_clock.h"

namespace kite {
namespace {

using test::FakeClock;

// One case holds the fake clock's reading when the Timer is built, the later reading, and the
// expected whole milliseconds and microseconds.
struct StopwatchCase {
    const char* name;
    cc_timeval start;
    cc_timeval now;
    uint32_t millis;
    uint32_t micros;
};

// The two parts are subtracted separately, each truncated on its own; results
// are unsigned 32-bit, so a clock that went back or a long run wraps.
const StopwatchCase kStopwatchCases[] = {
    {"whole second, then most of one", {10, 0}, {11, 999999}, 1999, 1999999},
    {"microseconds borrow from the seconds", {10, 999999}, {12, 0}, 1001, 1000001},
    {"sub-millisecond step reads 0 ms", {5, 100}, {5, 900}, 0, 800},
    {"clock went back one second", {10, 0}, {9, 0}, 4294966296u, 4293967296u},
    {"microseconds wrap after 2^32", {0, 0}, {4295, 0}, 4295000, 32704},
};

// Worked case: from 10.999999 to 12.0, the seconds differ by 2 and the microseconds by -999999, so
// milliseconds are 2000 − 999 = 1001. For the wrap case, 4295 s is 4295000000 µs, minus 2^32 gives
// 32704.
TEST(EngineClock, StopwatchReadsBothPartsSeparately) {
    for (const StopwatchCase& c : kStopwatchCases) {
        SCOPED_TRACE(c.name);
        FakeClock clock(c.start.tv_sec, c.start.tv_usec);
        Timer timer;
        clock.Set(c.now.tv_sec, c.now.tv_usec);
        EXPECT_EQ(timer.getMilliseconds(), c.millis);
        EXPECT_EQ(timer.getMicroseconds(), c.micros);
    }
}

// The Timer records wall time and process time when it is built. Moving from 5000 to 9000 process
// ticks reads as 4 ms, so one tick is one microsecond. reset takes fresh start readings for both
// clocks.
TEST(EngineClock, ResetRestartsBothClocks) {
    FakeClock clock(100, 0);
    clock.SetProcessTime(5000);
    Timer timer;
    clock.AdvanceMillis(250);
    clock.SetProcessTime(9000);
    EXPECT_EQ(timer.getMilliseconds(), 250u);
    EXPECT_EQ(timer.getMillisecondsCPU(), 4u);
    timer.reset();
    EXPECT_EQ(timer.getMilliseconds(), 0u);
    EXPECT_EQ(timer.getMicrosecondsCPU(), 0u);
}

TEST(EngineClock, ProcessTimeGoesThroughSinglePrecision) {
    struct Case {
        uint32_t ticks;
        uint32_t millis;
        uint32_t micros;
    };
    // 2^24 + 1 is the first tick count a float cannot hold.
    const Case cases[] = {{1500, 1, 1500}, {999, 0, 999}, {16777217, 16777, 16777216}};
    // 16777217 ticks become 16777216 when stored as a float, so the microseconds lose one and the
    // milliseconds read 16777.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        FakeClock clock;
        Timer timer;
        clock.SetProcessTime(c.ticks);
        EXPECT_EQ(timer.getMillisecondsCPU(), c.millis);
        EXPECT_EQ(timer.getMicrosecondsCPU(), c.micros);
    }
}

// Update copies the clock into the frame value and records the step since the previous update.
// GetNow reads only that copy, while GetImm reads the clock itself: 16 after the update, then 21
// once 5 more ms pass. Times count from the holder's creation, so an update at 1216 gives an
// elapsed time of 1200.
TEST(EngineClock, FrameClockHoldsItsValueBetweenUpdates) {
    FakeClock clock(50, 0);
    TimerHolder holder;
    EXPECT_EQ(holder.GetNowTimeI(), 0u);
    EXPECT_EQ(holder.GetNowTime(), 0.0);
    EXPECT_EQ(holder.GetLastElapseTimeI(), 0u);

    clock.AdvanceMillis(16);
    holder.Update();
    clock.AdvanceMillis(5);
    EXPECT_EQ(holder.GetNowTimeI(), 16u);
    EXPECT_EQ(holder.GetNowTimeI(), 16u);
    EXPECT_EQ(holder.GetImmTimeI(), 21u);
    EXPECT_DOUBLE_EQ(holder.GetImmTimeF(), 0.021);
    EXPECT_EQ(holder.GetNowTimeI(), 16u) << "an immediate read must not move the frame value";

    clock.AdvanceMillis(1195);
    holder.Update();
    EXPECT_EQ(holder.GetNowTimeI(), 1216u);
    EXPECT_DOUBLE_EQ(holder.GetNowTime(), 1.216);
    EXPECT_EQ(holder.GetLastElapseTimeI(), 1200u);
    EXPECT_DOUBLE_EQ(holder.GetLastElapseTime(), 1.2);
}

// timersubKite gives the milliseconds from its first argument to its second: 1.5 s to 2.000250 s
// is 500.25. Either pointer being null gives 0.
TEST(EngineClock, TimeOfDayAndDifferences) {
    FakeClock clock(1234, 567);
    EXPECT_EQ(CCTime::gettimeofdayKite(nullptr, nullptr), 0);
    cc_timeval tv{0, 0};
    EXPECT_EQ(CCTime::gettimeofdayKite(&tv, nullptr), 0);
    EXPECT_EQ(tv.tv_sec, 1234);
    EXPECT_EQ(tv.tv_usec, 567);
    EXPECT_EQ(CCTime::curTimeSecond(), 1234);

    cc_timeval a{1, 500000}, b{2, 250};
    EXPECT_DOUBLE_EQ(CCTime::timersubKite(&a, &b), 500.25);
    EXPECT_DOUBLE_EQ(CCTime::timersubKite(&b, &a), -500.25);
    EXPECT_EQ(CCTime::timersubKite(nullptr, &b), 0.0);
    EXPECT_EQ(CCTime::timersubKite(&a, nullptr), 0.0);
}

// Once the FakeClock is destroyed, the real clock is read again, and any current time is well past
// 10^9 seconds.
TEST(EngineClock, SystemClockIsBackWhenTheFakeIsGone) {
    { FakeClock clock(7, 0); }
    cc_timeval tv{0, 0};
    CCTime::gettimeofdayKite(&tv, nullptr);
    EXPECT_GT(tv.tv_sec, 1000000000);
}

}  // namespace
}  // namespace kite
