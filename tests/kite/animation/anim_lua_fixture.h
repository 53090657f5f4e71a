// A real LuaJIT engine with a value-animation module on a fake clock, and
// the few script calls the tests need until the animation bindings exist:
// the class "AnimValue" (Get, GetAsNumeric) and a table "TestAnim" whose
// functions reach one agent from inside handlers:
//
//   TestAnim.NoOther(fn, from, to, duration)   the agent's CreateFastAnimNoOther
//   TestAnim.Stop()                             the agent's Stop
//   TestAnim.Update()                           the module's ManualUpdate
//
// Handlers are registered with `Handler` (toluafix_ref_function), and
// `HandlerCount` counts the live ones in the registry.
#pragma once

#include <string>

#include "kite/animation/AnimCoreSAgent.h"
#include "kite/animation/GameAnimationModule.h"
#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/support/fake_clock.h"

namespace kite {
namespace test {

void OpenAnimTestBindings(lua_State* L, AnimCoreSAgent* agent);
// Entries of the registry's handler-id table.
int CountHandlers(lua_State* L);

class AnimLuaTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        module = GameAnimationModule::Create();
        agent.Init(module);
        OpenAnimTestBindings(L, &agent);
        lua_settop(L, 0);
        baseline = CountHandlers(L);
    }
    void TearDown() override {
        if (module) {
            module->Release();
            module->Free();
        }
        LuaEngineTest::TearDown();
    }
    // Moves the clock and runs the module once.
    void Step(int ms) {
        clock.AdvanceMillis(ms);
        module->ManualUpdate();
    }
    int HandlerCount() { return CountHandlers(L) - baseline; }

    FakeClock clock;
    GameAnimationModule* module = nullptr;
    AnimCoreSAgent agent;
    int baseline = 0;
};

}  // namespace test
}  // namespace kite
