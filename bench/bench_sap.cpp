// A frame of culling: 10,000 node boxes in a 4096 x 4096 world, 500 of them
// walking a few units a frame, and a 1024 x 768 camera box panning across;
// each frame moves the boxes (UpdateObject), brings the pairs up to date
// (DumpPairs) and reads the camera's pairs (QueryObjectAssociatePairs).
// Against it, a linear scan that moves the same boxes in a plain array and
// tests every box against the camera rectangle.
//
// BM_SapCrowd/N: a game scene's crowd, N boxes of 32 x 32 bouncing inside one
// 960 x 640 screen under a still camera, every box moving every frame (some
// a few units, one in ten jumping anywhere): ns_per_box is a frame's cost over
// N, which stays flat from 10,000 to 50,000 when the culling scales.
// BM_SapCreate/N: the same crowd added in one frame and its pairs found.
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

// Positions bouncing inside one screen, as the sprite benchmark's crowd.
struct Crowd {
    static constexpr float kW = 960, kH = 640, kSide = 32;
    std::vector<float> x, y, dx, dy;
    std::mt19937 rng{7};

    explicit Crowd(int n) {
        std::uniform_real_distribution<float> px(0, kW - kSide), py(0, kH - kSide), v(-3, 3);
        for (int i = 0; i < n; ++i) {
            x.push_back(px(rng));
            y.push_back(py(rng));
            dx.push_back(v(rng));
            dy.push_back(v(rng));
        }
    }
    void Step() {
        std::uniform_real_distribution<float> px(0, kW - kSide), py(0, kH - kSide);
        for (size_t i = 0; i < x.size(); ++i) {
            if (i % 10 == 0) {
                x[i] = px(rng);
                y[i] = py(rng);
                continue;
            }
            x[i] += dx[i];
            y[i] += dy[i];
            if (x[i] < 0 || x[i] > kW - kSide) dx[i] = -dx[i];
            if (y[i] < 0 || y[i] > kH - kSide) dy[i] = -dy[i];
        }
    }
    kmAABB At(size_t i) const { return Box(x[i], y[i], kSide, kSide); }
    static kmAABB Camera() { return Box(0, 0, kW, kH); }
};

void BM_SapCrowd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Crowd crowd(n);
    ArraySAP sap;
    std::vector<int> owners(size_t(n) + 1);
    std::vector<unsigned> handles;
    const unsigned cameraHandle = sap.AddObject(&owners[size_t(n)], Crowd::Camera(), 2, 1);
    for (int i = 0; i < n; ++i) handles.push_back(sap.AddObject(&owners[size_t(i)], crowd.At(size_t(i)), 1, 2));
    sap.DumpPairs();
    size_t seen = 0;
    for (auto _ : state) {
        crowd.Step();
        for (int i = 0; i < n; ++i) sap.UpdateObject(handles[size_t(i)], crowd.At(size_t(i)));
        sap.DumpPairs();
        seen += sap.QueryObjectAssociatePairs(cameraHandle).size();
    }
    state.counters["visible"] = static_cast<double>(seen) / static_cast<double>(state.iterations());
    state.counters["ns_per_box"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SapCrowd)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_SapCreate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Crowd crowd(n);
    std::vector<int> owners(size_t(n) + 1);
    for (auto _ : state) {
        ArraySAP sap;
        sap.AddObject(&owners[size_t(n)], Crowd::Camera(), 2, 1);
        for (int i = 0; i < n; ++i) sap.AddObject(&owners[size_t(i)], crowd.At(size_t(i)), 1, 2);
        benchmark::DoNotOptimize(sap.DumpPairs());
    }
    state.counters["ns_per_box"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SapCreate)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
