// Affectors at work: one affector walking 10,000 particles of a technique
// (ProcessParticles: the window, admission and EffectParticle per
// particle), for Colour with 4 keys, Scale, Rotation, LinearForce and Vortex.
// Each class that takes a rule gets a curve of 16 points; the particles'
// age fractions fall along the list, so the curve's search restarts on every
// particle, as it does for particles emitted one after another.
//
// The baseline does the same arithmetic inlined on an array of plain
// structs: age fraction, a std::upper_bound plus lerp for the curve (a scan
// of 4 keys for the colours), and the class's update.
//
// Both are timed inside the same iterations, interleaved, so they see the
// same machine. Counters: ns_per_particle (the affector), base_ns (the
// baseline), ratio (affector / baseline), allocs (allocations per particle,
// 0 expected).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleAffector.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/particle_system/DynamicAttribute.h"

#include "bench/counting_malloc.h"

namespace {

using namespace kite;

constexpr int kParticles = 10000;
constexpr int kPoints = 16;
constexpr float kDt = 0.016f;

enum Kind { kColour, kScale, kRotation, kLinearForce, kVortex };
const char* const kTypes[] = {"Colour", "Scale", "Rotation", "LinearForce", "Vortex"};

// ----- the baseline

struct Curve {
    float x[kPoints];
    float y[kPoints];
};

Curve MakeCurve() {
    Curve c;
    for (int i = 0; i < kPoints; ++i) {
        c.x[i] = static_cast<float>(i) / (kPoints - 1);
        c.y[i] = 40.0f + (i % 3) * 10.0f + static_cast<float>(i);
    }
    return c;
}

std::string CurveText(const Curve& c) {
    std::string text = "curve_linear:";
    for (int i = 0; i < kPoints; ++i) text += std::to_string(c.x[i]) + " " + std::to_string(c.y[i]) + "|";
    return text;
}

inline float Eval(const Curve& c, float t) {
    const float* after = std::upper_bound(c.x, c.x + kPoints, t);
    if (after == c.x) return c.y[0];
    if (after == c.x + kPoints) return c.y[kPoints - 1];
    const int i = static_cast<int>(after - c.x);
    return c.y[i - 1] + (c.y[i] - c.y[i - 1]) * ((t - c.x[i - 1]) / (c.x[i] - c.x[i - 1]));
}

struct Plain {
    float pos[3], dir[3];
    float ttl, total;
    float w, h, d;
    float rot;
    float col[4];
};

const float kKeys[4] = {0.0f, 0.3f, 0.6f, 1.0f};
const float kColours[4][4] = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 1, 0.5f}, {0, 0, 1, 0}};

inline void PlainStep(Kind kind, const Curve& c, Plain& p) {
    if (!(p.ttl > 0.0f)) return;
    const float t = (p.total - p.ttl) / p.total;
    switch (kind) {
    case kColour: {
        int k = 0;
        while (k < 4 && kKeys[k] <= t) ++k;
        const int e = k == 0 ? 0 : k - 1;
        if (e == 3) {
            std::copy(kColours[3], kColours[3] + 4, p.col);
            break;
        }
        const float f = (t - kKeys[e]) / (kKeys[e + 1] - kKeys[e]);
        for (int i = 0; i < 4; ++i) p.col[i] = kColours[e][i] + (kColours[e + 1][i] - kColours[e][i]) * f;
        break;
    }
    case kScale: {
        const float s = std::min(kDt, p.ttl);
        const float v = Eval(c, t) * s;
        p.w = std::max(p.w + v, 0.0f);
        p.h = std::max(p.h + v, 0.0f);
        p.d = std::max(p.d + v, 0.0f);
        break;
    }
    case kRotation:
        p.rot += Eval(c, t) * kDt;
        if (p.rot > 360.0f) p.rot -= 360.0f;
        break;
    case kLinearForce: {
        const float e = std::min(kDt, p.ttl) * Eval(c, t);
        p.dir[1] += -1.0f * e;
        break;
    }
    case kVortex: {
        // The axis (0, 0, 1) normalised, as the affector takes any length.
        const float a[3] = {0.0f, 0.0f, 1.0f};
        const float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const float half = Eval(c, t) * kDt * 0.017453f * 0.5f;
        const float s = std::sin(half) / len;
        const float q[3] = {a[0] * s, a[1] * s, a[2] * s};
        const float qw = std::cos(half);
        // v + 2w (q x v) + 2 q x (q x v), for both vectors.
        for (float* v : {p.pos, p.dir}) {
            const float cx = q[1] * v[2] - q[2] * v[1], cy = q[2] * v[0] - q[0] * v[2], cz = q[0] * v[1] - q[1] * v[0];
            const float ccx = q[1] * cz - q[2] * cy, ccy = q[2] * cx - q[0] * cz, ccz = q[0] * cy - q[1] * cx;
            v[0] += 2.0f * (qw * cx + ccx);
            v[1] += 2.0f * (qw * cy + ccy);
            v[2] += 2.0f * (qw * cz + ccz);
        }
        break;
    }
    }
}

