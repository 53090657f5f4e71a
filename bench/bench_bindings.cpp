// Costs of the generated bindings as scripts see them.
//
// ValueCopy: one script call of ccp(i, i) (argument checks, a pooled point,
// a box registered with the collector) over 10^6 calls, with the full
// collection that frees them counted in, against the Lua table {x = i, y = i}
// a script could use instead (both kept in a small ring, so that LuaJIT
// cannot sink the allocation). Reports ns per value and checks that every
// collected point went back (live points after the collection, expected 0).
#include <benchmark/benchmark.h>

#include <chrono>

#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"

namespace {

using kite::CCLuaEngine;

constexpr int kCalls = 1000000;

struct Engine {
    CCLuaEngine engine;
    Engine() {
        kite::RegisterBindingPackages();
        engine.init();
    }
    ~Engine() { engine.Close(); }
    lua_State* L() { return engine.getLuaState(); }
};

void RunChunk(benchmark::State& state, const char* chunk, const char* liveType) {
    Engine e;
    lua_State* L = e.L();
    if (luaL_loadstring(L, chunk) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_gc(L, LUA_GCCOLLECT, 0);
    const int base = liveType ? kite::luabind::OwnedCount(liveType) : 0;
    int live = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushnumber(L, kCalls);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
        lua_gc(L, LUA_GCCOLLECT, 0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (liveType) live = kite::luabind::OwnedCount(liveType) - base;
    }
    state.counters["ns_per_value"] =
        seconds * 1e9 / (static_cast<double>(state.iterations()) * kCalls);
    state.counters["live_after_gc"] = live;
}

void BM_ValueCopyPoint(benchmark::State& state) {
    RunChunk(state,
             "local n = ...\n"
             "local ccp, keep = ccp, {}\n"
             "for i = 1, n do keep[i % 64 + 1] = ccp(i, i) end\n",
             "CCPoint");
}
BENCHMARK(BM_ValueCopyPoint)->Name("ValueCopy/ccp")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ValueCopyTable(benchmark::State& state) {
    RunChunk(state,
             "local n = ...\n"
             "local keep = {}\n"
             "for i = 1, n do keep[i % 64 + 1] = {x = i, y = i} end\n",
             nullptr);
}
BENCHMARK(BM_ValueCopyTable)->Name("ValueCopy/table")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
