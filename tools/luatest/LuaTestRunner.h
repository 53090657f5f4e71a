// The Lua test runner behind kite_luatest: starts the engine the way the
// client does (host options, director, a headless view, the script engine
// with its nine binding packages), adds the table KiteTest, and runs test
// scripts in it.
//
// A script declares cases with KiteTest.case(name, fn). Each case prints
//     ok FILE: case            or    FAIL FILE: case: message
// and the run ends with exactly "N passed, M failed". An error outside a
// case (a script that does not load, or fails at its top level) is a
// failure of its own. The exit status is 0 only when M is 0 and N above 0.
#pragma once

#include "lua.hpp"

namespace kite {
namespace luatest {

// `extraOpen`, when given, opens further packages after the engine's own
// (the test-only toy package); null for the plain runner.
int RunLuaTests(int argc, char** argv, int (*extraOpen)(lua_State* L));

}  // namespace luatest
}  // namespace kite
