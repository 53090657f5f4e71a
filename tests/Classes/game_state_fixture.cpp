/*
 * Supplies the Lua side of the game-state and timer-quest tests on top of the engine fixture.
 * SetUp defines the Lua recorder and a global table SM of C closures. Each closure carries the
 * fixture's address as its one upvalue, which is how it reaches the `machine` and `quests`
 * pointers. Handlers enter Lua as integer ids from the tolua reference helpers, and CountEntries
 * counts the live references. The SM closures and TearDown share deletion of `machine` and
 * `quests`: each nulls the pointer around its delete, so the other side's later delete does
 * nothing.
 */
#include "tests/Classes/game_state_fixture.h"

#include "scripting/lua/kite_support/tolua_fix.h"

namespace kite {
namespace test {

namespace {

// Each rec closure keeps its own tag; select('#', ...) counts trailing nils too, so
// rec('exit')(nil) records "exit:nil", while a call with no arguments records "exit:".
const char* const kRecorder =
    "calls = {}\n"
    "function rec(tag)\n"
    "  return function(...)\n"
    "    local parts = {}\n"
    "    for i = 1, select('#', ...) do parts[i] = tostring(select(i, ...)) end\n"
    "    calls[#calls + 1] = tag .. ':' .. table.concat(parts, ',')\n"
    "  end\n"
    "end\n";

}  // namespace

// Every function here finds the fixture through upvalue 1, so it only works inside the closures
// SetUp builds.
struct Glue {
    static GameStateFixture* Self(lua_State* L) {
        return static_cast<GameStateFixture*>(lua_touserdata(L, lua_upvalueindex(1)));
    }
    // luaL_error does not return, so a test calling SM.change before making a machine, or after
    // SM.delete, gets a Lua error instead of a null pointer.
    static GameStateMachine* Machine(lua_State* L) {
        GameStateMachine* machine = Self(L)->machine;
        if (!machine) luaL_error(L, "no machine");
        return machine;
    }
    static TimerQuest* Quests(lua_State* L) {
        TimerQuest* quests = Self(L)->quests;
        if (!quests) luaL_error(L, "no quests");
        return quests;
    }
    static int Change(lua_State* L) {
        // lua_toboolean turns a missing second argument into false, so SM.change(name) is an
        // unforced change.
        lua_pushboolean(L, Machine(L)->ChangeState(luaL_checkstring(L, 1), lua_toboolean(L, 2)));
        return 1;
    }
    static int Force(lua_State* L) {
        lua_pushboolean(L, Machine(L)->ChangeStateForce(luaL_checkstring(L, 1)));
        return 1;
    }
    static int Test(lua_State* L) {
        lua_pushboolean(L, Machine(L)->ChangeStateTest(luaL_checkstring(L, 1), lua_toboolean(L, 2)));
        return 1;
    }
    static int Destroy(lua_State* L) {
        Machine(L)->DestroyState(luaL_checkstring(L, 1));
        return 0;
    }
    static int Create(lua_State* L) {
        GameState* state =
            Machine(L)->CreateNormalState(luaL_checkstring(L, 1), luaL_checkstring(L, 2));
        // -1 tells the script that no state was created.
        lua_pushinteger(L, state ? state->GetId() : -1);
        return 1;
    }
    static int Null(lua_State* L) {
        Machine(L)->SinkToNullState(luaL_checkstring(L, 1));
        return 0;
    }
    // The pointer is cleared before the delete, so a call back through SM during destruction meets
    // the "no machine" error, and TearDown's later delete of null does nothing.
    static int Delete(lua_State* L) {
        GameStateMachine* machine = Machine(L);
        Self(L)->machine = nullptr;
        delete machine;
        return 0;
    }
    static int Stop(lua_State* L) {
        Quests(L)->Stop();
        return 0;
    }
    static int Cancel(lua_State* L) {
        Quests(L)->CancelQuest(static_cast<unsigned int>(luaL_checkinteger(L, 1)));
        return 0;
    }
    static int Update(lua_State* L) {
        Quests(L)->Update(luaL_checknumber(L, 1), 0);
        return 0;
    }
    static int Delay(lua_State* L) {
        // The function at argument 1 becomes a handler id in the tolua function table, and
        // FunctionRefs() counts it.
        const int handler = toluafix_ref_function(L, 1, 0);
        lua_pushinteger(L, Quests(L)->AddDelayQuest(handler, luaL_checknumber(L, 2)));
        return 1;
    }
    static int DeleteQuests(lua_State* L) {
        TimerQuest* quests = Quests(L);
        Self(L)->quests = nullptr;
        delete quests;
        return 0;
    }
};

void GameStateFixture::SetUp() {
    LuaEngineTest::SetUp();
    Run(kRecorder);
    const luaL_Reg functions[] = {
        {"change", Glue::Change}, {"force", Glue::Force},   {"test", Glue::Test},
        {"destroy", Glue::Destroy}, {"create", Glue::Create}, {"null", Glue::Null},
        {"delete", Glue::Delete}, {"stop", Glue::Stop},     {"cancel", Glue::Cancel},
        {"update", Glue::Update}, {"delay", Glue::Delay},   {"deleteQuests", Glue::DeleteQuests},
    };
    lua_newtable(L);
    for (const luaL_Reg& f : functions) {
        // Each closure gets the fixture's address as a light userdata, so the fixture has to
        // outlive every use of SM.
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, f.func, 1);
        lua_setfield(L, -2, f.name);
    }
    lua_setglobal(L, "SM");
}

// `machine` and `quests` are deleted while the Lua state is still open, and only then does the
// base class close the engine.
void GameStateFixture::TearDown() {
    delete machine;
    machine = nullptr;
    delete quests;
    quests = nullptr;
    LuaEngineTest::TearDown();
}

std::string GameStateFixture::Calls() {
    // Resetting the list after reading means each call sees only what was recorded since the
    // previous one; for example, records "enter:A" and "exit:A" give "enter:A exit:A".
    const std::string line = Eval("table.concat(calls, ' ')");
    Run("calls = {}");
    return line;
}

int GameStateFixture::Table(const std::string& expression) {
    const std::string chunk = "return " + expression;
    luaL_loadstring(L, chunk.c_str());
    lua_pcall(L, 0, 1, 0);
    // The reference keeps the table alive after lua_pop drops it from the stack.
    const int handle = toluafix_ref_table(L, -1, 0);
    lua_pop(L, 1);
    return handle;
}

void GameStateFixture::Record(GameState* state) {
    state->SetCallbackAsMultiFuctions(Fn("rec('enter')"), Fn("rec('update')"), Fn("rec('exit')"));
}

// The reference tables are keyed by id rather than being sequences, so the entries are counted by
// iteration. Each lua_next pushes a key and a value; popping the value leaves the key for the next
// step, and the final pop removes the table.
int GameStateFixture::CountEntries(const char* registryName) const {
    lua_getfield(L, LUA_REGISTRYINDEX, registryName);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        ++count;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return count;
}

}  // namespace test
}  // namespace kite
