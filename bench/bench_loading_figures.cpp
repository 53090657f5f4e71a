// The loading screen's download figures, refreshed once a frame by the
// update flow: microseconds per refresh while the figures change every
// frame (three labels rendered again) and while they stay the same (no
// render), against the baseline of formatting the same three texts alone,
// measured in the same run. The "frame_share" counter is the refresh's
// share of a 16.7 ms frame.
//
//   build/rel/bench/bench_loading_figures
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingLayer.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/TextureServices.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;

constexpr double kFrameSeconds = 1.0 / 60;

// A headless context, a director on a 960 x 640 view and one loading screen.
class Stage {
public:
    bool Open(benchmark::State& state) {
        std::string error;
        GLContextConfig config;
        m_context = GLContext::Create(config, &error);
        if (!m_context) {
            state.SkipWithError(("no GL context: " + error).c_str());
            return false;
        }
        m_context->MakeCurrent();
        doubles::SetRecording(false);
        RegisterTextureServices();
        RegisterSpriteServices();
        m_director = CCDirector::sharedDirector();
        m_director->setOpenGLView(new kite::test::SizedTestView(960, 640));
        m_screen = new CCLoadingLayer();
        return true;
    }
    CCLoadingLayer* screen() { return m_screen; }
    ~Stage() {
        if (!m_director) return;
        m_screen->release();
        m_director->end();
        m_director->mainLoop();
        CCPoolManager::purgePoolManager();
    }

private:
    std::unique_ptr<GLContext> m_context;
    CCDirector* m_director = nullptr;
    CCLoadingLayer* m_screen = nullptr;
};

void FrameShare(benchmark::State& state) {
    state.counters["frame_share"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every refresh shows a new downloaded size and speed: three renders.
void BM_FiguresChanging(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    double bytes = 0;
    for (auto _ : state) {
        bytes += 104858;  // a tenth of a megabyte a frame
        stage.screen()->ShowFigures({bytes / 1000, bytes / 900, bytes, 1024 * 1024});
    }
    FrameShare(state);
}
BENCHMARK(BM_FiguresChanging)->Unit(benchmark::kMicrosecond);

// The same figures every frame (a stalled download): no render.
void BM_FiguresSame(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    for (auto _ : state) stage.screen()->ShowFigures({100, 200, 1048576, 2048});
    FrameShare(state);
}
BENCHMARK(BM_FiguresSame)->Unit(benchmark::kMicrosecond);

// The baseline: the three texts formatted into one buffer, nothing shown.
void BM_FormatOnly(benchmark::State& state) {
    char text[512];
    double bytes = 0;
    for (auto _ : state) {
        bytes += 104858;
        std::snprintf(text, sizeof text, "%s:%.1fKB", "Speed", 0.8 * bytes / 1000 + 0.2 * bytes / 900);
        benchmark::DoNotOptimize(text);
        std::snprintf(text, sizeof text, "%s:%.1f MB/ %.1fMB", "Size", bytes / 1048576, 1024.0);
        benchmark::DoNotOptimize(text);
        std::snprintf(text, sizeof text, "%s:%d%%", "Done", static_cast<int>(bytes / 1048576 / 1024 * 100));
        benchmark::DoNotOptimize(text);
    }
    FrameShare(state);
}
BENCHMARK(BM_FormatOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
