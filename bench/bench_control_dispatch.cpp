// One control event sent to N target-and-action invocations
// (CCControl::sendActionsForControlEvents: the bit's list taken into the
// retained batch, each invocation's member function called, the batch let
// go), against a std::vector of N std::function calls of the same member
// function in the same run: the least a dispatch can do. Counters:
// ns_per_send, base_ns (per loop of N calls), ratio (send / baseline) and
// allocs (heap allocations per send, counted by wrapping the C allocator;
// expected 0).
//
// BM_SiblingControls/N: a layer holding N sibling controls (10 x 10 points
// each, on a grid) added to the running scene on the headless context, and
// the first frame after it: every control registers with the touch
// dispatcher as it enters, and the frame's visit hands each one its
// draw-order touch priority. Baseline, in the same run: the same N plain
// nodes added and drawn. Counters: ns_per_control (add and first frame, per
// control), base_ns (per node), ratio; the controls' cost per unit is read
// across N, and a cost that grows with N shows as a growing ns_per_control.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/linux/CCEGLView.h"
#include "linux/gl/GLContext.h"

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

constexpr int kViewWidth = 960;
constexpr int kViewHeight = 640;

// A headless context with the director drawing on the shared view and a
// running scene.
class Stage {
public:
    bool Open(benchmark::State& state) {
        std::string error;
        kite::GLContextConfig config;
        config.width = kViewWidth;
        config.height = kViewHeight;
        m_context = kite::GLContext::Create(config, &error);
        if (!m_context) {
            state.SkipWithError(("no GL context: " + error).c_str());
            return false;
        }
        m_context->MakeCurrent();
        kite::doubles::SetRecording(false);
        kite::CCEGLView* view = kite::CCEGLView::sharedOpenGLView();
        view->setFrameSize(kViewWidth, kViewHeight);
        view->setDesignResolutionSize(kViewWidth, kViewHeight, kite::kResolutionExactFit);
        m_director = kite::CCDirector::sharedDirector();
        m_director->setOpenGLView(view);
        m_director->setProjection(kite::kCCDirectorProjection2D);
        kite::CCPoolManager::sharedPoolManager()->push();
        m_scene = kite::CCScene::create();
        m_director->runWithScene(m_scene);
        m_director->mainLoop();
        return true;
    }
    ~Stage() {
        if (!m_director) return;
        kite::CCPoolManager::sharedPoolManager()->pop();
        m_director->end();
        m_director->mainLoop();
        kite::CCPoolManager::purgePoolManager();
    }
    kite::CCDirector* director() { return m_director; }
    kite::CCScene* scene() { return m_scene; }

private:
    std::unique_ptr<kite::GLContext> m_context;
    kite::CCDirector* m_director = nullptr;
    kite::CCScene* m_scene = nullptr;
};

// N siblings of 10 x 10 points on a grid under one plain layer.
template <class Make>
kite::CCLayer* Siblings(int n, Make make) {
    kite::CCLayer* layer = kite::CCLayer::create();
    layer->retain();
    for (int i = 0; i < n; ++i) {
        kite::CCNode* node = make();
        node->setContentSize(kite::CCSize(10, 10));
        node->setPosition(kite::CCPoint(static_cast<float>(i % 96) * 10 - kViewWidth / 2,
                                        static_cast<float>((i / 96) % 64) * 10 - kViewHeight / 2));
        layer->addChild(node);
    }
    return layer;
}

// The layer added and the first frame drawn; the layer taken off again
// (outside the time) and dropped.
Clock::duration AddAndDraw(Stage& stage, kite::CCLayer* layer) {
    const Clock::time_point t0 = Clock::now();
    stage.scene()->addChild(layer);
    stage.director()->mainLoop();
    const Clock::duration time = Clock::now() - t0;
    layer->removeFromParentAndCleanup(true);
    layer->release();
    stage.director()->mainLoop();
    return time;
}

void BM_SiblingControls(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Stage stage;
    if (!stage.Open(state)) return;
    Clock::duration controlTime{}, baseTime{};
    for (auto _ : state) {
        kite::CCLayer* controls = Siblings(n, [] { return kite::extension::CCControl::create(); });
        controlTime += AddAndDraw(stage, controls);
        kite::CCLayer* plain = Siblings(n, [] { return kite::CCNode::create(); });
        baseTime += AddAndDraw(stage, plain);
    }
    const double units = static_cast<double>(state.iterations()) * n;
    state.counters["ns_per_control"] = Nanos(controlTime) / units;
    state.counters["base_ns"] = Nanos(baseTime) / units;
    state.counters["ratio"] = Nanos(controlTime) / Nanos(baseTime);
}
BENCHMARK(BM_SiblingControls)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
