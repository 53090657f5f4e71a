// Hand-written rows of the node area.
#include "kite/base_nodes/CCNode.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "tolua++.h"

namespace kite {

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
