// A frame of culling: 10,000 node boxes in a 4096 x 4096 world, 500 of them
// walking a few units a frame, and a 1024 x 768 camera box panning across;
// each frame moves the boxes (UpdateObject), brings the pairs up to date
// (DumpPairs) and reads the camera's pairs (QueryObjectAssociatePairs).
// Against it, a linear scan that moves the same boxes in a plain array and
// tests every box against the camera rectangle.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kite/sap/ArraySAP.h"

namespace {

using kite::kmAABB;
using kite::SweepAndPrune::ArraySAP;

constexpr int kBoxes = 10000;
constexpr int kMoving = 500;
constexpr float kWorld = 4096;
constexpr float kCameraW = 1024, kCameraH = 768;

kmAABB Box(float x, float y, float w, float h) {
    kmAABB b;
    b.min = {x, y, -0.5f};
    b.max = {x + w, y + h, 0.5f};
    return b;
}

struct Scene {
    std::vector<kmAABB> boxes;
    std::vector<float> dx, dy;
    float cameraX = 0, cameraStep = 4;

    Scene() {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(0, kWorld), size(32, 128), step(-2, 2);
        for (int i = 0; i < kBoxes; ++i) boxes.push_back(Box(pos(rng), pos(rng), size(rng), size(rng)));
        for (int i = 0; i < kMoving; ++i) {
            dx.push_back(step(rng));
            dy.push_back(step(rng));
        }
    }
    // Moves the walkers (the first kMoving boxes) and pans the camera.
    void Step() {
        for (int i = 0; i < kMoving; ++i) {
            kmAABB& b = boxes[i];
            b.min.x += dx[i];
            b.max.x += dx[i];
            b.min.y += dy[i];
            b.max.y += dy[i];
        }
        cameraX += cameraStep;
        if (cameraX < 0 || cameraX + kCameraW > kWorld) cameraStep = -cameraStep;
    }
    kmAABB Camera() const { return Box(cameraX, 1600, kCameraW, kCameraH); }
};

void BM_SapFrame(benchmark::State& state) {
    Scene scene;
    ArraySAP sap;
    std::vector<int> owners(kBoxes);
    std::vector<unsigned> handles;
    for (int i = 0; i < kBoxes; ++i) handles.push_back(sap.AddObject(&owners[i], scene.boxes[i], 1, 2));
    int camera = 0;
    const unsigned cameraHandle = sap.AddObject(&camera, scene.Camera(), 2, 1);
    sap.DumpPairs();
    size_t seen = 0;
    for (auto _ : state) {
        scene.Step();
        for (int i = 0; i < kMoving; ++i) sap.UpdateObject(handles[i], scene.boxes[i]);
        sap.UpdateObject(cameraHandle, scene.Camera());
        sap.DumpPairs();
        seen += sap.QueryObjectAssociatePairs(cameraHandle).size();
    }
    state.counters["visible"] = static_cast<double>(seen) / state.iterations();
}
BENCHMARK(BM_SapFrame)->Unit(benchmark::kMicrosecond);

void BM_LinearScanFrame(benchmark::State& state) {
    Scene scene;
    std::vector<const kmAABB*> visible;
    size_t seen = 0;
    for (auto _ : state) {
        scene.Step();
        const kmAABB cam = scene.Camera();
        visible.clear();
        for (const kmAABB& b : scene.boxes) {
            if (b.max.x >= cam.min.x && cam.max.x >= b.min.x && b.max.y >= cam.min.y && cam.max.y >= b.min.y)
                visible.push_back(&b);
        }
        seen += visible.size();
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = static_cast<double>(seen) / state.iterations();
}
BENCHMARK(BM_LinearScanFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
