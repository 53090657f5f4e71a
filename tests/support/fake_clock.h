// FakeClock: a clock that stands still until the test moves it. While it
// lives it is the source of every Timer, CCTime and engine-clock reading, so
// frame loops and stopwatches are stepped without sleeping.
#pragma once

#include <cstdint>

#include "kite/support/CCTime.h"

namespace kite {
namespace test {

class FakeClock final : public Clock {
public:
    explicit FakeClock(int32_t sec = 1000, int32_t usec = 0) : m_sec(sec), m_usec(usec) { SetClock(this); }
    ~FakeClock() override { SetClock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void WallTime(cc_timeval* out) override {
        out->tv_sec = m_sec;
        out->tv_usec = m_usec;
    }
    uint32_t ProcessTime() override { return m_process; }

    void Set(int32_t sec, int32_t usec) {
        m_sec = sec;
        m_usec = usec;
    }
    // Moves the wall clock by `us` microseconds (negative goes back).
    void AdvanceMicros(int64_t us) {
        int64_t total = static_cast<int64_t>(m_sec) * 1000000 + m_usec + us;
        m_sec = static_cast<int32_t>(total / 1000000);
        m_usec = static_cast<int32_t>(total % 1000000);
        if (m_usec < 0) {
            m_usec += 1000000;
            m_sec -= 1;
        }
    }
    void AdvanceMillis(int64_t ms) { AdvanceMicros(ms * 1000); }
    void AdvanceSeconds(double s) { AdvanceMicros(static_cast<int64_t>(s * 1e6 + (s >= 0 ? 0.5 : -0.5))); }
    void SetProcessTime(uint32_t ticks) { m_process = ticks; }

private:
    int32_t m_sec;
    int32_t m_usec;
    uint32_t m_process = 0;
};

}  // namespace test
}  // namespace kite
