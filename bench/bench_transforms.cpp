// What a transform action costs per frame and per short life, each against a
// baseline measured in the same run.
//
// BM_MoveTo/N: one frame of N nodes, each running a CCMoveTo under the action
// manager, against a plain loop doing the same lerp and calling setPosition
// on N other nodes. Counters: us_per_frame, base_us_per_frame, ratio (Kite /
// baseline) and allocs (heap allocations per steady frame of the Kite side,
// counted by wrapping the C allocator; expected 0).
//
// BM_Churn/N: create N CCMoveTo, run them one frame and remove them, with the
// actions from their class pool against the same-sized action from the
// global heap. Counters: us_per_frame (pool), base_us_per_frame (heap) and
// ratio (pool / heap).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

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

// Long enough never to finish; far enough to move every frame.
constexpr float kDuration = 1e4f;
const kite::CCPoint kEnd(1e4f, 5e3f);

std::vector<kite::CCNode*> MakeNodes(int count) {
    std::vector<kite::CCNode*> nodes;
    for (int i = 0; i < count; ++i) {
        kite::CCNode* node = new kite::CCNode();
        node->init();
        nodes.push_back(node);
    }
    return nodes;
}

void BM_MoveTo(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    kite::CCActionManager* manager = new kite::CCActionManager();
    std::vector<kite::CCNode*> moved = MakeNodes(count);
    std::vector<kite::CCNode*> plain = MakeNodes(count);
    for (kite::CCNode* node : moved) manager->addAction(kite::CCMoveTo::create(kDuration, kEnd), node, false);
    kite::CCPoolManager::sharedPoolManager()->pop();
    manager->update(0.016f);  // the first steps show 0

    float elapsed = 0;
    Clock::duration kiteTime{}, baseTime{};
    long allocations = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        const Clock::time_point t0 = Clock::now();
        manager->update(0.016f);
        const Clock::time_point t1 = Clock::now();
        g_counting = false;
        allocations += g_allocations.load();
        // The same work by hand: progress, lerp from the start, setPosition.
        elapsed += 0.016f;
        const float t = elapsed / kDuration;
        for (kite::CCNode* node : plain) node->setPosition(kite::CCPoint(0 + kEnd.x * t, 0 + kEnd.y * t));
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

    manager->release();
    for (kite::CCNode* node : moved) node->release();
    for (kite::CCNode* node : plain) node->release();
    kite::CCPoolManager::purgePoolManager();
}
BENCHMARK(BM_MoveTo)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same action from the global heap, filled with zeros as the pool's is.
class HeapMoveTo : public kite::CCMoveTo {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* object, std::size_t) noexcept { ::operator delete(object); }
    static HeapMoveTo* make(float duration, const kite::CCPoint& position) {
        void* memory = operator new(sizeof(HeapMoveTo));
        std::memset(memory, 0, sizeof(HeapMoveTo));
        HeapMoveTo* action = ::new (memory) HeapMoveTo();
        action->initWithDuration(duration, position);
        action->autorelease();
        return action;
    }
};
static_assert(sizeof(HeapMoveTo) == sizeof(kite::CCMoveTo), "the baseline object must be the same size");

template <class Make>
Clock::duration Churn(kite::CCActionManager* manager, const std::vector<kite::CCNode*>& nodes, Make make) {
    const Clock::time_point start = Clock::now();
    std::vector<kite::CCAction*> actions;
    actions.reserve(nodes.size());
    for (kite::CCNode* node : nodes) {
        kite::CCAction* action = make();
        manager->addAction(action, node, false);
        actions.push_back(action);
    }
    kite::CCPoolManager::sharedPoolManager()->pop();  // the manager holds them now
    manager->update(0.016f);
    for (size_t i = 0; i < actions.size(); ++i) manager->removeAction(actions[i]);  // and frees them
    return Clock::now() - start;
}

void BM_Churn(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    kite::CCActionManager* manager = new kite::CCActionManager();
    std::vector<kite::CCNode*> nodes = MakeNodes(count);
    Clock::duration poolTime{}, heapTime{};
    for (auto _ : state) {
        poolTime += Churn(manager, nodes, [] { return kite::CCMoveTo::create(1, kEnd); });
        heapTime += Churn(manager, nodes, [] { return HeapMoveTo::make(1, kEnd); });
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = Micros(poolTime) / frames;
    state.counters["base_us_per_frame"] = Micros(heapTime) / frames;
    state.counters["ratio"] = Micros(poolTime) / Micros(heapTime);
    manager->release();
    for (kite::CCNode* node : nodes) node->release();
    kite::CCPoolManager::purgePoolManager();
}
BENCHMARK(BM_Churn)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
