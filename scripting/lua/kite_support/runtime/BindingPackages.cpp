// The one place the script host learns of the binding packages: they build
// above it, so it cannot call them by name.
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"

namespace kite {
namespace {

void OpenBindingPackages(lua_State* L) {
    tolua_Kite_open(L);
    tolua_SystemExtension_open(L);
    tolua_GUIExtention_open(L);
    tolua_NetExtention_open(L);
    tolua_HttpExtension_open(L);
    tolua_UtilExtension_open(L);
    tolua_animation_open(L);
    tolua_math_open(L);
    tolua_tCookie_open(L);
}

}  // namespace

void RegisterBindingPackages() { CCLuaEngine::setPackagesOpener(&OpenBindingPackages); }

}  // namespace kite
