// One scheduler tick with 10,000 update targets spread over the three
// priority lists and 10,000 interval timers firing every frame, per entry,
// against plain virtual calls over a std::vector; and the heap allocations
// of a steady tick, counted by wrapping the C allocator.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "kite/CCScheduler.h"
#include "kite/cocoa/CCAutoreleasePool.h"

#include "bench/counting_malloc.h"

namespace {

constexpr int kUpdates = 10000;
constexpr int kTimers = 10000;

class Target : public kite::CCObject {
public:
    void update(float dt) override { m_sum += dt; }
    void tick(float dt) { m_sum += dt; }
    float m_sum = 0;
};

struct Engine {
    kite::CCScheduler* scheduler = new kite::CCScheduler();
    std::vector<Target*> targets;

    Engine(int updates, int timers) {
        const int priorities[] = {-1, 0, 1};
        for (int i = 0; i < updates; ++i) {
            Target* t = new Target();
            scheduler->scheduleUpdateForTarget(t, priorities[i % 3], false);
            targets.push_back(t);
        }
        for (int i = 0; i < timers; ++i) {
            Target* t = new Target();
            scheduler->scheduleSelector(schedule_selector(Target::tick), t, 0, false);
            targets.push_back(t);
        }
        scheduler->update(0.016f);  // the first update only starts the timers
    }
    ~Engine() {
        scheduler->release();
        for (Target* t : targets) t->release();
        kite::CCPoolManager::purgePoolManager();
    }
};

// Arguments: update targets, timers.
void BM_SchedulerTick(benchmark::State& state) {
    const int updates = static_cast<int>(state.range(0));
    const int timers = static_cast<int>(state.range(1));
    Engine engine(updates, timers);
    // The wrapper must see the allocator at all for a 0 to mean anything.
    g_allocations = 0;
    g_counting = true;
    delete new Target();
    g_counting = false;
    if (g_allocations.load() != 1) state.SkipWithError("the allocation counter does not see new");
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state) engine.scheduler->update(0.016f);
    g_counting = false;
    state.counters["s_per_entry"] = benchmark::Counter(static_cast<double>(state.iterations()) * (updates + timers),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_tick"] = static_cast<double>(g_allocations.load()) / state.iterations();
}
BENCHMARK(BM_SchedulerTick)
    ->Args({kUpdates, kTimers})
    ->Args({kUpdates, 0})
    ->Args({0, kTimers})
    ->Unit(benchmark::kMicrosecond);

struct Base {
    virtual ~Base() = default;
    virtual void update(float dt) = 0;
};
struct Derived : Base {
    void update(float dt) override { m_sum += dt; }
    float m_sum = 0;
};

void BM_VirtualCallsOverVector(benchmark::State& state) {
    std::vector<Base*> objects;
    for (int i = 0; i < kUpdates + kTimers; ++i) objects.push_back(new Derived());
    for (auto _ : state) {
        for (Base* b : objects) b->update(0.016f);
        benchmark::ClobberMemory();
    }
    state.counters["s_per_entry"] = benchmark::Counter(static_cast<double>(state.iterations()) * (kUpdates + kTimers),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (Base* b : objects) delete b;
}
BENCHMARK(BM_VirtualCallsOverVector)->Unit(benchmark::kMicrosecond);

}  // namespace
