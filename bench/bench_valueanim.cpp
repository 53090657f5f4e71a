// The value-animation module's update and its key-frame queries, each
// against a plain loop doing the same work in the same run.
//
//   BM_ManualUpdate/1000/0  1,000 looping two-key animations with native
//                           setters; baseline: a vector of the same time
//                           steps, wraps and lerps with a direct call.
//   BM_ManualUpdate/1000/1  the same with Lua value handlers on the real
//                           engine; baseline: the same loop calling the same
//                           Lua functions directly with the value.
//   BM_GetValue/0, /1       queries of an 8-key getter, linear or spline, in
//                           ns per query; baseline: a plain four-component
//                           lerp.
//
// Time comes from a fake clock stepped 16 ms per update.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "kite/animation/AnimCoreSAgent.h"
#include "kite/animation/GameAnimationModule.h"
#include "kite/animation/KeyFrameAnimValGetter.h"
#include "kite/animation/LuaAnimAccessors.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/tolua_fix.h"
#include "tests/support/fake_clock.h"
#include "tolua++.h"

namespace {

using Clock = std::chrono::steady_clock;

double g_sink = 0;

class SumSetter : public IAnimValSetter {
public:
    bool OnSetValue(const AnimValue& value) override {
        g_sink += value.Get(0);
        return false;
    }
    void Free() override { delete this; }
};

__attribute__((noinline)) void DirectCall(const double* value) { g_sink += value[0]; }

int AnimValueGetAsNumeric(lua_State* L) {
    const AnimValue* self = static_cast<const AnimValue*>(tolua_tousertype(L, 1, nullptr));
    lua_pushnumber(L, self ? self->GetAsNumeric() : 0.0);
    return 1;
}

void OpenAnimValue(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "AnimValue");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "AnimValue", "AnimValue", "", nullptr);
    tolua_beginmodule(L, "AnimValue");
    tolua_function(L, "GetAsNumeric", AnimValueGetAsNumeric);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

int RefFunction(lua_State* L, const char* expression) {
    luaL_loadstring(L, expression);
    lua_pcall(L, 0, 1, 0);
    const int id = kite::toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    return id;
}

// The hand-written equivalent of one looping two-key animation.
struct Plain {
    double t = 0, length = 0, from[4] = {}, to[4] = {};
};

void BM_ManualUpdate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool lua = state.range(1) != 0;
    kite::test::FakeClock clock;
    kite::CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    if (lua) {
        engine = new kite::CCLuaEngine();
        engine->init();
        kite::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        L = engine->getLuaState();
        OpenAnimValue(L);
    }
    kite::GameAnimationModule* module = kite::GameAnimationModule::Create();
    std::vector<Plain> plain(count);
    std::vector<int> handlers;
    for (int i = 0; i < count; ++i) {
        const double length = 1.0 + (i % 7) * 0.25;
        FrameParam from{0, 1, 2, 3};
        FrameParam to{10.0 + i, 11, 12, 13};
        KeyFrameSet set(from, to, length);
        IAnimValSetter* setter = nullptr;
        if (!lua) {
            setter = new SumSetter();
        } else {
            // Each handler is its own function, as each script call site would be.
            handlers.push_back(RefFunction(L, "return function(v) sink = v:GetAsNumeric() end"));
            // The baseline calls the same function: it holds a second id.
            kite::toluafix_get_function_by_refid(L, handlers.back());
            const int own = kite::toluafix_ref_function(L, -1, 0);
            lua_pop(L, 1);
            setter = new LuaAnimSetter(own, 0);
        }
        module->CreateAnimationByKeyFrameData(setter, 1.0, ADT_VECTOR4, set._GetDataPtr(), set._GetTotoalNum(), true, false);
        plain[i].length = length;
        for (int c = 0; c < 4; ++c) {
            plain[i].from[c] = set._GetDataPtr()[0].Get(c);
            plain[i].to[c] = set._GetDataPtr()[1].Get(c);
        }
    }
    // LuaJIT settles (traces made or given up) before anything is timed.
    for (int i = 0; i < 200; ++i) {
        clock.AdvanceMillis(16);
        module->ManualUpdate();
    }

    AnimValue delivered;
    double moduleSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        clock.AdvanceMillis(16);
        const Clock::time_point start = Clock::now();
        module->ManualUpdate();
        const Clock::time_point middle = Clock::now();
        for (size_t i = 0; i < plain.size(); ++i) {
            Plain& p = plain[i];
            p.t += 0.016;
            if (p.t > p.length) p.t = std::fmod(p.t, p.length);
            const double f = p.t / p.length;
            double value[4];
            for (int c = 0; c < 4; ++c) value[c] = p.from[c] * (1 - f) + p.to[c] * f;
            if (lua) {
                for (int c = 0; c < 4; ++c) delivered.Set(c, value[c]);
                kite::toluafix_get_function_by_refid(L, handlers[i]);
                tolua_pushusertype(L, &delivered, "AnimValue");
                lua_pcall(L, 1, 0, 0);
            } else {
                DirectCall(value);
            }
        }
        const Clock::time_point end = Clock::now();
        moduleSeconds += std::chrono::duration<double>(middle - start).count();
        baselineSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_update"] = moduleSeconds / n * 1e6;
    state.counters["baseline_us"] = baselineSeconds / n * 1e6;
    state.counters["ratio"] = baselineSeconds > 0 ? moduleSeconds / baselineSeconds : 0;

    module->Release();
    module->Free();
    if (lua) {
        engine->Close();
        kite::CCScriptEngineManager::purgeSharedManager();
        kite::CCPoolManager::purgePoolManager();
    }
}
BENCHMARK(BM_ManualUpdate)->Args({1000, 0})->Args({1000, 1})->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GetValue(benchmark::State& state) {
    const bool spline = state.range(0) != 0;
    kite::KeyFrameAnimValGetter* getter = new kite::KeyFrameAnimValGetter(ADT_VECTOR4, true, spline);
    for (int i = 0; i < 8; ++i) {
        AnimValue v;
        for (int c = 0; c < 4; ++c) v.Set(c, std::sin(i + c));
        v.SetTime(i * 0.5);
        getter->AddKeyFrame(v);
    }
    const double a[4] = {0, 1, 2, 3};
    const double b[4] = {4, 5, 6, 7};
    constexpr int kBatch = 1000;
    double getterSeconds = 0;
    double baselineSeconds = 0;
    double t = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            t += 0.0037;
            if (t > 3.5) t -= 3.5;
            AnimValue v = getter->GetValue(t);
            benchmark::DoNotOptimize(v);
        }
        const Clock::time_point middle = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            t += 0.0037;
            if (t > 3.5) t -= 3.5;
            const double f = std::fmod(t, 0.5) / 0.5;
            double v[4];
            for (int c = 0; c < 4; ++c) v[c] = a[c] * (1 - f) + b[c] * f;
            benchmark::DoNotOptimize(v);
        }
        const Clock::time_point end = Clock::now();
        getterSeconds += std::chrono::duration<double>(middle - start).count();
        baselineSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double n = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ns_per_query"] = getterSeconds / n * 1e9;
    state.counters["baseline_ns"] = baselineSeconds / n * 1e9;
    state.counters["ratio"] = baselineSeconds > 0 ? getterSeconds / baselineSeconds : 0;
    getter->Free();
}
// An iteration is a batch of 1,000 queries; the counters are per query.
BENCHMARK(BM_GetValue)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
