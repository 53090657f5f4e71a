// Timer quests at frame rate: one TimerQuest::Update with 10,000 pending
// quests of which 100 fall due each frame (each frame's 100 call 100
// distinct Lua functions, and every quest goes on forever), against a loop
// that calls the same 100 functions by reference through the same engine
// worker (cleanStack, executeFunctionByHandler) with no scheduler at all.
// The ratio of the two is the scheduler's cost over the calls themselves.
#include <benchmark/benchmark.h>

#include <vector>

#include "Classes/TimerQuest.h"
#include "kite/script_support/CCScriptSupport.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/tolua_fix.h"

namespace {

constexpr int kQuests = 10000;
constexpr int kDuePerFrame = 100;
constexpr int kFramesPerPeriod = kQuests / kDuePerFrame;

// An installed Lua engine with 100 functions that each count their calls.
struct Engine {
    kite::CCLuaEngine* engine = new kite::CCLuaEngine();

    Engine() {
        engine->init();
        kite::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        engine->executeString(
            "calls = 0\n"
            "fns = {}\n"
            "for i = 1, 100 do fns[i] = function() calls = calls + 1 end end\n");
    }
    ~Engine() {
        engine->Close();
        kite::CCScriptEngineManager::purgeSharedManager();
    }
    // A new reference to function i of the 100.
    int Function(int i) {
        lua_State* L = engine->getLuaState();
        lua_getglobal(L, "fns");
        lua_rawgeti(L, -1, i + 1);
        const int handler = kite::toluafix_ref_function(L, -1, 0);
        lua_pop(L, 2);
        return handler;
    }
};

void BM_TimerQuestUpdate(benchmark::State& state) {
    Engine e;
    kite::TimerQuest quests;
    // Added a frame apart, 100 at a time, with a period of 100 frames: from
    // frame 100 on, exactly one batch falls due per frame.
    for (int frame = 0; frame < kFramesPerPeriod; ++frame) {
        quests.Update(frame, 1);
        for (int i = 0; i < kDuePerFrame; ++i)
            quests.AddPeriodQuest(e.Function(i), kFramesPerPeriod, -1);
    }
    double now = kFramesPerPeriod - 1;
    for (auto _ : state) {
        now += 1;
        quests.Update(now, 1);
    }
    state.counters["pending"] = static_cast<double>(quests.GetPendingCount());
    state.counters["calls/frame"] = kDuePerFrame;
}
BENCHMARK(BM_TimerQuestUpdate)->Unit(benchmark::kMicrosecond);

void BM_DirectCallsByReference(benchmark::State& state) {
    Engine e;
    std::vector<int> handlers;
    for (int i = 0; i < kDuePerFrame; ++i) handlers.push_back(e.Function(i));
    for (auto _ : state) {
        for (int handler : handlers) {
            e.engine->cleanStack();
            benchmark::DoNotOptimize(e.engine->executeFunctionByHandler(handler, 0));
        }
    }
    state.counters["calls/frame"] = kDuePerFrame;
}
BENCHMARK(BM_DirectCallsByReference)->Unit(benchmark::kMicrosecond);

}  // namespace
