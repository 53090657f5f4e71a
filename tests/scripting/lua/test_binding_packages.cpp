// The nine generated package openers and their loader entry points, on a
// bare state: each answers 1 and leaves the stack as it found it, opening
// them again changes nothing, and the math package's entry point is not
// the standard library's opener of the same name. The removed-object guard
// wraps the two records ("T" and "const T") of every declared type once.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "lua.hpp"
#include "scripting/lua/kite_support/LuaBindingPackages.h"
#include "scripting/lua/kite_support/tolua_fix.h"
#include "tolua++.h"

namespace kite {
namespace {

using Opener = int (*)(lua_State*);

TEST(BindingPackages, EachOpenAnswersOneAndKeepsTheStack) {
    const Opener openers[] = {tolua_Kite_open,          tolua_SystemExtension_open,
                              tolua_GUIExtention_open,  tolua_NetExtention_open,
                              tolua_HttpExtension_open, tolua_UtilExtension_open,
                              tolua_animation_open,     tolua_math_open,
                              tolua_tCookie_open,       luaopen_Kite,
                              luaopen_GUIExtention,     luaopen_HttpManager,
                              luaopen_UtilExtension,    luaopen_animationmodule,
                              luaopen_math,             luaopen_tCookie};
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushliteral(L, "below");
    for (int round = 0; round < 2; ++round) {
        for (Opener open : openers) {
            EXPECT_EQ(open(L), 1);
            EXPECT_EQ(lua_gettop(L), 1);
        }
    }
    lua_getglobal(L, "CCNode");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_getglobal(L, "math");
    lua_getfield(L, -1, "sin");
    EXPECT_TRUE(lua_isfunction(L, -1)) << "the standard math table is still there";
    lua_close(L);
}

TEST(BindingPackages, RemovedObjectGuardWrapsEveryDeclaredTypeOnce) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    for (Opener open : {tolua_Kite_open, tolua_SystemExtension_open, tolua_GUIExtention_open,
                        tolua_NetExtention_open, tolua_HttpExtension_open, tolua_UtilExtension_open,
                        tolua_animation_open, tolua_math_open, tolua_tCookie_open})
        open(L);
    // 325 distinct type names over the nine packages, two records each, two
    // events per record.
    const int wrapped = toluafix_guard_class_events(L);
    EXPECT_GE(wrapped, 325 * 2 * 2);
    EXPECT_LE(wrapped, 325 * 2 * 2 + 4) << "only the runtime's own root type besides";
    EXPECT_EQ(toluafix_guard_class_events(L), 0);
    lua_close(L);
}

TEST(BindingPackages, MathEntryPointIsNotTheStandardOpener) {
    // The C name belongs to Lua's own library; ours has C++ linkage.
    void* standard = dlsym(RTLD_DEFAULT, "luaopen_math");
    EXPECT_NE(standard, reinterpret_cast<void*>(&luaopen_math));
}

}  // namespace
}  // namespace kite
