#include "scripting/lua/lua_helper/LuaSnapshot.h"

namespace kite {

int luaopen_snapshot(lua_State* L) {
    static const luaL_Reg kFunctions[] = {{nullptr, nullptr}};
    luaL_register(L, "memory", kFunctions);
    return 1;
}

}  // namespace kite
