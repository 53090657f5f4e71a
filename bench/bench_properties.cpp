// What the layout loader does for one "Property" element of a layout, on the
// node set: isPropertyPresent, then setProperty with the value text, against
// the same text parsed by the same conversion and handed to the node's
// setter directly. Two texts alternate so that the node really changes on
// every call (an unchanged value returns early in the node's setters).
//
// Both paths are timed in the same iterations, interleaved, so they see the
// same machine. Counters: ns (by name, per element), direct_ns (the
// baseline), ratio (ns / direct_ns): the cost of finding the property by
// name and calling it through its form.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/support/StrConv.h"

namespace {

using kite::CCNode;
using kite::StrConv;

constexpr int kBatch = 512;

struct Case {
    const char* a;
    const char* b;
    // The direct path: the conversion of the property's form, then the setter.
    void (*direct)(CCNode* node, const std::string& text);
};

void DirectPosition(CCNode* node, const std::string& text) { node->setPosition(kite::CCPointFromString(text.c_str())); }
void DirectScaleX(CCNode* node, const std::string& text) { node->setScaleX(StrConv::parseReal(text, 0)); }
void DirectVisible(CCNode* node, const std::string& text) { node->setVisible(StrConv::parseBool(text, false)); }

void BM_ByName(benchmark::State& state, const std::string& name, Case c) {
    kite::extension::CCNodePropertySet set;
    set.Init();
    CCNode* byName = new CCNode();
    CCNode* direct = new CCNode();
    const std::string texts[2] = {c.a, c.b};

    using Clock = std::chrono::steady_clock;
    double byNameNs = 0.0, directNs = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            if (set.isPropertyPresent(name)) set.setProperty(byName, name, texts[i & 1]);
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) c.direct(direct, texts[i & 1]);
        const auto t2 = Clock::now();
        benchmark::ClobberMemory();
        const double span = std::chrono::duration<double, std::nano>(t1 - t0).count();
        byNameNs += span;
        directNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        state.SetIterationTime(span * 1e-9);
    }
    if (set.getProperty(byName, name) != set.getProperty(direct, name))
        state.SkipWithError("the two paths left the nodes apart");
    const double elements = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ns"] = byNameNs / elements;
    state.counters["direct_ns"] = directNs / elements;
    state.counters["ratio"] = directNs > 0.0 ? byNameNs / directNs : 0.0;
    byName->release();
    direct->release();
}

BENCHMARK_CAPTURE(BM_ByName, Position, std::string("Position"), Case{"{10, 20}", "{30, 40}", DirectPosition})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ByName, ScaleX, std::string("ScaleX"), Case{"2", "3", DirectScaleX})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ByName, Visible, std::string("Visible"), Case{"true", "false", DirectVisible})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
