// One control event sent to N target-and-action invocations
// (CCControl::sendActionsForControlEvents: the bit's list taken into the
// retained batch, each invocation's member function called, the batch let
// go), against a std::vector of N std::function calls of the same member
// function in the same run: the least a dispatch can do. Counters:
// ns_per_send, base_ns (per loop of N calls), ratio (send / baseline) and
// allocs (heap allocations per send, counted by wrapping the C allocator;
// expected 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"

#include "bench/counting_malloc.h"

namespace {

using Clock = std::chrono::steady_clock;

double Nanos(Clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

// Counts its calls, so neither loop is optimised away.
class Receiver : public kite::CCObject {
public:
    void onEvent(kite::CCObject*, unsigned int event) { m_sum += event; }
    unsigned long m_sum = 0;
};

void BM_Send(benchmark::State& state) {
    const int invocations = static_cast<int>(state.range(0));
    kite::CCDirector::sharedDirector();  // a control is a layer of the window's size
    kite::extension::CCControl* control = kite::extension::CCControl::create();
    control->retain();
    Receiver receiver;
    const auto action = static_cast<kite::extension::SEL_CCControlHandler>(&Receiver::onEvent);
    std::vector<std::function<void(kite::CCObject*, unsigned int)>> baseline;
    for (int i = 0; i < invocations; ++i) {
        control->addTargetWithActionForControlEvents(&receiver, action, kite::extension::CCControlEventTouchUpInside);
        baseline.push_back([&receiver](kite::CCObject* sender, unsigned int event) { receiver.onEvent(sender, event); });
    }
    kite::CCPoolManager::sharedPoolManager()->pop();

    // The wrapper must see the allocator at all for a 0 to mean anything.
    g_allocations = 0;
    g_counting = true;
    std::free(std::malloc(16));
    g_counting = false;
    if (g_allocations.load() < 1) state.SkipWithError("the allocation counter does not see malloc");

    Clock::duration sendTime{}, baseTime{};
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        control->sendActionsForControlEvents(kite::extension::CCControlEventTouchUpInside);
        const Clock::time_point t1 = Clock::now();
        for (const auto& call : baseline) call(control, kite::extension::CCControlEventTouchUpInside);
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        sendTime += t1 - t0;
        baseTime += t2 - t1;
    }
    g_counting = false;
    benchmark::DoNotOptimize(receiver.m_sum);
    if (receiver.m_sum != 2ul * 32 * invocations * state.iterations()) state.SkipWithError("calls went missing");

    const double sends = static_cast<double>(state.iterations());
    state.counters["ns_per_send"] = Nanos(sendTime) / sends;
    state.counters["base_ns"] = Nanos(baseTime) / sends;
    state.counters["ratio"] = Nanos(sendTime) / Nanos(baseTime);
    state.counters["allocs"] = static_cast<double>(g_allocations.load()) / sends;

    control->release();
    kite::CCPoolManager::purgePoolManager();
}
BENCHMARK(BM_Send)->Arg(1)->Arg(8)->Arg(128)->Unit(benchmark::kNanosecond);

}  // namespace
