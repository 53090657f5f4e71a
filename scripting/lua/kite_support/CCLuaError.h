// Script error reports.
//
// Every script error of the client, and a few other script-host messages, go
// through LUA_ERROR: the formatted text (at most 4095 characters) is logged
// at level 1 each time, and the first time a text occurs in the process
// (texts are told apart by their MD5 digest) it is also sent, when the HTTP
// log setting is on, as a GET with the parameter "error_msg" to the
// configured error-report address. A text met while the setting was off is
// never sent, even after the setting is switched on.
//
// ErrorTraceBack is the native error handler of protected calls: it reports
// the error value, then one line of the Lua stack levels from the innermost
// outwards ("    File: <source>, Currentline: <line>" per level, cut at 4095
// characters), and returns nothing.
//
// User texts are values, never formats: pass them as LUA_ERROR("%s", text).
// Main thread only.
#pragma once

#include "lua.hpp"

namespace kite {

// Longest reported text; longer formatted texts are cut.
constexpr int kLuaErrorMaxText = 4095;

void LUA_ERROR(const char* format, ...) __attribute__((format(printf, 1, 2)));

// lua_CFunction: error value at index 1, no results.
int ErrorTraceBack(lua_State* L);

// The text of an error value: a string or a number as such, anything else as
// "(error object is a <type> value)", which then replaces the value on the
// stack. Never null; valid while the value stays on the stack.
const char* LuaErrorText(lua_State* L, int index);

// Number of distinct texts reported so far in the process (test access).
int LuaErrorDistinctCount();

}  // namespace kite
