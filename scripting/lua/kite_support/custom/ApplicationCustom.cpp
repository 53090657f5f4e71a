// Hand-written rows of the director area: the application object's delete
// and collector.
//
// The one application object lives from the process's start to its end and
// the frame loop, the director and the host keep using it. A script that
// deletes it, or hands its box to the collector with tolua.takeownership,
// would leave all of them with a freed object, so both refuse: delete says so
// in the log and the collector lets the box go without touching the object.
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCApplication.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "tolua++.h"

namespace kite {

int LuaApplicationDelete(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCApplication", 0, &err) || !tolua_isnoobj(L, 2, &err))
        luabind::ArgError(L, "delete", &err);
    auto* self = static_cast<CCApplication*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luabind::SelfError(L, "delete");
    CCLog(kLogError, "CCApplication:delete: the application object lives as long as the process; not deleted");
    return 0;
}

int LuaApplicationCollect(lua_State* L) {
    (void)L;
    return 0;
}

}  // namespace kite
