/*
 * Routes every wall-clock and process-time reading through one replaceable Clock, a system-backed
 * one by default, so tests can install their own. CCTime's static helpers read the wall time and
 * turn pairs of readings into milliseconds. Timer records both readings at reset and reports
 * elapsed time from them, and TimerHolder samples its Timer on each Update.
 */
#include "kite/support/CCTime.h"

#include <sys/time.h>
#include <ctime>

namespace kite {

namespace {

class SystemClock final : public Clock {
public:
    void WallTime(cc_timeval* out) override {
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        out->tv_sec = static_cast<int32_t>(tv.tv_sec);
        out->tv_usec = static_cast<int32_t>(tv.tv_usec);
    }
    // clock() counts in CLOCKS_PER_SEC = 1,000,000 ticks on Linux.
    uint32_t ProcessTime() override { return static_cast<uint32_t>(std::clock()); }
};

SystemClock g_systemClock;
// The pointer is atomic so that a clock swapped in on one thread is read whole on another;
// SetClock keeps it from ever being null.
std::atomic<Clock*> g_clock{&g_systemClock};

}  // namespace

void SetClock(Clock* clock) { g_clock.store(clock ? clock : &g_systemClock); }

Clock* GetClock() { return g_clock.load(); }

int CCTime::gettimeofdayKite(cc_timeval* tp, void*) {
    if (tp) GetClock()->WallTime(tp);
    return 0;
}

double CCTime::timersubKite(const cc_timeval* start, const cc_timeval* end) {
    if (!start || !end) return 0;
    // Example: a start of 10 s + 500000 µs and an end of 12 s + 0 µs give 12000 - 10500 = 1500 ms.
    return (end->tv_sec * 1000.0 + end->tv_usec / 1000.0) - (start->tv_sec * 1000.0 + start->tv_usec / 1000.0);
}

long CCTime::curTimeSecond() {
    cc_timeval now;
    GetClock()->WallTime(&now);
    return now.tv_sec;
}

Timer::Timer() { reset(); }

void Timer::reset() {
    m_zeroClock = GetClock()->ProcessTime();
    GetClock()->WallTime(&m_start);
}

// Both parts are subtracted on their own and the microsecond part is
// truncated toward zero, so 10 s + 999999 µs to 12 s + 0 µs reads 1001.
uint32_t Timer::getMilliseconds() {
    cc_timeval now;
    GetClock()->WallTime(&now);
    int64_t sec = static_cast<int64_t>(now.tv_sec) - m_start.tv_sec;
    int64_t usec = static_cast<int64_t>(now.tv_usec) - m_start.tv_usec;
    return static_cast<uint32_t>(sec * 1000 + usec / 1000);
}

uint32_t Timer::getMicroseconds() {
    cc_timeval now;
    GetClock()->WallTime(&now);
    uint32_t sec = static_cast<uint32_t>(now.tv_sec) - static_cast<uint32_t>(m_start.tv_sec);
    uint32_t usec = static_cast<uint32_t>(now.tv_usec) - static_cast<uint32_t>(m_start.tv_usec);
    // The unsigned wrap of the microsecond part cancels out: 10 s + 999999 µs to 12 s + 0 µs gives
    // 2000000 + (2^32 - 999999), which wraps to 1000001.
    return sec * 1000000u + usec;
}

uint32_t Timer::getMillisecondsCPU() {
    float ticks = static_cast<float>(GetClock()->ProcessTime() - m_zeroClock);
    // Ticks are counted at 1,000,000 per second, so dividing by 1000 gives milliseconds.
    return static_cast<uint32_t>(static_cast<double>(ticks) / 1000.0);
}

uint32_t Timer::getMicrosecondsCPU() {
    float ticks = static_cast<float>(GetClock()->ProcessTime() - m_zeroClock);
    return static_cast<uint32_t>(static_cast<double>(ticks) / 1.0);
}

TimerHolder::TimerHolder() : m_timer(new Timer()), m_now(0), m_lastElapse(0) {}

TimerHolder::~TimerHolder() { delete m_timer; }

void TimerHolder::Update() {
    uint32_t previous = m_now.load(std::memory_order_relaxed);
    uint32_t now = m_timer->getMilliseconds();
    m_now.store(now, std::memory_order_relaxed);
    // The first Update after construction measures from the Timer's creation, since m_now starts
    // at 0.
    m_lastElapse = now - previous;
}

uint32_t TimerHolder::GetImmTimeI() { return m_timer->getMilliseconds(); }

}  // namespace kite
