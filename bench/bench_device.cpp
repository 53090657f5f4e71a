// The resident-memory query, which the resource managers' memory gate may
// read every frame: its cost per call against the 16.7 ms frame budget.
#include <benchmark/benchmark.h>

#include "kite/platform/linux/CCDevice.h"

static void BM_MemoryUsage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kite::CCDevice::get_memory_usage());
}
BENCHMARK(BM_MemoryUsage)->Unit(benchmark::kMicrosecond);

static void BM_FreeMemory(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kite::CCDevice::get_memory_vail());
}
BENCHMARK(BM_FreeMemory)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
