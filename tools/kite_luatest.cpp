// kite_luatest: runs Lua test scripts in the engine as the client starts it.
//
//   kite_luatest [HOST OPTIONS] [--golden DIR] [--output DIR] FILE.lua...
//
// See tools/luatest/LuaTestRunner.h for the output and the exit status.
#include "tools/luatest/LuaTestRunner.h"

int main(int argc, char** argv) { return kite::luatest::RunLuaTests(argc, argv, nullptr); }
