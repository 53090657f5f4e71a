// Hand-written rows of the object area.
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "tolua++.h"

namespace kite {

// The whole address, not its low 32 bits: on a 64-bit process two live
// objects can share their low halves, and scripts use the number as a key.
int LuaAddr(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCObject", 0, &err) || !tolua_isnoobj(L, 2, &err))
        luabind::ArgError(L, "addr", &err);
    luabind::PushAddress(L, lua_isnil(L, 1) ? nullptr : tolua_tousertype(L, 1, nullptr));
    return 1;
}

}  // namespace kite
