// The HTTP request builder's delete: the box leaves its collector's table
// and is emptied before the builder goes, so the collection that follows
// destroys nothing and a later call through the box is the removed-object
// error.
#include "extensions/network/HttpManager.h"
#include "lua.hpp"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "tolua++.h"

namespace kite {

int LuaHttpManagerDelete(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "HttpManager", 0, &err) || !luabind::IsNoObj(lua_gettop(L), 2, &err))
        luabind::ArgError(L, "delete", &err);
    auto* self = static_cast<extension::HttpManager*>(luabind::TakeBoxForDelete(L, 1, "HttpManager"));
    if (!self) luabind::SelfError(L, "delete");
    luabind::Guarded(L, "delete", [&] { self->release(); });
    return 0;
}

}  // namespace kite
