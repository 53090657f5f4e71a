// GL calls and CPU time of a frame of 1,000 colour layers on the headless
// context, against the state requests the draws hand to the caches.
//
// Each colour-layer draw asks for: its program (1), the three built-in
// matrices (3 uniform sets), vertex-array object 0 and the four attribute
// arrays (1 + 4), and its blend pair (1): 10 requests. Without the caches
// every request would reach GL, the blend pair as two calls (enable and
// function): 11 GL calls, plus the 3 the draw always makes (two attribute
// pointers and the draw), 14 per layer. The counters report, per frame:
//   gl_calls          calls that reached GL (counted at GL's entry points)
//   state_requests    requests made to the state cache and the uniform memory
//   uncached_gl_calls what the same frame would cost without them
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "kite/CCDirector.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/platform/linux/CCEGLView.h"
#include "tests/support/test_view.h"
#include "linux/gl/GLContext.h"
#include "tests/support/gl_call_counter.h"

namespace {

using namespace kite;

constexpr int kLayers = 1000;
constexpr int kRequestsPerLayer = 10;
constexpr int kUncachedCallsPerLayer = 14;

void BM_ColourLayerFrame(benchmark::State& state) {
    std::string error;
    GLContextConfig config;
    config.width = 64;
    config.height = 64;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &error);
    if (!context) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    context->MakeCurrent();
    doubles::SetRecording(false);
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(new kite::test::SizedTestView(64, 64));
    director->setProjection(kCCDirectorProjection2D);

    // Small layers spread over the view, each of its own colour: every one
    // has its own model-view matrix, as in a real interface.
    CCNode* root = CCNode::create();
    root->retain();
    for (int i = 0; i < kLayers; ++i) {
        CCLayerColor* layer = CCLayerColor::create(
            ccc4(static_cast<GLubyte>(i * 7), static_cast<GLubyte>(i * 13), static_cast<GLubyte>(i * 29), 200), 6, 6);
        layer->setPosition(CCPoint(static_cast<float>(i % 58 - 32), static_cast<float>(i / 58 % 58 - 32)));
        root->addChild(layer);
    }

    root->visit();  // the first frame sets up what later frames keep
    glFinish();
    test::ResetGLCallCounts();
    root->visit();
    const unsigned calls = test::GLCallTotal();
    const unsigned draws = test::GLCallCount(test::kGLDrawArrays);
    const unsigned uniforms = test::GLCallCount(test::kGLUniform);

    for (auto _ : state) {
        root->visit();
        glFinish();
    }

    state.counters["gl_calls"] = calls;
    state.counters["state_requests"] = kLayers * kRequestsPerLayer;
    state.counters["uncached_gl_calls"] = kLayers * kUncachedCallsPerLayer;
    state.counters["draws"] = draws;
    state.SetLabel("per frame: " + std::to_string(calls) + " GL calls (" + std::to_string(uniforms) +
                   " uniforms, " + std::to_string(draws) + " draws) for " +
                   std::to_string(kLayers * kRequestsPerLayer) + " requests");

    root->release();
    CCPoolManager::purgePoolManager();
    director->end();
    director->mainLoop();
}
BENCHMARK(BM_ColourLayerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
