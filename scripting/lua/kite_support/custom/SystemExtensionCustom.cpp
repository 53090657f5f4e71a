// Hand-written rows of the SystemExtension package: a state's three
// handlers, each a function or nil; the quest adders; the test of a box's
// object; and the UTF-8 cut.
#include "Classes/GameState.h"
#include "Classes/TimerQuest.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/ccUTF8.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "scripting/lua/kite_support/tolua_fix.h"
#include "tolua++.h"

namespace kite {

namespace {

// A position that must be written, holding nil or a function.
bool IsHandlerOrNil(lua_State* L, int idx, int top, tolua_Error* err) {
    if (top < idx) {
        err->index = idx;
        err->array = 0;
        err->type = "LUA_FUNCTION";
        return false;
    }
    return lua_isnil(L, idx) || toluafix_isfunction(L, idx, "LUA_FUNCTION", 0, err);
}

}  // namespace

int LuaGameStateSetCallbackAsMultiFuctions(lua_State* L) {
    tolua_Error err;
    const int top = lua_gettop(L);
    if (!tolua_isusertype(L, 1, "GameState", 0, &err) || !IsHandlerOrNil(L, 2, top, &err) ||
        !IsHandlerOrNil(L, 3, top, &err) || !IsHandlerOrNil(L, 4, top, &err) ||
        !luabind::IsNoObj(top, 5, &err))
        luabind::ArgError(L, "SetCallbackAsMultiFuctions", &err);
    // Stored before the self check, as every handler row does: a nil self
    // keeps them (the state that would own them is not there to let go).
    const int enter = toluafix_ref_function(L, 2, 0);
    const int excute = toluafix_ref_function(L, 3, 0);
    const int exit = toluafix_ref_function(L, 4, 0);
    auto* self = static_cast<GameState*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luabind::SelfError(L, "SetCallbackAsMultiFuctions");
    luabind::Guarded(L, "SetCallbackAsMultiFuctions",
                     [&] { self->SetCallbackAsMultiFuctions(enter, excute, exit); });
    return 0;
}

int LuaIsCCObjValid(lua_State* L) {
    tolua_Error err;
    const int top = lua_gettop(L);
    if (!tolua_isusertype(L, 1, "CCObject", 0, &err) || !luabind::IsNoObj(top, 2, &err))
        luabind::ArgError(L, "IsCCObjValid", &err);
    lua_pushboolean(L, tolua_tousertype(L, 1, nullptr) != nullptr);
    return 1;
}

}  // namespace kite

// ---- timer quests

namespace kite {

namespace {

// The adders' common steps: `numbers` number arguments after the function;
// `add` makes the quest from the handler id and the numbers.
template <typename Add>
int AddQuest(lua_State* L, const char* name, int numbers, Add add) {
    tolua_Error err;
    const int top = lua_gettop(L);
    bool ok = tolua_isusertype(L, 1, "TimerQuest", 0, &err) &&
              !tolua_isvaluenil(L, 2, &err) && toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err);
    for (int i = 0; ok && i < numbers; ++i) ok = tolua_isnumber(L, 3 + i, 0, &err) != 0;
    if (!ok || !luabind::IsNoObj(top, 3 + numbers, &err)) luabind::ArgError(L, name, &err);
    const int handler = toluafix_ref_function(L, 2, 0);
    auto* self = static_cast<TimerQuest*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        toluafix_remove_function_by_refid(L, handler);
        luabind::SelfError(L, name);
    }
    unsigned int id = 0;
    luabind::Guarded(L, name, [&] { id = add(self, handler); });
    lua_pushnumber(L, static_cast<lua_Number>(id));
    return 1;
}

}  // namespace

int LuaTimerQuestAddDelayQuest(lua_State* L) {
    return AddQuest(L, "AddDelayQuest", 1, [L](TimerQuest* q, int h) {
        return q->AddDelayQuest(h, tolua_tonumber(L, 3, 0));
    });
}

int LuaTimerQuestAddPeriodQuest(lua_State* L) {
    return AddQuest(L, "AddPeriodQuest", 2, [L](TimerQuest* q, int h) {
        return q->AddPeriodQuest(h, tolua_tonumber(L, 3, 0), tolua_tonumber(L, 4, 0));
    });
}

int LuaTimerQuestAddRunTimesQuest(lua_State* L) {
    return AddQuest(L, "AddRunTimesQuest", 2, [L](TimerQuest* q, int h) {
        return q->AddRunTimesQuest(h, tolua_tonumber(L, 3, 0),
                                   luabind::ToInt(tolua_tonumber(L, 4, 0)));
    });
}

}  // namespace kite

// ---- text

namespace kite {

namespace {

// What the scripts' text buffer holds, less its terminator.
const size_t kMaxSubUtfBytes = 2047;

}  // namespace

int LuaGetSubUtfStr(lua_State* L) {
    tolua_Error err;
    const int top = lua_gettop(L);
    if (!tolua_isstring(L, 1, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnumber(L, 3, 0, &err) ||
        !luabind::IsNoObj(top, 4, &err))
        luabind::ArgError(L, "get_sub_utf_str", &err);
    const char* text = luabind::StdStrArg(L, 1, nullptr);
    const int32_t bytes = luabind::ToInt(tolua_tonumber(L, 2, 0));
    const int32_t chars = luabind::ToInt(tolua_tonumber(L, 3, 0));
    std::string r;
    luabind::Guarded(L, "get_sub_utf_str", [&] { r = get_sub_utf_str(text, bytes, chars); });
    if (r.size() > kMaxSubUtfBytes) {
        // Back to the start of the character the cut falls in.
        size_t end = kMaxSubUtfBytes;
        while (end > 0 && (static_cast<unsigned char>(r[end]) & 0xC0) == 0x80) --end;
        r.resize(end);
    }
    lua_pushlstring(L, r.data(), r.size());
    return 1;
}

}  // namespace kite
