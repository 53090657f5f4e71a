// The nine generated package openers and their loader entry points, on a
// bare state: each answers 1 and leaves the stack as it found it, opening
// them again changes nothing, and the math package's entry point is not
// the standard library's opener of the same name. The removed-object guard
// wraps the two records ("T" and "const T") of every declared type once.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "lua.hpp"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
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

// A value copy finds its class through what was kept of (state, class) at
// the first copy: each state must get its own class, with two states open,
// after one closed and another opened, after a script took the kept
// reference out of the registry, and after a write to the class.
TEST(BindingPackages, ValueCopiesFindTheirOwnStatesClass) {
    RegisterBindingPackages();
    auto run = [](CCLuaEngine& e, const char* chunk) {
        lua_State* S = e.getLuaState();
        const bool ok = luaL_loadstring(S, chunk) == 0 && lua_pcall(S, 0, 1, 0) == 0 && lua_toboolean(S, -1);
        lua_settop(S, 0);
        return ok;
    };
    const char* kCopy =
        "local p = ccp(3, 4) return tolua.type(p) == 'CCPoint' and getmetatable(p) == CCPoint and p.x == 3";
    const int base = luabind::OwnedCount("CCPoint");
    CCLuaEngine first;
    ASSERT_TRUE(first.init());
    EXPECT_TRUE(run(first, kCopy));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CCLuaEngine other;
        ASSERT_TRUE(other.init());
        EXPECT_TRUE(run(other, kCopy));
        EXPECT_TRUE(run(first, kCopy));
        EXPECT_TRUE(run(other, kCopy));
        other.Close();
    }
    EXPECT_TRUE(run(first, "local n = 0 for k, v in pairs(debug.getregistry()) do "
                           "if type(k) == 'number' and v == CCPoint then n = n + 1 end end return n == 1"))
        << "one reference kept, however many states came and went";
    EXPECT_TRUE(run(first, "local r = debug.getregistry() "
                           "for k, v in pairs(r) do if type(k) == 'number' and v == CCPoint then r[k] = {} end end "
                           "return true"));
    EXPECT_TRUE(run(first, kCopy)) << "a reference taken away is found again";
    EXPECT_TRUE(run(first, kCopy));
    EXPECT_TRUE(run(first, "function CCPoint:probe() return self.y end return ccp(5, 6):probe() == 6"));
    EXPECT_TRUE(run(first, kCopy));
    EXPECT_TRUE(run(first, "collectgarbage() collectgarbage() return true"));
    EXPECT_EQ(luabind::OwnedCount("CCPoint"), base) << "every copy went back";
    first.Close();
}

TEST(BindingPackages, MathEntryPointIsNotTheStandardOpener) {
    // The C name belongs to Lua's own library; ours has C++ linkage.
    void* standard = dlsym(RTLD_DEFAULT, "luaopen_math");
    EXPECT_NE(standard, reinterpret_cast<void*>(&luaopen_math));
}

}  // namespace
}  // namespace kite
