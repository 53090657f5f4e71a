// The layout holder's rows that answer with two values: the control under a
// name, then that name; the new holder of a layout load, then its path. The
// second value lets a script that looks up or loads many at once tell the
// answers apart without keeping its own table.
#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"
#include "lua.hpp"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "scripting/lua/kite_support/tolua_fix.h"
#include "tolua++.h"

namespace kite {

using extension::CCControlLayoutAuxiliary;

int LuaLayoutGetControl(lua_State* L) {
    tolua_Error err;
    const int top = lua_gettop(L);
    if (!tolua_isusertype(L, 1, "const CCControlLayoutAuxiliary", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !luabind::IsNoObj(top, 3, &err)) {
        luabind::ArgError(L, "getControl", &err);
    }
    auto* self = static_cast<CCControlLayoutAuxiliary*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luabind::SelfError(L, "getControl");
    // A nil name is the empty one, which no control of a loaded layout is
    // registered under unless its window had no name.
    const char* name = luabind::StdStrArg(L, 2, "");
    CCNode* control = nullptr;
    luabind::Guarded(L, "getControl", [&] { control = self->getControl(name); });
    luabind::PushObject(L, control, control ? control->getTypeName() : "CCNode", "CCNode");
    lua_pushstring(L, name);
    return 2;
}

int LuaLayoutLoadForFile(lua_State* L) {
    tolua_Error err;
    const int top = lua_gettop(L);
    // The handler position must be written: nil says "no handler", absence
    // is a mistake. The error names 'create', as scripts have always seen it.
    if (!tolua_isusertable(L, 1, "CCControlLayoutAuxiliary", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !luabind::IsHandlerOrNil(L, 3, top, &err) || !luabind::IsNoObj(top, 4, &err)) {
        luabind::ArgError(L, "create", &err);
    }
    const char* path = luabind::CStrArg(L, 2, nullptr);
    // The load's listener owns the id from here on and removes it when the
    // load ends, whether or not the file came.
    const int handler = toluafix_ref_function(L, 3, 0);
    CCControlLayoutAuxiliary* layout = nullptr;
    luabind::Guarded(L, "create", [&] { layout = CCControlLayoutAuxiliary::LoadControlLayoutforfile(path, handler); });
    luabind::PushObject(L, layout, "CCControlLayoutAuxiliary", "CCControlLayoutAuxiliary");
    luabind::PushCStr(L, path);
    return 2;
}

}  // namespace kite
