// Costs of the script tools.
//
// ProfiledCall: ns per call of a small Lua function, 10^5 calls a round,
// with the profiler's hook on against off; both interpreted (the profiler
// switches the JIT off while it runs, so the baseline does too).
// Snapshot: ms per memory.snapshot() of a heap of 100,000 tables, against a
// plain Lua walk of the same heap (from the registry, with a seen-set) that
// only counts the tables.
#include <benchmark/benchmark.h>

#include "lua.hpp"
#include "scripting/lua/lua_helper/LuaProfile.h"
#include "scripting/lua/lua_helper/LuaSnapshot.h"

namespace {

struct State {
    lua_State* L = luaL_newstate();
    State() { luaL_openlibs(L); }
    ~State() { lua_close(L); }
    bool Run(const char* chunk) { return luaL_dostring(L, chunk) == 0; }
};

const char* const kCalls =
    "local function f(x) return x + 1 end\n"
    "function CALLS() local s = 0 for i = 1, 100000 do s = f(s) end return s end";

void CallOnce(lua_State* L) {
    lua_getglobal(L, "CALLS");
    lua_call(L, 0, 1);
    lua_pop(L, 1);
}

void BM_ProfiledCall_Off(benchmark::State& state) {
    State s;
    s.Run(kCalls);
    luaJIT_setmode(s.L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
    luaJIT_setmode(s.L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    for (auto _ : state) CallOnce(s.L);
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ProfiledCall_Off)->Unit(benchmark::kMillisecond);

void BM_ProfiledCall_On(benchmark::State& state) {
    State s;
    s.Run(kCalls);
    kite::LuaProfile profile;
    profile.Init(s.L);
    profile.StartProfile();
    for (auto _ : state) CallOnce(s.L);
    state.SetItemsProcessed(state.iterations() * 100000);
    profile.Stop();
}
BENCHMARK(BM_ProfiledCall_On)->Unit(benchmark::kMillisecond);

const char* const kHeap = "HEAP = {} for i = 1, 100000 do HEAP[i] = {} end";

void BM_Snapshot(benchmark::State& state) {
    State s;
    kite::luaopen_snapshot(s.L);
    lua_settop(s.L, 0);
    s.Run(kHeap);
    for (auto _ : state) {
        lua_getglobal(s.L, "memory");
        lua_getfield(s.L, -1, "snapshot");
        lua_call(s.L, 0, 1);
        lua_settop(s.L, 0);
        lua_gc(s.L, LUA_GCCOLLECT, 0);
    }
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

void BM_Snapshot_PlainLuaWalk(benchmark::State& state) {
    State s;
    s.Run(kHeap);
    s.Run("function WALK()\n"
          "  local seen, stack, n = {}, {debug.getregistry()}, 0\n"
          "  while #stack > 0 do\n"
          "    local t = stack[#stack] stack[#stack] = nil\n"
          "    if not seen[t] then seen[t] = true n = n + 1\n"
          "      for k, v in next, t do\n"
          "        if type(v) == 'table' and not seen[v] then stack[#stack + 1] = v end\n"
          "        if type(k) == 'table' and not seen[k] then stack[#stack + 1] = k end\n"
          "      end\n"
          "    end\n"
          "  end\n"
          "  return n\n"
          "end");
    for (auto _ : state) {
        lua_getglobal(s.L, "WALK");
        lua_call(s.L, 0, 1);
        lua_settop(s.L, 0);
        lua_gc(s.L, LUA_GCCOLLECT, 0);
    }
}
BENCHMARK(BM_Snapshot_PlainLuaWalk)->Unit(benchmark::kMillisecond);

}  // namespace
