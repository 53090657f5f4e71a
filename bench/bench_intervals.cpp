// What composition and easing cost per frame, each against a baseline
// measured in the same run by the same action manager.
//
// BM_NestedSequence: 1,000 nodes, each running a sequence nested 16 deep
// (pair(pair(...), p), 17 probes) against 1,000 nodes each running one plain
// interval probe. BM_Eased: 1,000 probes each wrapped in a CCEaseInOut
// against 1,000 bare probes. The probes are timed actions whose update only
// keeps a sum, and last long enough never to finish.
//
// Counters: us_per_frame (Kite), base_us_per_frame (the baseline), ratio
// (Kite / baseline) and allocs (heap allocations per steady frame of the
// Kite side, counted by wrapping the C allocator).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include "kite/actions/CCActionEase.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/actions/CCActionManager.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCAutoreleasePool.h"

#include "bench/counting_malloc.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / 1000.0;
}

// A timed action doing the least work an update can: keep a sum.
class SumProbe : public kite::CCActionInterval {
public:
    static SumProbe* make() {
        SumProbe* probe = new SumProbe();
        probe->initWithDuration(1e6f);
        probe->autorelease();
        return probe;
    }
    void update(float t) override { m_sum += t; }
    float m_sum = 0;
};

constexpr int kNodes = 1000;

// One manager and its nodes, each node running what `make` builds.
struct Stage {
    explicit Stage(const std::function<kite::CCAction*()>& make) : manager(new kite::CCActionManager()) {
        for (int i = 0; i < kNodes; ++i) {
            kite::CCNode* node = new kite::CCNode();
            node->init();
            nodes.push_back(node);
            manager->addAction(make(), node, false);
        }
        kite::CCPoolManager::sharedPoolManager()->pop();
        manager->update(0.016f);  // the first steps show 0
        manager->update(0.016f);
    }
    ~Stage() {
        manager->release();
        for (kite::CCNode* node : nodes) node->release();
    }
    kite::CCActionManager* manager;
    std::vector<kite::CCNode*> nodes;
};

void Compare(benchmark::State& state, const std::function<kite::CCAction*()>& kite,
             const std::function<kite::CCAction*()>& base) {
    Stage subject(kite);
    Stage baseline(base);
    Clock::duration kiteTime{}, baseTime{};
    long allocations = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        const Clock::time_point t0 = Clock::now();
        subject.manager->update(1e-4f);
        const Clock::time_point t1 = Clock::now();
        g_counting = false;
        allocations += g_allocations.load();
        baseline.manager->update(1e-4f);
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        kiteTime += t1 - t0;
        baseTime += t2 - t1;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = Micros(kiteTime) / frames;
    state.counters["base_us_per_frame"] = Micros(baseTime) / frames;
    state.counters["ratio"] = Micros(kiteTime) / Micros(baseTime);
    state.counters["allocs"] = static_cast<double>(allocations) / frames;
}

void BM_NestedSequence(benchmark::State& state) {
    Compare(
        state,
        [] {
            kite::CCFiniteTimeAction* nested = SumProbe::make();
            for (int depth = 0; depth < 16; ++depth)
                nested = kite::CCSequence::createWithTwoActions(nested, SumProbe::make());
            return nested;
        },
        [] { return SumProbe::make(); });
    kite::CCPoolManager::purgePoolManager();
}
BENCHMARK(BM_NestedSequence)->Unit(benchmark::kMicrosecond);

void BM_Eased(benchmark::State& state) {
    Compare(
        state, [] { return kite::CCEaseInOut::create(SumProbe::make(), 2); }, [] { return SumProbe::make(); });
    kite::CCPoolManager::purgePoolManager();
}
BENCHMARK(BM_Eased)->Unit(benchmark::kMicrosecond);

}  // namespace
