// What a tile effect's step costs, without drawing: BM_ShuffleTiles and
// BM_TurnOffTiles update a 32 × 24 tile grid (768 tiles) at a moving t on a
// headless context. In the same run a plain loop does the same writes by
// hand: each of 768 quads read from an original array, moved, and written
// to the vertex array. Counters: step_us (the effect's update), plain_us
// (the loop) and ratio (effect ÷ loop).
#include <benchmark/benchmark.h>

#include "bench/grid_stage.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionTiledGrid.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/effects/CCGrid.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

using Stage = bench::GridStage;

// The reference: 768 quads of 12 floats, each read, moved by whole points
// and written, as the shuffle does, with no grid in between.
struct PlainQuads {
    std::vector<ccQuad3> original, out;
    explicit PlainQuads(size_t n) : original(n), out(n) {
        for (size_t k = 0; k < n; ++k) {
            const float x = static_cast<float>(k % 32) * 30, y = static_cast<float>(k / 32) * 26;
            original[k].bl = {x, y, 0};
            original[k].br = {x + 30, y, 0};
            original[k].tl = {x, y + 26, 0};
            original[k].tr = {x + 30, y + 26, 0};
        }
    }
    void Step(float t) {
        for (size_t k = 0; k < original.size(); ++k) {
            ccQuad3 q = original[k];
            const float dx = static_cast<float>(static_cast<int>(static_cast<float>(k % 7) * t * 30));
            const float dy = static_cast<float>(static_cast<int>(static_cast<float>(k % 5) * t * 26));
            for (ccVertex3F* c : {&q.bl, &q.br, &q.tl, &q.tr}) {
                c->x += dx;
                c->y += dy;
            }
            out[k] = q;
        }
        benchmark::DoNotOptimize(out.data());
    }
};

void RunTileSteps(benchmark::State& state, CCTiledGrid3DAction* effect) {
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(960, 640));
    effect->startWithTarget(node);
    PlainQuads plain(768);
    double effectSeconds = 0, plainSeconds = 0;
    float t = 0;
    for (auto _ : state) {
        t += 0.001f;
        if (t > 1) t = 0;
        Clock::time_point start = Clock::now();
        effect->update(t);
        effectSeconds += Since(start);
        start = Clock::now();
        plain.Step(t);
        plainSeconds += Since(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["step_us"] = effectSeconds / n * 1e6;
    state.counters["plain_us"] = plainSeconds / n * 1e6;
    state.counters["ratio"] = plainSeconds > 0 ? effectSeconds / plainSeconds : 0;
    effect->stop();
}

void BM_ShuffleTiles(benchmark::State& state) {
    Stage stage;
    if (!stage.Start(state)) return;
    RunTileSteps(state, CCShuffleTiles::create(3, ccg(32, 24), 1));
}
BENCHMARK(BM_ShuffleTiles)->Name("BM_ShuffleTiles/32x24");

void BM_TurnOffTiles(benchmark::State& state) {
    Stage stage;
    if (!stage.Start(state)) return;
    RunTileSteps(state, CCTurnOffTiles::create(3, ccg(32, 24), 1));
}
BENCHMARK(BM_TurnOffTiles)->Name("BM_TurnOffTiles/32x24");

}  // namespace

BENCHMARK_MAIN();
