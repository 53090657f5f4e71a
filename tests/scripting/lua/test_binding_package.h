// A tiny tolua++ package for the tests: the classes "CCObject" (with
// getTag, which answers the object's retain count), "CCNode" (a CCObject) and
// "CCPoint" (no collector of its own), registered the way the binding
// packages register theirs.
#pragma once

#include "lua.hpp"

namespace kite {
namespace test {

void OpenTestBindingPackage(lua_State* L);

}  // namespace test
}  // namespace kite
