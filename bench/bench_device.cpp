// The resident-memory query, which the resource managers' memory gate may
// read every frame: its cost per call against the 16.7 ms frame budget.
#include <benchmark/benchmark.h>

#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/HostRunLoop.h"

// Outside the host's frame loop every call reads /proc (registered first: a
// frame once run stays the loop's current one).
static void BM_MemoryUsage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kite::CCDevice::get_memory_usage());
}
BENCHMARK(BM_MemoryUsage)->Unit(benchmark::kMicrosecond);

// Inside a frame of the host's loop: the first call of the frame reads, the
// rest take the frame's figure.
static void BM_MemoryUsageInAFrame(benchmark::State& state) {
    kite::HostRunLoop& loop = kite::HostRunLoop::main();
    loop.setUnpaced(true);
    kite::DisplayLink link([] {});
    link.addToRunLoop(loop);
    loop.runOnce();
    for (auto _ : state) benchmark::DoNotOptimize(kite::CCDevice::get_memory_usage());
    link.invalidate();
}
BENCHMARK(BM_MemoryUsageInAFrame)->Unit(benchmark::kMicrosecond);

static void BM_FreeMemory(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kite::CCDevice::get_memory_vail());
}
BENCHMARK(BM_FreeMemory)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
