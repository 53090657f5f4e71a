#include "enginesrc/common/platform/thread/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "enginesrc/common/platform/system.h"
#include "enginesrc/common/platform/thread/event_deadline.h"
#include "enginesrc/common/platform/thread/thread.h"
#include "tests/support/time_bounds.h"

namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST(EventDeadline, CarriesWholeSecondsOutOfTheNanoseconds) {
    struct Case {
        long startSec, startNsec;
        unsigned long ms;
        long sec, nsec;
    };
    const Case cases[] = {
        {10, 700000000, 500, 11, 200000000},  // 0.7 s into a second + 500 ms
        {10, 500000000, 500, 11, 0},          // lands exactly on the second
        {10, 999999999, 1, 11, 999999},
        {10, 0, 1000, 11, 0},
        {10, 250000000, 2750, 13, 0},
        {10, 123, 0, 10, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startSec << "s " << c.startNsec << "ns + " << c.ms << "ms");
        timespec now{};
        now.tv_sec = c.startSec;
        now.tv_nsec = c.startNsec;
        timespec d = EventDeadline(now, c.ms);
        EXPECT_EQ(c.sec, static_cast<long>(d.tv_sec));
        EXPECT_EQ(c.nsec, d.tv_nsec);
    }
}

// Never before the limit; the bound after it is a hang guard (a deadline on
// the wrong clock or in the wrong unit): how the deadline is carried is the
// table above's to check.
TEST(Event, TimedWaitWithoutSignalRunsOutAfterItsLimit) {
    const unsigned long limits[] = {0, 30, 1000};
    Event e;
    for (unsigned long limit : limits) {
        SCOPED_TRACE(limit);
        auto start = Clock::now();
        EXPECT_EQ(1, e.Wait(limit));
        EXPECT_TRUE(kite::test::RanOutAtItsLimit(ElapsedMs(start), limit));
    }
}

TEST(Event, SignalGivenBeforeTheWaitIsLost) {
    Event e;
    EXPECT_TRUE(e.Signal());
    auto start = Clock::now();
    EXPECT_EQ(1, e.Wait(100));
    EXPECT_GE(ElapsedMs(start), 100);
}

struct Waiter {
    Event event;
    std::atomic<int> result{-2};
};

void* WaitLong(void* arg) {
    auto* w = static_cast<Waiter*>(arg);
    w->result.store(w->event.Wait(10000));
    return nullptr;
}

void* WaitForever(void* arg) {
    auto* w = static_cast<Waiter*>(arg);
    w->result.store(w->event.Wait() ? 0 : -1);
    return nullptr;
}

// A signal reaches only a thread already waiting, so keep signalling until the
// waiter reports; each miss is the documented loss, not a fault.
void SignalUntilWoken(Waiter& w) {
    while (w.result.load() == -2) {
        w.event.Signal();
        PISleep(5);
    }
}

// A timed waiter reports 0 only when woken: one left to its limit reports 1.
TEST(Event, SignalWakesAWaitingThreadBeforeItsLimit) {
    void* (*waits[])(void*) = {&WaitLong, &WaitForever};
    for (auto wait : waits) {
        Waiter w;
        Thread t;
        ASSERT_TRUE(t.Run(wait, &w, 102400));
        SignalUntilWoken(w);
        ASSERT_TRUE(t.Join());
        EXPECT_EQ(0, w.result.load());
    }
}

}  // namespace
