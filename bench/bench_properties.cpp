// What the layout loader does for one "Property" element of a layout, on the
// node set (12 entries) and on the push button's set (57): isPropertyPresent,
// then setProperty with the value text, against the same text parsed by the
// same conversion and handed to the node's setter directly. Two texts
// alternate so that the node really changes on every call (an unchanged
// value returns early in the node's setters). The button is made on the
// headless context with the client's texture and sprite services, as its
// title label renders when it is built.
//
// Both paths are timed in the same iterations, interleaved, so they see the
// same machine. Counters: ns (by name, per element), direct_ns (the
// baseline), ratio (ns / direct_ns): the cost of finding the property by
// name and calling it through its form.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/gl_stage.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/GUIProperty/CCButtonPropertySet.h"
#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "kite/CCEngineServices.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/support/StrConv.h"
#include "kite/textures/TextureServices.h"

namespace {

using kite::CCNode;
using kite::StrConv;

constexpr int kBatch = 512;

using kite::extension::CCButtonPropertySet;
using kite::extension::CCControlButton;
using kite::extension::CCNodePropertySet;
using kite::extension::PropertySet;

struct Case {
    const char* a;
    const char* b;
    // The direct path: the conversion of the property's form, then the setter.
    void (*direct)(CCNode* node, const std::string& text);
    // A filled set, and a node of one reference the case releases.
    PropertySet* (*makeSet)();
    CCNode* (*makeNode)();
    // The node needs the drawing stage and the client's services.
    bool staged = false;
};

template <class Set>
PropertySet* FilledSet() {
    PropertySet* set = new Set();
    set->Init();
    return set;
}
CCNode* BareNode() { return new CCNode(); }
CCNode* Button() {
    CCControlButton* button = CCControlButton::create();
    if (button) button->retain();
    return button;
}

void DirectPosition(CCNode* node, const std::string& text) { node->setPosition(kite::CCPointFromString(text.c_str())); }
void DirectScaleX(CCNode* node, const std::string& text) { node->setScaleX(StrConv::parseReal(text, 0)); }
void DirectVisible(CCNode* node, const std::string& text) { node->setVisible(StrConv::parseBool(text, false)); }
// As the property: the colour stored for the button's next layout.
void DirectTitleColor(CCNode* node, const std::string& text) {
    static_cast<CCControlButton*>(node)->setTitleColorForState(kite::CCColor3BFromString(text.c_str()),
                                                               kite::extension::CCControlStateNormal, false);
}

void BM_ByName(benchmark::State& state, const std::string& name, Case c) {
    bench::PooledDirectorStage stage(64, 64);
    if (c.staged) {
        if (!stage.Open(state)) return;
        kite::RegisterTextureServices();
        kite::RegisterSpriteServices();
    }
    {
        std::unique_ptr<PropertySet> set(c.makeSet());
        CCNode* byName = c.makeNode();
        CCNode* direct = c.makeNode();
        if (!byName || !direct) {
            state.SkipWithError("the node could not be made");
            return;
        }
        const std::string texts[2] = {c.a, c.b};

        using Clock = std::chrono::steady_clock;
        double byNameNs = 0.0, directNs = 0.0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            for (int i = 0; i < kBatch; ++i) {
                if (set->isPropertyPresent(name)) set->setProperty(byName, name, texts[i & 1]);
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
        if (set->getProperty(byName, name) != set->getProperty(direct, name))
            state.SkipWithError("the two paths left the nodes apart");
        const double elements = static_cast<double>(state.iterations()) * kBatch;
        state.counters["ns"] = byNameNs / elements;
        state.counters["direct_ns"] = directNs / elements;
        state.counters["ratio"] = directNs > 0.0 ? byNameNs / directNs : 0.0;
        byName->release();
        direct->release();
    }
    if (c.staged) kite::CCClearEngineServices();
}

BENCHMARK_CAPTURE(BM_ByName, Position, std::string("Position"), Case{"{10, 20}", "{30, 40}", DirectPosition, FilledSet<CCNodePropertySet>, BareNode})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ByName, ScaleX, std::string("ScaleX"), Case{"2", "3", DirectScaleX, FilledSet<CCNodePropertySet>, BareNode})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ByName, Visible, std::string("Visible"), Case{"true", "false", DirectVisible, FilledSet<CCNodePropertySet>, BareNode})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_ByName, StateNormalTitleColor, std::string("StateNormalTitleColor"),
                  Case{"FF336699", "FF996633", DirectTitleColor, FilledSet<CCButtonPropertySet>, Button, true})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
