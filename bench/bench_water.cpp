// The water effect's cost of adding cells.
//
// BM_WaterAdd/1000: AddElement for the 1,000 cells of a 40 x 25 lake on a
// game scene of a running director (four blenders, four sprites, four mask
// sprites and four csprite animations a cell, the neighbour updates), in
// microseconds a cell, timed against a plain baseline that keeps the same
// cell map and shore bits without any node, in the same run. The effect is
// deleted (its quarters removed from the scene) outside the timed part.
//
// The frame benchmark against a raw GLES2 reference is not written yet.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "bench/gl_stage.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/TextureServices.h"
#include "kite/water/CCWaterEffect.h"
#include "kite/water/CCWaterEffectManager.h"

namespace {

using Clock = std::chrono::steady_clock;
using kite::CCWaterEffect;
using kite::MapCoord;

const int kLakeWidth = 40;

// The same bookkeeping as the effect, without nodes: a map of cells and the
// shore bits kept up as neighbours come.
struct PlainLake {
    std::map<MapCoord, unsigned int> cells;
    bool Add(int x, int y) {
        static const int kOffsets[8][3] = {{-1, 0, 1},  {-1, -1, 4}, {0, -1, 2}, {1, -1, 8},
                                           {1, 0, 128}, {1, 1, 32},  {0, 1, 64}, {-1, 1, 16}};
        auto made = cells.insert({MapCoord(x, y), 0u});
        if (!made.second) return false;
        for (const auto& o : kOffsets) {
            auto other = cells.find(MapCoord(x + o[0], y + o[1]));
            if (other == cells.end()) made.first->second |= o[2];
            else other->second ^= 128u / o[2];
        }
        return true;
    }
};

void BM_WaterAdd(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    kite::CCClearEngineServices();
    kite::RegisterTextureServices();
    kite::RegisterSpriteServices();
    kite::CCDirector* director = nullptr;
    std::unique_ptr<kite::GLContext> context = bench::OpenDirectorStage(state, 256, 256, &director);
    if (!context) return;
    kite::CCGameScene* scene = kite::CCGameScene::create();
    director->runWithScene(scene);
    director->mainLoop();
    kite::CCWaterEffectManager* mgr = kite::CCWaterEffectManager::SharedWaterEffectMgr();
    mgr->InitWaterPath("water", "mask.csprite", 256, 256);
    mgr->UpdateSenceInfo(10240, 6400);

    double us = 0, baseUs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        mgr->CreateWaterEffect(scene, "lake", 1.0f);
        CCWaterEffect* lake = mgr->GetWaterEffect(scene, "lake");
        for (int i = 0; i < count; ++i) lake->AddElement(i % kLakeWidth, i / kLakeWidth);
        auto end = Clock::now();
        us += std::chrono::duration<double, std::micro>(end - start).count();

        start = Clock::now();
        PlainLake plain;
        for (int i = 0; i < count; ++i) plain.Add(i % kLakeWidth, i / kLakeWidth);
        benchmark::DoNotOptimize(plain.cells.size());
        end = Clock::now();
        baseUs += std::chrono::duration<double, std::micro>(end - start).count();

        state.PauseTiming();
        mgr->DelWaterEffect(scene, "lake");
        kite::CCPoolManager::sharedPoolManager()->pop();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations()) * count;
    state.counters["us_per_cell"] = us / n;
    state.counters["base_us_per_cell"] = baseUs / n;
    state.counters["ratio"] = us / baseUs;
    director->end();
    director->mainLoop();
    kite::CCPoolManager::purgePoolManager();
    kite::CCWaterEffectManager::PurgeWaterEffectMgr();
    kite::CCClearEngineServices();
}
BENCHMARK(BM_WaterAdd)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