// ----- the affector

void BM_Affector(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const Curve curve = MakeCurve();

    CCMyParticleSystem* effect = new CCMyParticleSystem("bench");
    effect->SetIsTemplate(true);
    effect->SetCycleTotalTime(1e9f);
    CCParticleTechnique* technique = effect->CreateTechnique();
    CCParticleAffector* affector = technique->CreateAffector(kTypes[kind], nullptr, false);
    const std::string rule = CurveText(curve);
    switch (kind) {
    case kColour:
        affector->SetAttribute("time_colour_list", "0 1 0 0 1|0.3 1 1 0 1|0.6 0 1 1 0.5|1 0 0 1 0");
        break;
    case kScale:
        affector->SetAttribute("scale_xyz", rule.c_str());
        break;
    case kRotation:
        affector->SetAttribute("rot_speed", rule.c_str());
        break;
    case kLinearForce:
        affector->SetAttribute("dyn_force", rule.c_str());
        break;
    case kVortex:
        affector->SetAttribute("vortex_rot_speed", rule.c_str());
        break;
    }

    // Ages fall along the list: the newest particles come last.
    std::vector<CCParticle> records(kParticles);
    std::vector<Plain> plain(kParticles);
    std::list<CCParticle*>& active = technique->GetActiveParticles();
    for (int i = 0; i < kParticles; ++i) {
        const float age = 1.0f - static_cast<float>(i) / kParticles;
        CCParticle& r = records[i];
        r.m_fTotalTimeToLive = 2.0f;
        r.m_fTimeToLive = 2.0f - 1.9f * age;
        r.m_vPosition = kmVec3{10.0f, 0.0f, 0.0f};
        r.m_vDirection = kmVec3{0.0f, 1.0f, 0.0f};
        r.m_fWidth = r.m_fHeight = r.m_fDepth = 8.0f;
        active.push_back(&r);
        plain[i] = Plain{{10, 0, 0}, {0, 1, 0}, r.m_fTimeToLive, 2.0f, 8, 8, 8, 0, {1, 1, 1, 1}};
    }

    using Clock = std::chrono::steady_clock;
    double affectorNs = 0.0, baseNs = 0.0;
    long allocations = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        const auto t0 = Clock::now();
        affector->ProcessParticles(kDt);
        const auto t1 = Clock::now();
        g_counting = false;
        allocations += g_allocations.load();
        for (Plain& p : plain) PlainStep(kind, curve, p);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        const double span = std::chrono::duration<double, std::nano>(t1 - t0).count();
        affectorNs += span;
        baseNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        state.SetIterationTime(span * 1e-9);
    }
    benchmark::DoNotOptimize(plain.data());
    const double particles = static_cast<double>(state.iterations()) * kParticles;
    state.counters["ns_per_particle"] = affectorNs / particles;
    state.counters["base_ns"] = baseNs / particles;
    state.counters["ratio"] = baseNs > 0.0 ? affectorNs / baseNs : 0.0;
    state.counters["allocs"] = static_cast<double>(allocations) / particles;
    state.SetLabel(kTypes[kind]);

    active.clear();
    effect->release();
    CCParticleDataManager::PurgeParticleDataMgr();
}
BENCHMARK(BM_Affector)
    ->Arg(kColour)
    ->Arg(kScale)
    ->Arg(kRotation)
    ->Arg(kLinearForce)
    ->Arg(kVortex)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
