/*
 * Builds the tests' class tree inside one Lua state. The three usertypes are declared first and
 * then registered as classes in the global module, with CCNode and CCPoint derived from CCObject
 * and no collector given to any of them.
 */
#include "tests/scripting/lua/test_binding_package.h"

#include "kite/cocoa/CCObject.h"
#include "tolua++.h"

namespace kite {
namespace test {

namespace {

int GetTag(lua_State* L) {
    CCObject* self = static_cast<CCObject*>(tolua_tousertype(L, 1, nullptr));
    // -1 is pushed when argument 1 yields no pointer.
    lua_pushinteger(L, self ? static_cast<lua_Integer>(self->retainCount()) : -1);
    return 1;
}

}  // namespace

void OpenTestBindingPackage(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "CCObject");
    tolua_usertype(L, "CCNode");
    tolua_usertype(L, "CCPoint");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "CCObject", "CCObject", "", nullptr);
    tolua_beginmodule(L, "CCObject");
    tolua_function(L, "getTag", GetTag);
    tolua_endmodule(L);
    tolua_cclass(L, "CCNode", "CCNode", "CCObject", nullptr);
    tolua_cclass(L, "CCPoint", "CCPoint", "CCObject", nullptr);
    tolua_endmodule(L);
}

}  // namespace test
}  // namespace kite
