// The game scene's frame and picking.
//
// Frame: N nodes in group 60 scattered over a 16000 x 16000 world, 5 % of
// them taking a step (up to 16 units, as characters walk) each frame, the
// camera panning; one director frame (scheduler tick, visit, pool drain) per
// iteration. Culled: the camera shows 960 x 640
// of the world. Unculled: the same scene with the camera zoomed out over the
// whole world, so every node is stamped and drawn. The empty frame (no
// nodes) is the director's own share.
//
// Teleport: as Frame, but the moving nodes jump anywhere in the world: each
// jump walks the node's end points through the sweep-and-prune arrays.
//
// Pick: 1,000 nodes under one point, each its own pick info, one
// IntersectQuery per iteration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "kite/CCCamera.h"
#include "kite/CCDirector.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/platform/linux/CCEGLView.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;

class Counted : public CCNode {
public:
    void draw() override { ++s_draws; }
    static long s_draws;
};
long Counted::s_draws = 0;

CCDirector* Director() {
    CCDirector* director = CCDirector::sharedDirector();
    if (!director->getOpenGLView()) director->setOpenGLView(new kite::test::SizedTestView(960, 640));
    return director;
}

void BM_GameSceneFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool culled = state.range(1) != 0;
    const bool teleport = state.range(2) != 0;
    CCDirector* director = Director();
    CCGameScene* scene = CCGameScene::create();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> place(-8000, 8000), step(-16, 16);
    std::uniform_int_distribution<int> pick(0, count > 0 ? count - 1 : 0);
    std::vector<CCNode*> nodes;
    for (int i = 0; i < count; ++i) {
        Counted* node = new Counted();
        node->setContentSize(CCSize(48, 64));
        node->setPosition(place(rng), place(rng));
        scene->addToRenderGroup(node, 60, 0, 0);
        node->release();
        nodes.push_back(node);
    }
    if (!culled) scene->getCamera()->setScale(40);  // 38400 x 25600: the whole world
    director->runWithScene(scene);
    director->mainLoop();

    long frames = 0;
    Counted::s_draws = 0;
    for (auto _ : state) {
        const double t = static_cast<double>(frames++) * 0.01;
        const float x = static_cast<float>(4000 * std::sin(t)), y = static_cast<float>(4000 * std::cos(t));
        scene->getCamera()->setEyeXYZ(x, y, director->getZEye());
        scene->getCamera()->setCenterXYZ(x, y, 0);
        for (int m = 0; m < count / 20; ++m) {
            CCNode* node = nodes[pick(rng)];
            if (teleport)
                node->setPosition(place(rng), place(rng));
            else
                node->setPosition(node->getPositionX() + step(rng), node->getPositionY() + step(rng));
        }
        director->mainLoop();
    }
    state.counters["nodes"] = count;
    state.counters["drawn_per_frame"] = static_cast<double>(Counted::s_draws) / static_cast<double>(frames);
    director->replaceScene(CCScene::create());
    director->mainLoop();
}
BENCHMARK(BM_GameSceneFrame)
    ->ArgNames({"nodes", "culled", "teleport"})
    ->Args({0, 1, 0})
    ->Args({5000, 1, 0})
    ->Args({5000, 0, 0})
    ->Args({20000, 1, 0})
    ->Args({20000, 0, 0})
    ->Args({5000, 1, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_IntersectQuery(benchmark::State& state) {
    CCDirector* director = Director();
    CCGameScene* scene = CCGameScene::create();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> jitter(-30, 0);
    for (int i = 0; i < 1000; ++i) {
        CCNode* node = new CCNode();
        node->setContentSize(CCSize(48, 64));
        node->setPosition(jitter(rng), jitter(rng));
        node->setPickInfo(i + 1);
        node->setPickType(1);
        scene->addToRenderGroup(node, 60, 0, 0);
        node->release();
    }
    director->runWithScene(scene);
    director->mainLoop();
    IntersectResult result;
    for (auto _ : state) {
        result.nodes.clear();
        scene->IntersectQuery(480, 320, result, 1);  // the world's origin
        benchmark::DoNotOptimize(result.nodes.data());
    }
    state.counters["picked"] = static_cast<double>(result.nodes.size());
    director->replaceScene(CCScene::create());
    director->mainLoop();
}
BENCHMARK(BM_IntersectQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
