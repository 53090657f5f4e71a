// The map instance's area of interest per frame.
//
// BM_AoiPan: 5,000 objects and 200 zones in an 8192 x 8192 world; a 960 x 640
// camera pans 4 points a frame with the main role at its centre. Each frame
// the scene's visible rectangle moves and the map's update runs (camera box,
// one delivery of the pair changes, reports to a counting callback). The
// baseline, timed in the same loop on the same frames, tests every object
// against the grown camera box and every zone against the main-role box and
// finds enters and leaves by diffing with the previous frame's sets.
// Counters: us and worst_us (the map), base_us (the baseline), ratio.
//
// BM_ClearAll: ClearAllTile with 2,000 objects in view, one leave report
// each; ms per clear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/mat4.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/terrain/CCMapInstance.h"

namespace {

using Clock = std::chrono::steady_clock;
using kite::kmVec2;

constexpr int kObjects = 5000;
constexpr int kZones = 200;
constexpr float kWorld = 8192;
constexpr float kViewW = 960, kViewH = 640;
constexpr float kMargin = 128;

struct CountingCallback final : ITerrianObjectAOICallBack {
    long* reports;
    explicit CountingCallback(long* r) : reports(r) {}
    void ObjectEnterAOI(int, int) override { ++*reports; }
    void ObjectLeaveAOI(int, int) override { ++*reports; }
    void MainRoleEnterZone(int, int) override { ++*reports; }
    void MainRoleLeaveZone(int, int) override { ++*reports; }
    void Free() override { delete this; }
};

struct Rect {
    float x0, y0, x1, y1;
};
bool Overlap(const Rect& a, const Rect& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }

// The scene's visible rectangle as its next visit would set it.
void Show(kite::CCGameScene* scene, float x, float y) {
    kite::kmMat4 m;
    kite::kmGLMatrixMode(kite::KM_GL_PROJECTION);
    kite::kmMat4Identity(&m);
    m.mat[0] = 2.0f / kViewW;
    m.mat[5] = 2.0f / kViewH;
    kite::kmGLLoadMatrix(&m);
    kite::kmGLMatrixMode(kite::KM_GL_MODELVIEW);
    kite::kmMat4Identity(&m);
    m.mat[12] = -(x + kViewW / 2);
    m.mat[13] = -(y + kViewH / 2);
    kite::kmGLLoadMatrix(&m);
    scene->updateCameraSAP();
}

struct World {
    std::vector<Rect> objects, zones;
    World() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(0, kWorld), half(8, 48), zoneHalf(64, 256);
        for (int i = 0; i < kObjects; ++i) {
            const float x = pos(rng), y = pos(rng), h = half(rng);
            objects.push_back(Rect{x - h, y - h, x + h, y + h});
        }
        for (int i = 0; i < kZones; ++i) {
            const float x = pos(rng), y = pos(rng), h = zoneHalf(rng);
            zones.push_back(Rect{x - h, y - h, x + h, y + h});
        }
    }
};

// The brute force: every box against its box, enters and leaves by diff.
struct Baseline {
    std::vector<char> inView, inZone;
    long reports = 0;
    void Frame(const World& world, const Rect& camera, const Rect& role) {
        inView.resize(world.objects.size());
        inZone.resize(world.zones.size());
        for (size_t i = 0; i < world.objects.size(); ++i) {
            const char now = Overlap(world.objects[i], camera);
            reports += now != inView[i];
            inView[i] = now;
        }
        for (size_t i = 0; i < world.zones.size(); ++i) {
            const char now = Overlap(world.zones[i], role);
            reports += now != inZone[i];
            inZone[i] = now;
        }
    }
};

CCMapInstance* MakeMap(kite::CCGameScene* scene, long* reports) {
    CCMapInstance* map = new CCMapInstance();
    map->Init(scene);
    map->SetObjectAOICallback(new CountingCallback(reports));
    return map;
}

void BM_AoiPan(benchmark::State& state) {
    kite::CCDirector::sharedDirector();
    kite::CCGameScene* scene = kite::CCGameScene::create();
    scene->retain();
    const World world;
    long mapReports = 0;
    CCMapInstance* map = MakeMap(scene, &mapReports);
    for (const Rect& r : world.objects)
        map->CreateObjectInfo(0, 0, kmVec2{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2},
                              kmVec2{(r.x1 - r.x0) / 2, (r.y1 - r.y0) / 2});
    for (const Rect& r : world.zones)
        map->CreateZoneInfo(0, 0, kmVec2{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2},
                            kmVec2{(r.x1 - r.x0) / 2, (r.y1 - r.y0) / 2});
    Baseline base;
    float x = 0, step = 4;
    const float y = kWorld / 2;
    auto place = [&]() {
        Show(scene, x, y);
        map->SetMainRolePos(static_cast<int>(x + kViewW / 2), static_cast<int>(y + kViewH / 2));
    };
    place();
    map->update(0);  // the first delivery makes every pair
    double mapTotal = 0, baseTotal = 0, worst = 0;
    for (auto _ : state) {
        x += step;
        if (x < 0 || x + kViewW > kWorld) step = -step;
        place();
        const Clock::time_point t0 = Clock::now();
        map->update(0.016f);
        const Clock::time_point t1 = Clock::now();
        const int rx = static_cast<int>(x + kViewW / 2), ry = static_cast<int>(y + kViewH / 2);
        base.Frame(world, Rect{x - kMargin, y - kMargin, x + kViewW + kMargin, y + kViewH + kMargin},
                   Rect{static_cast<float>(rx - 16), static_cast<float>(ry - 16), static_cast<float>(rx + 16),
                        static_cast<float>(ry + 16)});
        const Clock::time_point t2 = Clock::now();
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        mapTotal += us;
        worst = std::max(worst, us);
        baseTotal += std::chrono::duration<double, std::micro>(t2 - t1).count();
        benchmark::DoNotOptimize(base.reports);
        state.SetIterationTime(us / 1e6);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us"] = mapTotal / n;
    state.counters["worst_us"] = worst;
    state.counters["base_us"] = baseTotal / n;
    state.counters["ratio"] = baseTotal > 0 ? mapTotal / baseTotal : 0;
    state.counters["reports"] = static_cast<double>(mapReports) / n;
    map->release();
    scene->release();
    kite::CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_AoiPan)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ClearAll(benchmark::State& state) {
    kite::CCDirector::sharedDirector();
    kite::CCGameScene* scene = kite::CCGameScene::create();
    scene->retain();
    Show(scene, 0, 0);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> px(0, kViewW), py(0, kViewH);
    long reports = 0;
    double total = 0;
    for (auto _ : state) {
        CCMapInstance* map = MakeMap(scene, &reports);
        for (int i = 0; i < 2000; ++i) map->CreateObjectInfo(i, 0, kmVec2{px(rng), py(rng)}, kmVec2{8, 8});
        map->update(0);
        const long before = reports;
        const Clock::time_point t0 = Clock::now();
        map->ClearAllTile();
        const Clock::time_point t1 = Clock::now();
        if (reports - before != 2000) state.SkipWithError("a leave report per object was expected");
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        total += seconds;
        state.SetIterationTime(seconds);
        map->release();
    }
    state.counters["ms"] = total * 1000.0 / static_cast<double>(state.iterations());
    scene->release();
    kite::CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_ClearAll)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
