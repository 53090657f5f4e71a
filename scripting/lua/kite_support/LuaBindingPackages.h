// The script binding packages, in the order the engine opens them. Each takes
// the state and registers its classes, functions and constants in the global
// table.
//
// The packages are not built yet: each opener here registers nothing. The
// binding subsystems replace these bodies with their own.
#pragma once

#include "lua.hpp"

namespace kite {

int tolua_Kite_open(lua_State* L);
int tolua_SystemExtension_open(lua_State* L);
int tolua_GUIExtention_open(lua_State* L);
int tolua_NetExtention_open(lua_State* L);
int tolua_HttpExtension_open(lua_State* L);
int tolua_UtilExtension_open(lua_State* L);
int tolua_animation_open(lua_State* L);
int tolua_math_open(lua_State* L);
int tolua_tCookie_open(lua_State* L);

}  // namespace kite
