// The engine's time sources.
//
//   Clock        where every reading comes from: the wall clock (time of day,
//                seconds and microseconds) and the process clock (processor
//                time in ticks of 1 µs). The system clock is installed by
//                default; tests install one of their own and step it, so a
//                frame loop runs without sleeping.
//   CCTime       wall-clock time of day and differences of two readings.
//   Timer        a stopwatch over both clocks, reset at construction.
//   TimerHolder  a per-frame clock: holds the time of the current frame and
//                the step since the previous one, advanced by Update(). The
//                director owns one as the engine clock.
//
// Times are 32-bit: a Timer's microseconds wrap every 2^32 µs (about 71.6
// minutes) and its milliseconds every 2^32 ms (about 49.7 days); callers
// compare differences. The two parts of a reading are subtracted separately,
// so a millisecond reading truncates each part on its own.
//
// Main thread, except that a TimerHolder's frame value may be read from any
// thread (HTTP workers stamp their requests with it): it is kept in an atomic
// with relaxed order, which may show the previous frame's value.
#pragma once

#include <atomic>
#include <cstdint>

namespace kite {

// A wall-clock reading as the system's time of day gives it.
struct cc_timeval {
    int32_t tv_sec;
    int32_t tv_usec;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual void WallTime(cc_timeval* out) = 0;
    // Processor time of the process in ticks of 1 µs (wraps at 32 bits).
    virtual uint32_t ProcessTime() = 0;
};

// Makes `clock` the source of every reading until the next call; null puts the
// system clock back. The caller keeps the clock alive while it is installed.
void SetClock(Clock* clock);
Clock* GetClock();

class CCTime {
public:
    // Fills *tp with the time of day when tp is not null; always returns 0.
    static int gettimeofdayKite(cc_timeval* tp, void* tzp);
    // Milliseconds from start to end, each side taken as seconds × 1000 plus
    // microseconds / 1000 in double precision; 0 when either is null.
    static double timersubKite(const cc_timeval* start, const cc_timeval* end);
    // Whole seconds since 1970-01-01 UTC.
    static long curTimeSecond();
};

class Timer {
public:
    Timer();

    void reset();
    uint32_t getMilliseconds();
    uint32_t getMicroseconds();
    uint32_t getMillisecondsCPU();
    uint32_t getMicrosecondsCPU();

private:
    cc_timeval m_start;
    uint32_t m_zeroClock;
};

class TimerHolder {
public:
    TimerHolder();
    ~TimerHolder();
    TimerHolder(const TimerHolder&) = delete;
    TimerHolder& operator=(const TimerHolder&) = delete;

    // Takes the frame's time from the timer; the step is the unsigned
    // difference to the previous frame's.
    void Update();

    double GetNowTime() const { return GetNowTimeI() / 1000.0; }
    uint32_t GetNowTimeI() const { return m_now.load(std::memory_order_relaxed); }
    double GetLastElapseTime() const { return m_lastElapse / 1000.0; }
    uint32_t GetLastElapseTimeI() const { return m_lastElapse; }
    // The timer read now, not the frame's value; nothing is stored.
    uint32_t GetImmTimeI();
    double GetImmTimeF() { return GetImmTimeI() / 1000.0; }
    Timer* GetTimer() { return m_timer; }

private:
    Timer* m_timer;
    std::atomic<uint32_t> m_now;
    uint32_t m_lastElapse;
};

}  // namespace kite
