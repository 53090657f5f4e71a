// One effect of 10 techniques, each with a quota of 500 particles held full
// (25 particles a frame living 0.32 s at 0.016 s a frame), stepped through
// the effect's frame update, against a plain struct-array loop that does the
// same work per technique: expire (swap-remove), emit 25 particles at
// (n, 0, 0) and move every particle by its direction.
//
// Both are timed inside the same iterations, interleaved, so they see the
// same machine. Counters: frame_us (the effect, per frame), base_us (the
// loop), ratio (effect / loop), allocs_per_frame (0 expected once the pools
// are full).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "tests/support/fx_test_types.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// Kept out of line, so the compiler pairs them with the operator new above
// rather than with malloc.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kTechniques = 10;
constexpr int kQuota = 500;
constexpr int kPerFrame = 25;
constexpr float kLife = 0.32f;
constexpr float kDt = 0.016f;

// The same work on plain arrays.
struct Plain {
    struct P {
        float pos[3];
        float dir[3];
        float ttl;
    };
    std::vector<P> particles[kTechniques];
    unsigned emitted[kTechniques] = {};

    Plain() {
        for (auto& list : particles) list.reserve(kQuota);
    }
    void Frame(float dt) {
        for (int t = 0; t < kTechniques; ++t) {
            std::vector<P>& list = particles[t];
            for (size_t i = 0; i < list.size();) {
                if (list[i].ttl >= dt) {
                    list[i].ttl -= dt;
                    ++i;
                } else {
                    list[i] = list.back();
                    list.pop_back();
                }
            }
            for (int k = 0; k < kPerFrame && list.size() < kQuota; ++k) {
                const float offset = dt * k / kPerFrame;
                list.push_back(P{{static_cast<float>(emitted[t]++) + offset, 0, 0}, {1, 0, 0}, kLife});
            }
            for (P& p : list) {
                const float step = p.ttl < dt ? p.ttl : dt;
                for (int c = 0; c < 3; ++c) p.pos[c] += p.dir[c] * step;
            }
        }
    }
};

std::string Script() {
    std::string xml = "<ParticleSystem>";
    for (int t = 0; t < kTechniques; ++t) {
        xml += "<Technique><particle_quota>" + std::to_string(kQuota) +
               "</particle_quota><render type=\"TestRenderer\"/><Emitter type=\"TestEmitter\"><count>" +
               std::to_string(kPerFrame) + "</count><life>" + std::to_string(kLife) + "</life></Emitter></Technique>";
    }
    return xml + "</ParticleSystem>";
}

void BM_TechniqueFrame(benchmark::State& state) {
    kite::CCClearEngineServices();
    kite::CCParticleDataManager::RegisterWithDirector();
    kite::CCDirector* director = kite::CCDirector::sharedDirector();
    kite::test::RegisterFxTestTypes();
    const std::string xml = Script();
    kite::CCMyParticleSystem* tmpl =
        kite::CCParticleDataManager::SharedParticleDataMgr()->ParseScriptWithData(xml.data(), xml.size(), "bench");
    kite::CCMyParticleSystem* effect = kite::CCMyParticleSystem::CopyData(tmpl, nullptr);
    effect->retain();
    Plain plain;
    for (int i = 0; i < 100; ++i) {  // to the steady state
        effect->UpdateAllTechnique(kDt);
        plain.Frame(kDt);
    }
    if (effect->GetTotalActiveNum() < static_cast<unsigned long>(kTechniques * kQuota * 9 / 10))
        state.SkipWithError("the effect did not reach its steady state");

    using Clock = std::chrono::steady_clock;
    double effectUs = 0.0, baseUs = 0.0;
    long allocations = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        const auto t0 = Clock::now();
        effect->UpdateAllTechnique(kDt);
        const auto t1 = Clock::now();
        g_counting = false;
        allocations += g_allocations.load();
        plain.Frame(kDt);
        benchmark::DoNotOptimize(plain.particles[0].data());
        const auto t2 = Clock::now();
        const double span = std::chrono::duration<double, std::micro>(t1 - t0).count();
        effectUs += span;
        baseUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        state.SetIterationTime(span * 1e-6);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["frame_us"] = effectUs / frames;
    state.counters["base_us"] = baseUs / frames;
    state.counters["ratio"] = baseUs > 0.0 ? effectUs / baseUs : 0.0;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["active"] = static_cast<double>(effect->GetTotalActiveNum());
    effect->release();
    director->end();
    director->mainLoop();
    kite::CCClearEngineServices();
}
BENCHMARK(BM_TechniqueFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
