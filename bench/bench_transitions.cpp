// One second of a scene transition (60 frames at 60 Hz) between two scenes
// of 200 colour layers each, on the headless context: the engine frame
// (director main loop with the transition running) against the baseline of
// a plain frame that clears and draws both scenes one after the other with
// no transition. Both end each frame with glFinish, so the driver's work is
// inside both figures. Counters: frame_ms and plain_ms per frame, their
// ratio, and the draw calls of one engine frame. snapshot_ms is what the
// frame that enters the transition costs over an average later frame: the
// one-time snapshots into render textures (and grid set-up) of onEnter.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/doubles/StandIns.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/layers_scenes_transitions_nodes/CCTransition.h"
#include "kite/layers_scenes_transitions_nodes/CCTransitionPageTurn.h"
#include "kite/layers_scenes_transitions_nodes/CCTransitionProgress.h"
#include "kite/textures/TextureServices.h"
#include "linux/gl/GLContext.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 480, kHeight = 320, kLayers = 200, kFrames = 60;

CCScene* MakeScene(GLubyte red, GLubyte blue) {
    CCScene* scene = CCScene::create();
    for (int i = 0; i < kLayers; ++i) {
        CCLayerColor* layer = CCLayerColor::create(ccc4(red, static_cast<GLubyte>(i), blue, 255), 40, 30);
        layer->setPosition(CCPoint(static_cast<float>((i * 37) % (kWidth - 40)),
                                   static_cast<float>((i * 23) % (kHeight - 30))));
        scene->addChild(layer);
    }
    return scene;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_Transition(benchmark::State& state, std::function<CCTransitionScene*(CCScene*)> make) {
    std::string error;
    GLContextConfig config;
    config.width = kWidth;
    config.height = kHeight;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &error);
    if (!context) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    test::FakeClock clock;
    doubles::SetRecording(false);
    RegisterTextureServices();
    doubles::RegisterStandIns();
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(new test::SizedTestView(kWidth, kHeight));
    director->setProjection(kCCDirectorProjection3D);
    auto frame = [&] {
        clock.AdvanceMicros(16667);
        director->mainLoop();
    };
    director->runWithScene(MakeScene(255, 0));
    frame();

    double engine = 0, plain = 0, first = 0;
    unsigned draws = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CCScene* out = MakeScene(255, 0);
        director->replaceScene(out);
        frame();
        CCScene* in = MakeScene(0, 255);
        director->replaceScene(make(in));
        state.ResumeTiming();

        Clock::time_point start = Clock::now();
        for (int i = 0; i < kFrames; ++i) {
            const unsigned before = g_uNumberOfDraws;
            frame();
            glFinish();
            draws = g_uNumberOfDraws - before;
            if (i == 0) first += Ms(Clock::now() - start);
        }
        engine += Ms(Clock::now() - start);

        start = Clock::now();
        for (int i = 0; i < kFrames; ++i) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            out->visit();
            in->visit();
            glFinish();
        }
        plain += Ms(Clock::now() - start);
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["frame_ms"] = engine / frames;
    state.counters["plain_ms"] = plain / frames;
    state.counters["ratio"] = plain > 0 ? engine / plain : 0;
    state.counters["draws"] = draws;
    const double later = frames > state.iterations() ? (engine - first) / (frames - state.iterations()) : 0;
    state.counters["snapshot_ms"] = state.iterations() ? first / state.iterations() - later : 0;

    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    CCClearEngineServices();
}

BENCHMARK_CAPTURE(BM_Transition, SlideInL, [](CCScene* in) { return CCTransitionSlideInL::create(1, in); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transition, RotoZoom, [](CCScene* in) { return CCTransitionRotoZoom::create(1, in); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transition, PageTurn,
                  [](CCScene* in) -> CCTransitionScene* { return CCTransitionPageTurn::create(1, in, false); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transition, CrossFade, [](CCScene* in) { return CCTransitionCrossFade::create(1, in); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transition, ProgressRadialCCW,
                  [](CCScene* in) { return CCTransitionProgressRadialCCW::create(1, in); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transition, ZoomFlipX, [](CCScene* in) { return CCTransitionZoomFlipX::create(1, in); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transition, FadeTR, [](CCScene* in) { return CCTransitionFadeTR::create(1, in); })
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
