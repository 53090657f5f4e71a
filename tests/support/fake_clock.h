// FakeClock: a clock that stands still until the test moves it. While it
// lives it is the source of every Timer, CCTime and engine-clock reading, so
// frame loops and stopwatches are stepped without sleeping.
#pragma once

#include <atomic>
#include <cstdint>

#include "kite/support/CCTime.h"

namespace kite {
namespace test {

class FakeClock final : public Clock {
public:
    explicit FakeClock(int32_t sec = 1000, int32_t usec = 0) : m_micros(Micros(sec, usec)) { SetClock(this); }
    ~FakeClock() override { SetClock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    // Worker threads (downloads, requests) read the clock while the test's
    // thread moves it: one atomic count, so a reading is never half old.
    void WallTime(cc_timeval* out) override {
        const int64_t total = m_micros.load();
        int64_t sec = total / 1000000;
        int64_t usec = total % 1000000;
        if (usec < 0) {
            usec += 1000000;
            sec -= 1;
        }
        out->tv_sec = static_cast<int32_t>(sec);
        out->tv_usec = static_cast<int32_t>(usec);
    }
    uint32_t ProcessTime() override { return m_process.load(); }

    void Set(int32_t sec, int32_t usec) { m_micros.store(Micros(sec, usec)); }
    // Moves the wall clock by `us` microseconds (negative goes back).
    void AdvanceMicros(int64_t us) { m_micros.fetch_add(us); }
    void AdvanceMillis(int64_t ms) { AdvanceMicros(ms * 1000); }
    void AdvanceSeconds(double s) { AdvanceMicros(static_cast<int64_t>(s * 1e6 + (s >= 0 ? 0.5 : -0.5))); }
    void SetProcessTime(uint32_t ticks) { m_process.store(ticks); }

private:
    static int64_t Micros(int32_t sec, int32_t usec) { return static_cast<int64_t>(sec) * 1000000 + usec; }

    std::atomic<int64_t> m_micros;
    std::atomic<uint32_t> m_process{0};
};

}  // namespace test
}  // namespace kite
