// The pools against glibc malloc/free: 40-byte objects steady and in bursts
// of 1000, the one-object churn that costs a chunk per cycle, two threads on
// the message memory with mixed sizes, and the memory one 256 KiB message
// block costs. "per_pair" is the time of one allocation and its release (per
// thread in the two-thread runs). Run the two one-block cases each in a
// process of its own: malloc's mmap threshold moves once a large block has
// been freed, and earlier runs leave pages resident.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "enginesrc/common/memory/mempoolex.h"
#include "enginesrc/common/memory/msgmem.h"

namespace {

constexpr unsigned int kObject = 40;
constexpr int kBurst = 1000;

void SetPairs(benchmark::State& state, int64_t pairs_per_iteration) {
    state.counters["per_pair"] = benchmark::Counter(
        static_cast<double>(state.iterations() * pairs_per_iteration),
        benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads | benchmark::Counter::kInvert);
}

// Steady: another object keeps the chunk, so every pair reuses one slot.
void BM_Steady_Pool(benchmark::State& state) {
    MemPoolEx pool(kObject, 8, "bench");
    void* keep = pool.Alloc();
    for (auto _ : state) {
        void* p = pool.Alloc();
        benchmark::DoNotOptimize(p);
        pool.Free(p);
    }
    pool.Free(keep);
    SetPairs(state, 1);
}
BENCHMARK(BM_Steady_Pool);

void BM_Steady_Malloc(benchmark::State& state) {
    void* keep = std::malloc(kObject);
    for (auto _ : state) {
        void* p = std::malloc(kObject);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    std::free(keep);
    SetPairs(state, 1);
}
BENCHMARK(BM_Steady_Malloc);

void BM_Burst1000_Pool(benchmark::State& state) {
    MemPoolEx pool(kObject, 8, "bench");
    std::vector<void*> objects(kBurst);
    for (auto _ : state) {
        for (void*& p : objects) p = pool.Alloc();
        benchmark::DoNotOptimize(objects.data());
        for (void* p : objects) pool.Free(p);
    }
    SetPairs(state, kBurst);
}
BENCHMARK(BM_Burst1000_Pool);

void BM_Burst1000_Malloc(benchmark::State& state) {
    std::vector<void*> objects(kBurst);
    for (auto _ : state) {
        for (void*& p : objects) p = std::malloc(kObject);
        benchmark::DoNotOptimize(objects.data());
        for (void* p : objects) std::free(p);
    }
    SetPairs(state, kBurst);
}
BENCHMARK(BM_Burst1000_Malloc);

// One object and none, alternately: the pool makes and drops a chunk (and
// its stack) on every cycle.
void BM_OneObjectChurn_Pool(benchmark::State& state) {
    MemPoolEx pool(kObject, 8, "bench");
    for (auto _ : state) {
        void* p = pool.Alloc();
        benchmark::DoNotOptimize(p);
        pool.Free(p);
    }
    SetPairs(state, 1);
}
BENCHMARK(BM_OneObjectChurn_Pool);

void BM_OneObjectChurn_Malloc(benchmark::State& state) {
    for (auto _ : state) {
        void* p = std::malloc(kObject);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    SetPairs(state, 1);
}
BENCHMARK(BM_OneObjectChurn_Malloc);

// Mixed message sizes, 1 byte to 4 KiB (the classes a busy connection
// uses), each thread keeping a window of 64 live buffers.
std::vector<unsigned int> MixedSizes(unsigned int seed) {
    std::mt19937 random(seed);
    std::vector<unsigned int> sizes(4096);
    for (unsigned int& size : sizes) size = 1 + random() % (16u << (random() % 9));
    return sizes;
}

template <typename AllocFn, typename FreeFn>
void MixedLoop(benchmark::State& state, AllocFn alloc, FreeFn release) {
    const std::vector<unsigned int> sizes = MixedSizes(static_cast<unsigned int>(state.thread_index()) + 1);
    std::vector<void*> window(64, nullptr);
    size_t n = 0;
    for (auto _ : state) {
        void*& slot = window[n % window.size()];
        release(slot);
        slot = alloc(sizes[n % sizes.size()]);
        static_cast<char*>(slot)[0] = 1;
        ++n;
    }
    for (void* p : window) release(p);
    SetPairs(state, 1);
}

void BM_Mixed2Threads_MsgMem(benchmark::State& state) {
    MixedLoop(
        state, [](unsigned int size) -> void* { return new MsgMem[size]; },
        [](void* p) { delete[] static_cast<MsgMem*>(p); });
}
BENCHMARK(BM_Mixed2Threads_MsgMem)->Threads(2)->UseRealTime();

void BM_Mixed2Threads_Malloc(benchmark::State& state) {
    MixedLoop(state, [](unsigned int size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_Mixed2Threads_Malloc)->Threads(2)->UseRealTime();

// Resident and virtual memory added by one 256 KiB block, filled once.
struct Memory {
    double rss_kib;
    double vm_kib;
};

Memory ReadMemory() {
    long pages_vm = 0, pages_rss = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages_vm, &pages_rss) != 2) pages_vm = pages_rss = 0;
        std::fclose(f);
    }
    const double page_kib = static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
    return {pages_rss * page_kib, pages_vm * page_kib};
}

template <typename AllocFn, typename FreeFn>
void OneLargeBlock(benchmark::State& state, AllocFn alloc, FreeFn release) {
    constexpr unsigned int kSize = 256 * 1024;
    Memory grown{};
    for (auto _ : state) {
        const Memory before = ReadMemory();
        void* block = alloc(kSize);
        std::memset(block, 1, kSize);
        const Memory after = ReadMemory();
        grown = {after.rss_kib - before.rss_kib, after.vm_kib - before.vm_kib};
        release(block);
    }
    state.counters["rss_KiB"] = grown.rss_kib;
    state.counters["vm_KiB"] = grown.vm_kib;
}

void BM_OneBlock256K_MsgMem(benchmark::State& state) {
    OneLargeBlock(
        state, [](unsigned int size) -> void* { return new MsgMem[size]; },
        [](void* p) { delete[] static_cast<MsgMem*>(p); });
}
BENCHMARK(BM_OneBlock256K_MsgMem)->Iterations(1);

void BM_OneBlock256K_Malloc(benchmark::State& state) {
    OneLargeBlock(state, [](unsigned int size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_OneBlock256K_Malloc)->Iterations(1);

}  // namespace
