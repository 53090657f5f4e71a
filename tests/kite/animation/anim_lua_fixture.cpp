/*
 * Registers the script calls the animation tests use: a tolua class "AnimValue" whose Get and
 * GetAsNumeric read a native value, and a global table "TestAnim" whose NoOther, Stop and Update
 * forward to one agent held in a file-wide pointer. OpenAnimTestBindings must run before script
 * calls any of those functions, since each of them dereferences that pointer. CountHandlers counts
 * the entries of the registry table behind toluafix_ref_function, so a test can compare the count
 * against a baseline.
 */
#include "tests/kite/animation/anim_lua_fixture.h"

#include "kite/animation/AnimValue.h"
#include "scripting/lua/kite_support/tolua_fix.h"
#include "tolua++.h"

namespace kite {
namespace test {

namespace {

// Set by OpenAnimTestBindings; the TestAnim functions use it without a null check.
AnimCoreSAgent* g_agent = nullptr;

int AnimValueGet(lua_State* L) {
    // When no AnimValue is at argument 1, self is null and 0 is pushed rather than raising an
    // error.
    const AnimValue* self = static_cast<const AnimValue*>(tolua_tousertype(L, 1, nullptr));
    const int index = static_cast<int>(luaL_checkinteger(L, 2));
    lua_pushnumber(L, self ? self->Get(index) : 0.0);
    return 1;
}

int AnimValueGetAsNumeric(lua_State* L) {
    const AnimValue* self = static_cast<const AnimValue*>(tolua_tousertype(L, 1, nullptr));
    lua_pushnumber(L, self ? self->GetAsNumeric() : 0.0);
    return 1;
}

int NoOther(lua_State* L) {
    // The function at argument 1 becomes a handler id for the agent; arguments 2 to 4 are checked
    // as numbers.
    const int handler = toluafix_ref_function(L, 1, 0);
    lua_pushboolean(L, g_agent->CreateFastAnimNoOther(handler, luaL_checknumber(L, 2),
                                                      luaL_checknumber(L, 3),
                                                      luaL_checknumber(L, 4)));
    return 1;
}

int Stop(lua_State*) {
    g_agent->Stop();
    return 0;
}

int Update(lua_State*) {
    if (IAnimationModule* module = g_agent->GetModule()) module->ManualUpdate();
    return 0;
}

}  // namespace

void OpenAnimTestBindings(lua_State* L, AnimCoreSAgent* agent) {
    g_agent = agent;
    tolua_open(L);
    tolua_usertype(L, "AnimValue");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "AnimValue", "AnimValue", "", nullptr);
    tolua_beginmodule(L, "AnimValue");
    tolua_function(L, "Get", AnimValueGet);
    tolua_function(L, "GetAsNumeric", AnimValueGetAsNumeric);
    tolua_endmodule(L);
    tolua_endmodule(L);
    toluafix_guard_class_events(L);

    // The null pair ends the list; luaL_register leaves the new TestAnim table on the stack, which
    // the pop removes.
    static const luaL_Reg functions[] = {
        {"NoOther", NoOther}, {"Stop", Stop}, {"Update", Update}, {nullptr, nullptr}};
    luaL_register(L, "TestAnim", functions);
    lua_pop(L, 1);
}

int CountHandlers(lua_State* L) {
    lua_pushstring(L, "toluafix_refid_function_mapping");
    lua_rawget(L, LUA_REGISTRYINDEX);
    int count = 0;
    // A missing table counts as zero; lua_next walks every entry, and popping each value leaves
    // the key for the next call.
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            ++count;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return count;
}

}  // namespace test
}  // namespace kite
