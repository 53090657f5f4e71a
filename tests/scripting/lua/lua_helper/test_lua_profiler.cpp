// The profiler against a real LuaJIT state whose clock only moves when a
// script calls the native advance(ms): results keyed by short source and
// defining line with calls and milliseconds, nested calls counted in their
// callers, calls that never return (tail calls, errors) closed so that their
// callers still count, code compiled before profiling still seen, the log
// report, and nothing recorded once profiling stops.
#include <gtest/gtest.h>

#include <string>

#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/scripting/lua/lua_log_capture.h"
#include "tests/support/fake_clock.h"

namespace kite {
namespace test {
namespace {

FakeClock* g_clock = nullptr;

int Advance(lua_State* L) {
    g_clock->AdvanceMillis(luaL_checkinteger(L, 1));
    return 0;
}

class LuaProfiler : public LuaEngineTest {
protected:
    void SetUp() override {
        g_clock = &clock;
        LuaEngineTest::SetUp();
        lua_register(L, "advance", Advance);
        lua_register(L, "start_profile", [](lua_State*) -> int {
            static_cast<CCLuaEngine*>(CCScriptEngineManager::sharedManager()->getScriptEngine())
                ->GetProfile()
                .StartProfile();
            return 0;
        });
        lua_register(L, "call_back", [](lua_State* state) -> int {
            lua_pushvalue(state, 1);
            lua_call(state, 0, 0);
            return 0;
        });
    }
    void TearDown() override {
        LuaEngineTest::TearDown();
        g_clock = nullptr;
    }
    LuaProfile& profile() { return engine->GetProfile(); }
    // Runs code as the chunk "prof", so functions are keyed "prof<line>".
    void RunChunk(const std::string& code) {
        ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "=prof"), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    }
    // "calls/ms" per key, or "-" when absent.
    std::string Result(const std::string& key) {
        auto found = LuaProfile::Results().find(key);
        if (found == LuaProfile::Results().end()) return "-";
        return std::to_string(found->second.call_count) + "/" + std::to_string(found->second.total_time);
    }

    FakeClock clock;
};

TEST_F(LuaProfiler, CountsCallsAndMillisecondsPerFunction) {
    profile().StartProfile();
    RunChunk(std::string(11, '\n') + "local function f(ms) advance(ms) end\n f(5) f(7) f(0) string.len('x') advance(3)");
    EXPECT_EQ(LuaProfile::Results().size(), 1u);  // natives and the chunk leave nothing
    EXPECT_EQ(Result("prof12"), "3/12");

    LuaLogCapture lua;
    profile().EndProfile();
    ASSERT_EQ(lua.In("lua").size(), 2u);
    EXPECT_EQ(lua.In("lua")[0].text, "[profile] 1 functions");
    EXPECT_EQ(lua.In("lua")[0].level, kLogInfo);
    EXPECT_EQ(lua.In("lua")[1].text, "[profile] prof:12 calls=3 total_ms=12");
    EXPECT_TRUE(LuaProfile::Results().empty());
}

TEST_F(LuaProfiler, EndRightAfterStartReportsNothingAndClears) {
    profile().StartProfile();
    RunChunk("local function f() end f()");
    profile().StartProfile();  // a new start drops what the last one found
    LuaLogCapture lua;
    profile().EndProfile();
    ASSERT_EQ(lua.In("lua").size(), 1u);
    EXPECT_EQ(lua.In("lua")[0].text, "[profile] 0 functions");
}

TEST_F(LuaProfiler, CallersCountTheirCallees) {
    struct Case {
        const char* name;
        const char* code;
        const char* main;
        const char* f;
        const char* g;
    } cases[] = {
        {"nested", "local function g() advance(3) end\n local function f() advance(2) g() end\n f()", "-", "1/5",
         "1/3"},
        {"tail call", "local function g() advance(4) end\n local function f() advance(2) return g() end\n"
                      "local function main() advance(1) f() advance(1) end\n main()",
         "1/8", "1/6", "1/4"},
        {"error under pcall", "local function g() advance(4) error('x') end\n"
                              "local function f() advance(2) g() end\n"
                              "local function main() pcall(f) advance(1) end\n main()",
         "1/7", "1/7", "1/5"},
        {"native between", "local function g() advance(4) end\n local function f() call_back(g) advance(1) end\n"
                           "local function main() f() end\n main()",
         "1/5", "1/5", "1/4"},
        {"recursion", "local g\n local function f(n) advance(1) if n > 0 then f(n - 1) end end\n"
                      "local function main() f(2) end\n main()",
         "1/3", "3/6", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile().StartProfile();
        RunChunk(c.code);
        EXPECT_EQ(Result("prof3"), c.main);
        EXPECT_EQ(Result("prof2"), c.f);
        EXPECT_EQ(Result("prof1"), c.g);
        profile().Stop();
        profile().Init(L);
    }
}

TEST_F(LuaProfiler, CodeCompiledBeforeProfilingIsCounted) {
    RunChunk("function hot(x) return x + 1 end\n function loop(n) local s = 0 for i = 1, n do s = hot(s) end return s end\n"
             "loop(200000)");
    profile().StartProfile();
    RunChunk("loop(1000)");
    EXPECT_EQ(Result("prof1"), "1000/0");
    EXPECT_EQ(Result("prof2"), "1/0");
    profile().EndProfile();
    // The JIT is back on after profiling.
    RunChunk("assert(select(1, jit.status()))");
}

TEST_F(LuaProfiler, NothingIsRecordedAfterStop) {
    profile().StartProfile();
    profile().Stop();
    EXPECT_EQ(lua_gethookmask(L), 0);
    RunChunk("local function f() end f()");
    EXPECT_TRUE(LuaProfile::Results().empty());
    // Without a state there is nothing to hook.
    profile().StartProfile();
    EXPECT_EQ(lua_gethookmask(L), 0);
    profile().Init(L);
}

TEST_F(LuaProfiler, ReturnsOfUnrecordedCallsAreIgnored) {
    // Profiling starts inside f and g: their returns match nothing open.
    RunChunk("local function g() start_profile() end\n local function f() g() advance(1) end\n f()"
             "local function h() end h()");
    EXPECT_EQ(Result("prof1"), "-");
    EXPECT_EQ(Result("prof2"), "-");
    EXPECT_EQ(Result("prof3"), "1/0");
    profile().EndProfile();
}

}  // namespace
}  // namespace test
}  // namespace kite
