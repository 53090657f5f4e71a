// The script binding packages, in the order the engine opens them. Each takes
// the state, registers its classes, functions and constants in the global
// table, leaves the stack as it found it and answers 1.
//
// The bodies are generated (kite_support/generated, from the tables in
// kite_support/tables by tools/bindgen) and build as the layer kite_bindings.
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

// Hands the script host the opener of the nine packages above, in that
// order; every engine initialised after this opens them. A host that runs
// scripts (the application's launch, the test runner, kite-lua) calls it
// before it makes its engine.
void RegisterBindingPackages();

// For hosts that load a package by name; nothing in the engine calls them.
// C++ names on purpose: luaopen_math must not stand in for Lua's own.
int luaopen_Kite(lua_State* L);
int luaopen_GUIExtention(lua_State* L);
int luaopen_HttpManager(lua_State* L);
int luaopen_UtilExtension(lua_State* L);
int luaopen_animationmodule(lua_State* L);
int luaopen_math(lua_State* L);
int luaopen_tCookie(lua_State* L);

}  // namespace kite
