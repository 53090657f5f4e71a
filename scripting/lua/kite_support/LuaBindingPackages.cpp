#include "scripting/lua/kite_support/LuaBindingPackages.h"

namespace kite {

// Empty until the binding packages land; tolua_open has run before them, so
// tolua++'s own registry tables exist already.
int tolua_Kite_open(lua_State*) { return 1; }
int tolua_SystemExtension_open(lua_State*) { return 1; }
int tolua_GUIExtention_open(lua_State*) { return 1; }
int tolua_NetExtention_open(lua_State*) { return 1; }
int tolua_HttpExtension_open(lua_State*) { return 1; }
int tolua_UtilExtension_open(lua_State*) { return 1; }
int tolua_animation_open(lua_State*) { return 1; }
int tolua_math_open(lua_State*) { return 1; }
int tolua_tCookie_open(lua_State*) { return 1; }

}  // namespace kite
