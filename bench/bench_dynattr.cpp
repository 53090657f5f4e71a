// Evaluating a curved dynamic attribute of 16 points, as emitters ask (times
// rising through a cycle, so the search walks on from its last segment) and
// as affectors ask (each particle's age fraction in turn, falling along the
// list, so every call searches again), against a plain std::upper_bound
// plus a lerp over the same points and times.
//
// Both are timed inside the same iterations, interleaved, so they see the
// same machine. Counters: ns_per_eval (the curve), base_ns (the baseline),
// ratio (curve / baseline), allocs (allocations per evaluation, 0 expected).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "kite/particle_system/DynamicAttribute.h"

#include "bench/counting_malloc.h"

namespace {

using kite::DynamicAttributeCurved;
using kite::kmVec2;

constexpr int kPoints = 16;
constexpr int kEvals = 4096;

std::vector<kmVec2> CurvePoints() {
    std::vector<kmVec2> points;
    for (int i = 0; i < kPoints; ++i) {
        const float x = static_cast<float>(i) / (kPoints - 1);
        points.push_back({x, (i % 3) * 10.0f - static_cast<float>(i)});
    }
    return points;
}

// Times in [0, 1): rising over the whole run, or falling.
std::vector<float> Times(bool rising) {
    std::vector<float> times(kEvals);
    for (int i = 0; i < kEvals; ++i) {
        const float f = static_cast<float>(i) / kEvals;
        times[i] = rising ? f : 1.0f - f;
    }
    return times;
}

float Baseline(const std::vector<kmVec2>& p, float x) {
    const auto after = std::upper_bound(p.begin(), p.end(), x, [](float t, const kmVec2& q) { return t < q.x; });
    if (after == p.begin()) return p.front().y;
    if (after == p.end()) return p.back().y;
    const kmVec2& a = *(after - 1);
    const kmVec2& b = *after;
    return a.y + (b.y - a.y) * ((x - a.x) / (b.x - a.x));
}

void BM_CurveEval(benchmark::State& state) {
    const bool rising = state.range(0) != 0;
    const std::vector<kmVec2> points = CurvePoints();
    const std::vector<float> times = Times(rising);
    DynamicAttributeCurved curve;
    for (const kmVec2& p : points) curve.AddControlPoint(p);
    curve.ProcessControlPoints();

    g_allocations = 0;
    g_counting = true;
    int* probe = new int(1);
    benchmark::DoNotOptimize(probe);
    delete probe;
    g_counting = false;
    if (g_allocations.load() != 1) state.SkipWithError("the allocation counter does not see new");

    using Clock = std::chrono::steady_clock;
    double curveNs = 0.0, baseNs = 0.0;
    long allocations = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        const auto t0 = Clock::now();
        for (float t : times) benchmark::DoNotOptimize(curve.GetValue(t));
        const auto t1 = Clock::now();
        g_counting = false;
        allocations += g_allocations.load();
        for (float t : times) benchmark::DoNotOptimize(Baseline(points, t));
        const auto t2 = Clock::now();
        const double curveSpan = std::chrono::duration<double, std::nano>(t1 - t0).count();
        curveNs += curveSpan;
        baseNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        state.SetIterationTime(curveSpan * 1e-9);
    }
    const double evals = static_cast<double>(state.iterations()) * kEvals;
    state.counters["ns_per_eval"] = curveNs / evals;
    state.counters["base_ns"] = baseNs / evals;
    state.counters["ratio"] = baseNs > 0.0 ? curveNs / baseNs : 0.0;
    state.counters["allocs"] = static_cast<double>(allocations) / evals;
    state.SetLabel(rising ? "rising (emitter)" : "falling (affector)");
}
BENCHMARK(BM_CurveEval)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
