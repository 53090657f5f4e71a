// The toy package's hand-written row: a global that answers an object's
// address as a number, the way the shim pushes addresses.
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "tolua++.h"

namespace kite {

int Toy_address(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCObject", 0, &err) || !tolua_isnoobj(L, 2, &err))
        luabind::ArgError(L, "toyAddress", &err);
    luabind::PushAddress(L, tolua_tousertype(L, 1, nullptr));
    return 1;
}

}  // namespace kite
