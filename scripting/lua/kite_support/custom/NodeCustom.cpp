// Hand-written rows of the node area.
#include "kite/base_nodes/CCNode.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "tolua++.h"

namespace kite {

namespace {

const char kServerState[] = "ccGLServerState";

int CollectServerState(lua_State* L) {
    int* state = static_cast<int*>(tolua_tousertype(L, 1, nullptr));
    if (!state) return 0;
    luabind::NoteOwned(kServerState, -1);
    delete state;
    return 0;
}

// ccGLServerState is a type name without a class, so nothing gave its boxes
// a collector; the first copy pushed puts one in place, before a box of the
// type can be collected.
void PushServerState(lua_State* L, int state) {
    luaL_getmetatable(L, kServerState);
    lua_pushstring(L, ".collector");
    lua_rawget(L, -2);
    const bool present = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (!present) {
        lua_pushstring(L, ".collector");
        lua_pushcfunction(L, CollectServerState);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    luabind::PushOwned(L, new int(state), kServerState);
}

}  // namespace

// Both registrations of the getter and of the setter are this one body: the
// two do the same, so the chain behaves as a single registration.
int LuaNodeGetGLServerState(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCNode", 0, &err) || !tolua_isnoobj(L, 2, &err))
        luabind::ArgError(L, "getGLServerState", &err);
    auto* self = static_cast<const CCNode*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luabind::SelfError(L, "getGLServerState");
    int state = 0;
    luabind::Guarded(L, "getGLServerState", [&] { state = self->getGLServerState(); });
    PushServerState(L, state);
    return 1;
}

int LuaNodeSetGLServerState(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCNode", 0, &err) || tolua_isvaluenil(L, 2, &err) ||
        !tolua_isusertype(L, 2, "const ccGLServerState", 0, &err) || !tolua_isnoobj(L, 3, &err))
        luabind::ArgError(L, "setGLServerState", &err);
    auto* self = static_cast<CCNode*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luabind::SelfError(L, "setGLServerState");
    const int state = *static_cast<const int*>(tolua_tousertype(L, 2, nullptr));
    luabind::Guarded(L, "setGLServerState", [&] { self->setGLServerState(state); });
    return 0;
}

// One registration serves both engine forms: a third argument (a boolean, or
// nil for false) picks the form with the cleanup flag, none the form that
// cleans up. Counting the arguments is what tells "nil" from "absent".
int LuaNodeRemoveChildByTag(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCNode", 0, &err))
        luabind::SelfError(L, "removeChildByTag");
    const int top = lua_gettop(L);
    if (!tolua_isnumber(L, 2, 0, &err) || top > 3 ||
        (top == 3 && !lua_isnil(L, 3) && !lua_isboolean(L, 3))) {
        if (top > 3) tolua_isnoobj(L, 4, &err);
        else if (top == 3 && tolua_isnumber(L, 2, 0, &err)) tolua_isboolean(L, 3, 1, &err);
        luabind::ArgError(L, "removeChildByTag", &err);
    }
    auto* self = static_cast<CCNode*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luabind::SelfError(L, "removeChildByTag");
    const int tag = luabind::ToInt(lua_tonumber(L, 2));
    luabind::Guarded(L, "removeChildByTag", [&] {
        if (top == 3)
            self->removeChildByTag(tag, lua_toboolean(L, 3) != 0);
        else
            self->removeChildByTag(tag);
    });
    return 0;
}

}  // namespace kite
