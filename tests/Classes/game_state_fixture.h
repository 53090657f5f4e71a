// GameStateFixture: a real LuaJIT engine (installed, log captured) with what
// the game-state and timer-quest suites share:
//
//   rec(tag) in Lua makes a function that appends "tag:a1,a2,..." (its
//   arguments through tostring) to the Lua list `calls`; Calls() reads the
//   list as one line, "enter:A exit:A", and empties it.
//   Fn(expression) registers a Lua function as a handler id, Table(expr) a
//   table as a table handle; FunctionRefs() and TableRefs() count the
//   entries of the two reference tables.
//
// The test glue `SM` lets Lua call back into the objects under test, as the
// script bindings would:
//   SM.change(name[, force]) SM.force(name) SM.test(name[, force])
//   SM.destroy(name) SM.create(name, sinkName) SM.null(sinkName)
//   SM.delete()                       deletes `machine`
//   SM.stop() SM.cancel(id) SM.update(t) SM.delay(fn, d) SM.deleteQuests()
//                                     act on `quests`
// Each test makes `machine` or `quests` itself; TearDown deletes what is
// left, before the engine closes.
#pragma once

#include <string>

#include "Classes/GameStateMachine.h"
#include "Classes/TimerQuest.h"
#include "tests/scripting/lua/lua_engine_fixture.h"

namespace kite {
namespace test {

class GameStateFixture : public LuaEngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Calls();
    int Fn(const std::string& expression) { return Handler(expression); }
    int Table(const std::string& expression);
    int FunctionRefs() const { return CountEntries("toluafix_refid_function_mapping"); }
    int TableRefs() const { return CountEntries("toluafix_refid_table_mapping"); }

    // Gives a state the three recording functions "enter", "update", "exit".
    void Record(GameState* state);

    GameStateMachine* machine = nullptr;
    TimerQuest* quests = nullptr;

private:
    friend struct Glue;
    int CountEntries(const char* registryName) const;
};

}  // namespace test
}  // namespace kite
