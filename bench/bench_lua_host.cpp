// The script host's per-frame costs.
//
// FrameDriver: what the frame driver does each frame through the call
// convention (two setLuaVariable("ss>d") for Status.NowTime and
// Status.ElapseTime, then CallGlobalFunctionAdv("Update", "dd")), against the
// same work on the bare Lua API (field sets, lua_getglobal, lua_pcall).
//
// RepeatedError: LUA_ERROR of a text already reported (format, digest, record
// lookup, log line; nothing sent).
//
// Collector: a script allocating garbage every frame over a live set, with the
// frame driver's lua_gc(LUA_GCSTEP, 10) per frame at step multipliers 200 and
// 400, against LuaJIT's automatic collector alone: time per frame, time per
// explicit step, and the heap (mean and peak over the run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/CCLuaError.h"

namespace {

using kite::CCLuaEngine;

const char* const kUpdate =
    "Status = {}\n"
    "function Update(now, elapse) frames = (frames or 0) + 1 end\n";

struct Engine {
    CCLuaEngine engine;
    Engine() { engine.init(); }
    ~Engine() { engine.Close(); }
    lua_State* L() { return engine.getLuaState(); }
};

void BM_FrameDriverConvention(benchmark::State& state) {
    Engine e;
    e.engine.executeString(kUpdate);
    double now = 0;
    for (auto _ : state) {
        now += 0.016;
        e.engine.setLuaVariable("ss>d", "Status", "NowTime", now);
        e.engine.setLuaVariable("ss>d", "Status", "ElapseTime", 0.016);
        e.engine.CallGlobalFunctionAdv("Update", "dd", now, 0.016);
    }
}
BENCHMARK(BM_FrameDriverConvention);

void BM_FrameDriverBareApi(benchmark::State& state) {
    Engine e;
    e.engine.executeString(kUpdate);
    lua_State* L = e.L();
    double now = 0;
    for (auto _ : state) {
        now += 0.016;
        lua_getglobal(L, "Status");
        lua_pushnumber(L, now);
        lua_setfield(L, -2, "NowTime");
        lua_pushnumber(L, 0.016);
        lua_setfield(L, -2, "ElapseTime");
        lua_pop(L, 1);
        lua_getglobal(L, "Update");
        lua_pushnumber(L, now);
        lua_pushnumber(L, 0.016);
        if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    }
}
BENCHMARK(BM_FrameDriverBareApi);

void BM_RepeatedError(benchmark::State& state) {
    const std::string text = "[LUA ERROR] [string \"ui/login.lua\"]:120: attempt to index a nil value";
    for (auto _ : state) kite::LUA_ERROR("%s", text.c_str());
}
BENCHMARK(BM_RepeatedError);

// A live set of 20,000 small tables, and 300 new tables (of which one in ten
// replaces a live one) plus strings per frame.
const char* const kAllocating =
    "live = {} for i = 1, 20000 do live[i] = {i, 'k' .. i} end\n"
    "local n = 0\n"
    "function Frame()\n"
    "  for i = 1, 300 do\n"
    "    n = n + 1\n"
    "    local t = {n, tostring(n), {x = n}}\n"
    "    if i % 10 == 0 then live[(n % 20000) + 1] = t end\n"
    "  end\n"
    "end\n";

// range(0): step multiplier, 0 = automatic collector only (default 200, no
// explicit step).
void BM_Collector(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int stepmul = static_cast<int>(state.range(0));
    constexpr int kFrames = 2000;
    double frameSeconds = 0;
    double stepSeconds = 0;
    double heapSum = 0;
    double heapPeak = 0;
    long frames = 0;
    for (auto _ : state) {
        Engine e;
        e.engine.executeString(kAllocating);
        if (stepmul) e.engine.SetGcStepmul(stepmul);
        lua_State* L = e.L();
        const Clock::time_point runStart = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame) {
            lua_getglobal(L, "Frame");
            lua_pcall(L, 0, 0, 0);
            if (stepmul) {
                const Clock::time_point stepStart = Clock::now();
                lua_gc(L, LUA_GCSTEP, 10);
                stepSeconds += std::chrono::duration<double>(Clock::now() - stepStart).count();
            }
            const double kb = lua_gc(L, LUA_GCCOUNT, 0);
            heapSum += kb;
            heapPeak = std::max(heapPeak, kb);
            ++frames;
        }
        const double run = std::chrono::duration<double>(Clock::now() - runStart).count();
        frameSeconds += run;
        state.SetIterationTime(run);
    }
    state.counters["us_per_frame"] = frameSeconds / frames * 1e6;
    state.counters["step_us"] = stepmul ? stepSeconds / frames * 1e6 : 0;
    state.counters["heap_kb_mean"] = heapSum / frames;
    state.counters["heap_kb_peak"] = heapPeak;
}
BENCHMARK(BM_Collector)->Arg(0)->Arg(200)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
