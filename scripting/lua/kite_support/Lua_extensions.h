// Native Lua modules the engine opens in its state.
//
//   luaopen_lua_extensions  package.preload["cjson"] = lua-cjson's opener, so
//                           `require "cjson"` gives the JSON module.
//   luaopen_bit_custom      the global "bit" = package.loaded.bit, LuaJIT's
//                           built-in Lua BitOp (which the JIT compiles).
#pragma once

#include "lua.hpp"

namespace kite {

void luaopen_lua_extensions(lua_State* L);
void luaopen_bit_custom(lua_State* L);

}  // namespace kite
