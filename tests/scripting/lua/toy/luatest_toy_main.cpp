// kite_luatest with the toy package opened after the engine's own, for the
// scripts that test the wrapper convention on it.
#include "tools/luatest/LuaTestRunner.h"

namespace kite {
int tolua_Toy_open(lua_State* L);
}

int main(int argc, char** argv) { return kite::luatest::RunLuaTests(argc, argv, kite::tolua_Toy_open); }
