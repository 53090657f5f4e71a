// The action manager's frame step and the cost of a short-lived pooled call
// action, each against a baseline measured in the same run.
//
// BM_ManagerUpdate/N: N nodes with 3 no-op actions each, one manager update,
// against the same actions in one std::vector stepped by the virtual step and
// isDone (the least any manager can do). Counters: ns_per_action,
// base_ns_per_action, ratio (manager / baseline) and allocs (heap
// allocations per steady update, counted by wrapping the C allocator).
//
// BM_Churn: create a CCCallFuncN, run it for one frame and let the manager
// remove and free it, with the action from its class pool against the same
// object from the global heap. Counters: pool_ns, heap_ns (per action) and
// ratio (pool / heap).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionManager.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCAutoreleasePool.h"

#include "bench/counting_malloc.h"

namespace {

using Clock = std::chrono::steady_clock;

double Nanos(Clock::duration d) { return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()); }

// Never done; its step only keeps a sum so that it is not optimised away.
class NoopAction : public kite::CCAction {
public:
    void step(float dt) override { m_sum += dt; }
    bool isDone() override { return false; }
    float m_sum = 0;
};

void BM_ManagerUpdate(benchmark::State& state) {
    const int targets = static_cast<int>(state.range(0));
    kite::CCActionManager* manager = new kite::CCActionManager();
    std::vector<kite::CCNode*> nodes;
    std::vector<kite::CCAction*> actions;
    for (int i = 0; i < targets; ++i) {
        kite::CCNode* node = new kite::CCNode();
        node->init();
        nodes.push_back(node);
        for (int k = 0; k < 3; ++k) {
            NoopAction* action = new NoopAction();
            manager->addAction(action, node, false);
            actions.push_back(action);
        }
    }
    manager->update(0.016f);

    // The wrapper must see the allocator at all for a 0 to mean anything.
    g_allocations = 0;
    g_counting = true;
    delete new NoopAction();
    std::free(std::malloc(16));
    g_counting = false;
    if (g_allocations.load() < 1) state.SkipWithError("the allocation counter does not see new");

    Clock::duration managerTime{}, baseTime{};
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        manager->update(0.016f);
        const Clock::time_point t1 = Clock::now();
        for (kite::CCAction* action : actions) {
            action->step(0.016f);
            if (action->isDone()) state.SkipWithError("a no-op action finished");
        }
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        managerTime += t1 - t0;
        baseTime += t2 - t1;
    }
    g_counting = false;

    const double count = static_cast<double>(state.iterations()) * static_cast<double>(actions.size());
    state.counters["ns_per_action"] = Nanos(managerTime) / count;
    state.counters["base_ns_per_action"] = Nanos(baseTime) / count;
    state.counters["ratio"] = Nanos(managerTime) / Nanos(baseTime);
    state.counters["allocs"] = static_cast<double>(g_allocations.load()) / static_cast<double>(state.iterations());

    manager->release();
    for (kite::CCAction* action : actions) action->release();
    for (kite::CCNode* node : nodes) node->release();
    kite::CCPoolManager::purgePoolManager();
}
BENCHMARK(BM_ManagerUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same call action, from the global heap.
class HeapCallFuncN : public kite::CCCallFuncN {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* object, std::size_t) noexcept { ::operator delete(object); }
};
static_assert(sizeof(HeapCallFuncN) == sizeof(kite::CCCallFuncN), "the baseline object must be the same size");

class Receiver : public kite::CCObject {
public:
    void Called(kite::CCNode*) { ++calls; }
    long calls = 0;
};

constexpr int kChurnBatch = 64;

template <class Call>
Clock::duration Churn(kite::CCActionManager* manager, kite::CCNode* node, Receiver* receiver) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kChurnBatch; ++i) {
        Call* call = new Call();
        call->initWithTarget(receiver, callfuncN_selector(Receiver::Called));
        manager->addAction(call, node, false);
        call->release();  // the manager's list holds it
    }
    manager->update(0.016f);  // runs each once, then removes and frees it
    return Clock::now() - start;
}

void BM_Churn(benchmark::State& state) {
    kite::CCActionManager* manager = new kite::CCActionManager();
    kite::CCNode* node = new kite::CCNode();
    node->init();
    Receiver* receiver = new Receiver();
    Clock::duration poolTime{}, heapTime{};
    for (auto _ : state) {
        poolTime += Churn<kite::CCCallFuncN>(manager, node, receiver);
        heapTime += Churn<HeapCallFuncN>(manager, node, receiver);
    }
    const double count = static_cast<double>(state.iterations()) * kChurnBatch;
    state.counters["pool_ns"] = Nanos(poolTime) / count;
    state.counters["heap_ns"] = Nanos(heapTime) / count;
    state.counters["ratio"] = Nanos(poolTime) / Nanos(heapTime);
    manager->release();
    node->release();
    receiver->release();
    kite::CCPoolManager::purgePoolManager();
}
BENCHMARK(BM_Churn)->Unit(benchmark::kMicrosecond);

}  // namespace
