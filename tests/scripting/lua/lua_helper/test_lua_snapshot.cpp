// The heap snapshot against a real LuaJIT state: each object listed once with
// one line per referrer, the reference texts (keys, metatables, locals of a
// stack), weak tables not followed, native functions without upvalues left
// out, stable addresses across calls, metamethods never run, the module
// refused from a coroutine, and a 100,000-deep chain walked to the end.
// Scripts see objects' addresses through the native addr(v).
#include <gtest/gtest.h>

#include <string>

#include "scripting/lua/lua_helper/LuaSnapshot.h"
#include "tests/scripting/lua/lua_engine_fixture.h"

namespace kite {
namespace test {
namespace {

class LuaSnapshot : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        lua_register(L, "addr", [](lua_State* state) -> int {
            lua_pushlightuserdata(state, const_cast<void*>(lua_topointer(state, 1)));
            return 1;
        });
        lua_register(L, "open_snapshot", [](lua_State* state) -> int { return luaopen_snapshot(state); });
        // The referrer prefix of an object's lines.
        Run("function ref(v) return string.format('%s : ', tostring(addr(v)):gsub('^userdata: ', '')) end\n"
            "function lines(text) local out = {} for l in text:gmatch('[^\\n]+') do out[#out + 1] = l end "
            "return out end");
    }
};

TEST_F(LuaSnapshot, ListsEachObjectOnceWithItsReferrers) {
    Run("A = {} H = {x = A} H.y = A S = memory.snapshot()[addr(A)]");
    EXPECT_EQ(Eval("#lines(S)"), "3");
    EXPECT_EQ(Eval("lines(S)[1]"), "table");
    EXPECT_EQ(Eval("S:find(ref(_G) .. 'A\\n', 1, true) ~= nil"), "true");
    // One referrer gives one line, whichever of its keys it names.
    EXPECT_EQ(Eval("S:find(ref(H) .. 'x\\n', 1, true) ~= nil or S:find(ref(H) .. 'y\\n', 1, true) ~= nil"), "true");
}

TEST_F(LuaSnapshot, ReferenceTexts) {
    lua_pushinteger(L, 1);
    lua_pushcclosure(L, [](lua_State*) -> int { return 0; }, 1);
    lua_setglobal(L, "CLOSURE");
    Run("K = {} K[1] = {} K[2.5] = {} K[true] = {} K[K] = {}\n"
        "M = setmetatable({}, {})\n"
        "local function f() local mylocal = {} return memory.snapshot(), mylocal end\n"
        "local up = {} function G() return up end\n"
        "SNAP, LOCAL = f() UP = up");
    struct Case {
        const char* object;
        const char* expected;  // a whole line of its entry, Lua pattern
    } cases[] = {
        {"K[1]", "^0x%x+ : %[1%]$"},
        {"K[2.5]", "^0x%x+ : %[2%.5%]$"},
        {"K[true]", "^0x%x+ : %[true%]$"},
        {"K[K]", "^0x%x+ : %[table:0x%x+%]$"},
        {"getmetatable(M)", "^0x%x+ : %[metatable%]$"},
        {"UP", "^0x%x+ : up$"},
        {"LOCAL", "^0x%x+ : mylocal : %[string \"K = {}.*\"%]:3$"},
        {"G", "^%[string \"K = {}.*\"%]:4$"},
        {"debug.getregistry()", "^%(nil%) : %[registry%]$"},
        {"CLOSURE", "^cfunction$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const std::string found = Eval(std::string("(function() local e = SNAP[addr(") + c.object +
                                       ")] if not e then return 'absent' end for _, l in ipairs(lines(e)) do "
                                       "if l:match('" + c.expected + "') then return 'found' end end return e end)()");
        EXPECT_EQ(found, "found");
    }
    // A native function without upvalues is left out.
    EXPECT_EQ(Eval("SNAP[addr(addr)]"), "nil");
}

TEST_F(LuaSnapshot, WeakTablesAreNotFollowed) {
    Run("W = setmetatable({}, {__mode = 'kv'}) W[{}] = {} W.k = {} local keep = {} W[keep] = keep\n"
        "local n = 0 for _, e in pairs(memory.snapshot()) do\n"
        "  for _, l in ipairs(lines(e)) do if l:find(ref(W), 1, true) == 1 then n = n + 1 LAST = l end end end\n"
        "COUNT = n");
    EXPECT_EQ(Eval("COUNT"), "1");
    EXPECT_EQ(Eval("LAST:sub(-11)"), "[metatable]");
}

TEST_F(LuaSnapshot, SurvivingObjectsKeepTheirAddresses) {
    Run("P = {} local a = memory.snapshot() local b = memory.snapshot()\n"
        "SAME = a[addr(P)] == b[addr(P)] and a[addr(P)] ~= nil");
    EXPECT_EQ(Eval("SAME"), "true");
}

TEST_F(LuaSnapshot, MetamethodsNeverRun) {
    Run("CALLS = 0 local function boom() CALLS = CALLS + 1 error('metamethod ran') end\n"
        "local mt = {__index = boom, __newindex = boom, __len = boom, __metatable = 'locked'}\n"
        "X = setmetatable({1, 2}, mt) U = newproxy(true) local umt = getmetatable(U) for k, v in pairs(mt) do umt[k] = v end\n"
        "local s = memory.snapshot() HAS = s[addr(X)] ~= nil and s[addr(U)] ~= nil");
    EXPECT_EQ(Eval("HAS"), "true");
    EXPECT_EQ(Eval("CALLS"), "0");
}

TEST_F(LuaSnapshot, SnapshotsFromACoroutineSeeItsStack) {
    Run("local co = coroutine.create(function() local inco = {} INCO = inco coroutine.yield(memory.snapshot()) end)\n"
        "local _, s = coroutine.resume(co) CO = co E = s[addr(INCO)]");
    EXPECT_EQ(Eval("E:find('inco : ', 1, true) ~= nil"), "true");
}

TEST_F(LuaSnapshot, OpeningFromACoroutineIsRefused) {
    Run("OK, ERR = coroutine.resume(coroutine.create(open_snapshot))");
    EXPECT_EQ(Eval("OK"), "false");
    EXPECT_EQ(Eval("ERR"), "Must require in main thread");
    EXPECT_EQ(Eval("type(debug.getregistry().mainthread)"), "thread");
}

TEST_F(LuaSnapshot, DeepChainsAreWalkedToTheEnd) {
    Run("D = {} local t = D for i = 1, 100000 do t.next = {} t = t.next end\n"
        "local n = 0 for _, e in pairs(memory.snapshot()) do if e:find(' : next\\n', 1, true) then n = n + 1 end end\n"
        "COUNT = n");
    EXPECT_EQ(Eval("COUNT"), "100000");
}

}  // namespace
}  // namespace test
}  // namespace kite
