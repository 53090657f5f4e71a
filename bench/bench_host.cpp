// The frame driver's pacing: 600 ticks at 60 Hz through the host's run loop
// and display link (one event source pumped after each tick, as the client
// has), against a bare loop of clock_nanosleep to absolute deadlines. Each
// reports the standard deviation of the tick intervals (jitter), the worst
// lateness against the deadline, and the CPU time the process spent per
// second of running (the cost of waiting, since a tick does nothing here).
// Each run takes 10 s.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kite/platform/linux/HostRunLoop.h"

namespace {

using kite::DisplayLink;
using kite::HostRunLoop;

constexpr int kTicks = 600;
constexpr int64_t kPeriodNs = HostRunLoop::kNsPerSecond / HostRunLoop::kRefreshRate;

int64_t CpuNs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void Report(benchmark::State& state, const std::vector<int64_t>& at, int64_t start, int64_t cpuNs) {
    double sum = 0, sumSq = 0;
    for (size_t i = 1; i < at.size(); ++i) {
        const double interval = static_cast<double>(at[i] - at[i - 1]);
        sum += interval;
        sumSq += interval * interval;
    }
    const double n = static_cast<double>(at.size() - 1);
    const double mean = sum / n;
    double maxLate = 0;
    for (size_t i = 0; i < at.size(); ++i) {
        const double late = static_cast<double>(at[i] - (start + static_cast<int64_t>(i + 1) * kPeriodNs));
        if (late > maxLate) maxLate = late;
    }
    const double wallS = static_cast<double>(at.back() - start) / 1e9;
    state.counters["interval_ms"] = mean / 1e6;
    state.counters["jitter_us"] = std::sqrt(sumSq / n - mean * mean) / 1e3;
    state.counters["max_late_us"] = maxLate / 1e3;
    state.counters["cpu_ms_per_s"] = static_cast<double>(cpuNs) / 1e6 / wallS;
}

void BM_FrameDriver(benchmark::State& state) {
    for (auto _ : state) {
        HostRunLoop loop;
        std::vector<int64_t> at;
        at.reserve(kTicks);
        int pumps = 0;
        DisplayLink link([&] {
            at.push_back(HostRunLoop::NowNs());
            if (static_cast<int>(at.size()) == kTicks) link.invalidate();
        });
        loop.addEventSource([&pumps] { ++pumps; });
        const int64_t cpu0 = CpuNs();
        const int64_t start = HostRunLoop::NowNs();
        link.addToRunLoop(loop);
        loop.run();
        const int64_t cpu = CpuNs() - cpu0;
        benchmark::DoNotOptimize(pumps);
        Report(state, at, start, cpu);
    }
}
BENCHMARK(BM_FrameDriver)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareNanosleep(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<int64_t> at;
        at.reserve(kTicks);
        const int64_t cpu0 = CpuNs();
        const int64_t start = HostRunLoop::NowNs();
        for (int k = 1; k <= kTicks; ++k) {
            const int64_t deadline = start + k * kPeriodNs;
            timespec ts{static_cast<time_t>(deadline / 1000000000LL), static_cast<long>(deadline % 1000000000LL)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
            }
            at.push_back(HostRunLoop::NowNs());
        }
        Report(state, at, start, CpuNs() - cpu0);
    }
}
BENCHMARK(BM_BareNanosleep)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
