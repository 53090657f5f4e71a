// The engine's state and its own operations: what init puts in the state,
// script output, running chunks and global functions, search paths and
// loaders, reloading, the collector setting, and the closed engine.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/support/CCNotificationCenter.h"
#include "kite/platform/linux/CCApplication.h"
#include "tests/support/test_application.h"
#include "kite/platform/linux/CCEGLView.h"
#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/scripting/lua/lua_log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using test::LuaEngineTest;
using test::LuaLogCapture;
using test::ScratchDir;

// Tests the engine's own operations through the LuaEngineTest fixture, whose Run and Eval execute
// chunks and read expressions back as text, and whose Errors and Lines filter the captured log.
// Checks cover what init leaves in the state, print and loginfo output, and the answers of
// executeString, executeScriptFile and executeGlobalFunction. They also cover package search paths
// and loaders, reloading, the collector step setting, a closed engine, and one made by create().
// Most tests end by asserting the stack is empty, since each operation must pop what it pushed.
// Occurrences counts matches by searching again one byte past each hit, so overlapping ones count
// too.
size_t Occurrences(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

TEST_F(LuaEngineTest, InitOpensTheModulesAndGlobals) {
    struct Case {
        const char* expression;
        const char* expected;
    };
    // Each expression goes through Eval and is compared as text: cjson must answer through
    // require, and Cookies must be an empty table.
    const Case cases[] = {
        {"require('cjson').encode({1, 2})", "[1,2]"},
        {"type(package.preload.cjson)", "function"},
        // LuaJIT's own BitOp, which the JIT compiles, not a C module.
        {"string.sub(tostring(bit.band), 1, 18)", "function: builtin#"},
        {"bit == package.loaded.bit", "true"},
        {"type(memory)", "table"},
        {"type(Cookies) == 'table' and next(Cookies) == nil", "true"},
        {"type(loginfo)", "function"},
        {"type(tolua)", "table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Eval(c.expression), c.expected);
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, PrintWritesNothing) {
    // Three sinks are checked: standard output, the Lua log capture and the fixture's log; print
    // must reach none of them.
    LuaLogCapture lua;
    testing::internal::CaptureStdout();
    Run("print('x', 1, nil)");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(lua.lines.empty());
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(LuaEngineTest, LogInfoLogsOneLuaLineOfTabJoinedTexts) {
    struct Case {
        const char* chunk;
        std::string line;
    };
    // The line joins tostring of each argument with tabs and is capped at 1023 characters. 2000
    // a's give 1023, and 1022 b's plus a tab fill the cap, so cd is dropped. 100%s shows the text
    // is not used as a format.
    const Case cases[] = {
        {"loginfo(1, nil, true)", "1\tnil\ttrue"},
        {"loginfo()", ""},
        {"loginfo('100%s', {1} ~= nil)", "100%s\ttrue"},
        {"loginfo(string.rep('a', 2000))", std::string(1023, 'a')},
        {"loginfo(string.rep('b', 1022), 'cd')", std::string(1022, 'b') + "\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        LuaLogCapture lua;
        Run(c.chunk);
        // Only lines on the lua channel count, and there must be one even with no arguments.
        const auto lines = lua.In("lua");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, kLogInfo);
        EXPECT_EQ(lines[0].text, c.line);
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(LuaEngineTest, LogInfoRefusesAConversionThatIsNoString) {
    LuaLogCapture lua;
    // tostring is replaced by one answering a number, so loginfo raises and the chunk answers 1.
    EXPECT_EQ(engine->executeString("tostring = function() return 5 end loginfo(1)"), 1);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors("'tostring' must return a string to 'print'").size(), 1u) << Errors()[0];
    // The refused conversion logs nothing on the lua channel.
    EXPECT_TRUE(lua.In("lua").empty());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, ExecuteStringAnswersAndCollects) {
    // A syntax error answers 1 with one [LUA ERROR] report.
    EXPECT_EQ(engine->executeString("x = = 1"), 1);
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors("[LUA ERROR] ").size(), 1u);

    EXPECT_EQ(engine->executeString("error('100% sure %d', 0)"), 1);
    EXPECT_EQ(Errors("[LUA ERROR] 100% sure %d").size(), 1u) << "the error text is a value";

    // A non-string error object is described by its type in the report.
    EXPECT_EQ(engine->executeString("error({})"), 1);
    EXPECT_EQ(Errors("[LUA ERROR] (error object is a table value)").size(), 1u);

    // A finaliser runs only when a full collection follows the chunk.
    EXPECT_EQ(engine->executeString("local p = newproxy(true)\n"
                                    "getmetatable(p).__gc = function() collected = true end\n"
                                    "return 1, 2, 3"),
              0);
    // collected is already true right after the chunk, so a full collection ran before
    // executeString returned.
    EXPECT_EQ(Eval("collected"), "true");
    EXPECT_EQ(lua_gettop(L), 0) << "results are dropped";
    // A null chunk also answers 1.
    EXPECT_EQ(engine->executeString(nullptr), 1);
}

TEST_F(LuaEngineTest, ExecuteScriptFileRunsAFile) {
    ScratchDir dir;
    const std::string good = dir.Write("good.lua", "fromFile = 42\n");
    const std::string bad = dir.Write("bad.lua", "fromFile = \n");
    EXPECT_EQ(engine->executeScriptFile(good.c_str()), 0);
    EXPECT_EQ(Eval("fromFile"), "42");
    // bad.lua fails to parse and missing.lua is absent; both answer 1, and each adds one [LUA
    // ERROR] report.
    EXPECT_EQ(engine->executeScriptFile(bad.c_str()), 1);
    EXPECT_EQ(engine->executeScriptFile((dir / "missing.lua").c_str()), 1);
    EXPECT_EQ(Errors("[LUA ERROR] ").size(), 2u);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, ExecuteGlobalFunctionAnswersItsNumber) {
    Run("function yes() return true end\n"
        "function seven() return 7 end\n"
        "function text() return '12' end\n"
        "function big() return 1e20 end\n"
        "function fails() error('bad') end\n"
        "notAFunction = 3");
    struct Case {
        const char* name;
        int answer;
        const char* report;
    };
    // The answer is the function's result as an int: true gives 0, the string 12 converts to 12,
    // and 1e20 is capped at 2147483647. A missing name, a non-function and a raise also answer 0
    // and are told apart only by their report.
    const Case cases[] = {
        {"nope", 0, "[LUA ERROR] name 'nope' does not represent a Lua function"},
        {"notAFunction", 0, "[LUA ERROR] name 'notAFunction' does not represent a Lua function"},
        {"yes", 0, nullptr},
        {"seven", 7, nullptr},
        {"text", 12, nullptr},
        {"big", 2147483647, nullptr},
        {"fails", 0, "[LUA ERROR] [string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        EXPECT_EQ(engine->executeGlobalFunction(c.name), c.answer);
        EXPECT_EQ(Errors().size(), c.report ? 1u : 0u);
        if (c.report) {
            EXPECT_EQ(Errors(c.report).size(), 1u);
        }
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

int TestLoader(lua_State* L) {
    // Returns a string rather than a loader function, so calling its slot directly shows which
    // searcher sits there.
    lua_pushstring(L, "from the test loader");
    return 1;
}

TEST_F(LuaEngineTest, AddLuaLoaderRunsRightAfterThePreloadSearcher) {
    // Copies the searchers before the change so their positions can be compared after it.
    Run("before = {} for i, f in ipairs(package.loaders) do before[i] = f end");
    ASSERT_EQ(Eval("#before"), "4");
    // The loader goes in at slot 2, moving the old slots 2 to 4 up by one. The null loader adds
    // nothing, so the count becomes 5.
    engine->addLuaLoader(TestLoader);
    engine->addLuaLoader(nullptr);
    EXPECT_EQ(Eval("#package.loaders"), "5");
    EXPECT_EQ(Eval("package.loaders[1] == before[1] and package.loaders[3] == before[2] and "
                   "package.loaders[4] == before[3] and package.loaders[5] == before[4]"),
              "true");
    EXPECT_EQ(Eval("package.loaders[2]('m')"), "from the test loader");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, FirstLoaderAddsEveryFolderEachTime) {
    ScratchDir dir;
    // The path before FirstLoader, so the appended part can be compared exactly.
    const std::string original = Eval("package.path");
    // Folders go in ascending byte order: "/..." before "scripts".
    const std::string templates = ";" + dir.path() + "/?.lua;scripts/?.lua";

    EXPECT_TRUE(engine->GetMainPath().empty());
    // FirstLoader answers 0 and sets the main and tool paths, which are empty before it.
    EXPECT_EQ(engine->FirstLoader(dir.path().c_str()), 0);
    EXPECT_EQ(Eval("package.path"), original + templates);
    EXPECT_EQ(engine->GetMainPath(), "main");
    EXPECT_EQ(engine->GetToolPath(), "systool/systool");

    // A second call appends the same templates again rather than skipping ones already present.
    EXPECT_EQ(engine->FirstLoader(dir.path().c_str()), 0);
    EXPECT_EQ(Eval("package.path"), original + templates + templates);

    // AddLuaPath only records a folder for the next FirstLoader, while addSearchPath changes
    // package.path at once.
    engine->AddLuaPath("extra");
    engine->addSearchPath("plain");
    EXPECT_EQ(Occurrences(Eval("package.path"), ";extra/?.lua"), 0u) << "only at the next FirstLoader";
    EXPECT_EQ(Occurrences(Eval("package.path"), ";plain/?.lua"), 1u);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, HotUpdateForgetsEveryModuleAndRequiresMainAgain) {
    ScratchDir dir;
    dir.Write("main.lua", "mainRuns = (mainRuns or 0) + 1\n");

    // A marker module shows that the update empties all of package.loaded.
    Run("package.loaded.marker = true");
    // Before FirstLoader there is no main path, so nothing is required and nothing is reported.
    engine->HotUpdateAllScripts(true);
    EXPECT_EQ(Eval("next(package.loaded)"), "nil");
    EXPECT_EQ(Eval("mainRuns"), "nil") << "no main script before FirstLoader";
    EXPECT_TRUE(Errors().empty());

    ASSERT_EQ(engine->FirstLoader(dir.path().c_str()), 0);
    Run("require 'main'");
    EXPECT_EQ(Eval("mainRuns"), "1");
    // false requires main again silently; true also logs a time cost line through the error
    // channel.
    engine->HotUpdateAllScripts(false);
    EXPECT_EQ(Eval("mainRuns"), "2");
    EXPECT_TRUE(Errors().empty());
    engine->HotUpdateAllScripts(true);
    EXPECT_EQ(Eval("mainRuns"), "3");
    EXPECT_EQ(Errors("Require MainFile Time Cost:").size(), 1u);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, GcStepMultiplierReachesTheCollector) {
    // The value reaches the collector: the next set answers 400 as the previous step multiplier.
    engine->SetGcStepmul(400);
    // Setting answers the previous value.
    EXPECT_EQ(lua_gc(L, LUA_GCSETSTEPMUL, 200), 400);
    // Step data and frame time are only stored; the multiplier is still the 200 set above.
    engine->SetGcStepData(5);
    engine->SetGcFrameTime(0.5f);
    EXPECT_EQ(lua_gc(L, LUA_GCSETSTEPMUL, 200), 200) << "the other settings are only kept";
}

TEST_F(LuaEngineTest, ErrorReportPassesTheTextUnchanged) {
    // The % signs come back as written, so the text is not used as a format.
    engine->ErrorReport("50% of %s");
    EXPECT_EQ(Errors(), std::vector<std::string>{"50% of %s"});
}

// After Close (the application's Stop) the lifecycle calls still come.
TEST_F(LuaEngineTest, EveryOperationOfAClosedEngineAnswersItsFailure) {
    Run("function Deactive() return 1 end");
    // One handler serves a timer, a notification observer and a node, so each event path has a
    // handler to find after Close.
    const int handler = Handler("function() return 1 end");
    CCTimer* timer = new CCTimer();
    timer->initWithScriptHandler(handler, 1.0f);
    timer->autorelease();
    CCNotificationCenter centre;
    centre.registerScriptObserver(handler);
    // Made before the log is read: a node's first construction brings up the
    // director, which logs its version.
    CCNode* node = CCNode::create();
    // The node registers a copy made by copyScriptHandler.
    node->registerScriptHandler(engine->copyScriptHandler(handler));
    CCNode* bare = CCNode::create();
    // Close drops the state, and the getter then answers null.
    engine->Close();
    EXPECT_EQ(engine->getLuaState(), nullptr);
    // Cleared so that the loop counts only lines from the closed engine's operations.
    log.Clear();

    double number = 1.5;
    int value = 9;
    struct Case {
        const char* operation;
        std::function<int()> call;
        int failure;
    };
    // Each row names the warning the operation logs, which is not always the method called:
    // dispatchNodeEvent logs as executeNodeEvent, and dispatchTouchesEvent as
    // executeLayerTouchesEvent. The failure value is 1 for the execute, call and variable
    // operations except executeGlobalFunction, -1 for FirstLoader, and 0 for the rest.
    const Case cases[] = {
        {"executeString", [&] { return engine->executeString("x = 1"); }, 1},
        {"executeScriptFile", [&] { return engine->executeScriptFile("/x.lua"); }, 1},
        {"executeGlobalFunction", [&] { return engine->executeGlobalFunction("Deactive"); }, 0},
        {"CallGlobalFunctionAdv", [&] { return engine->CallGlobalFunctionAdv("Deactive", ""); }, 1},
        {"VCallFunctionInStackTop", [&] { return engine->CallFunctionInStackTop("n", "i", 1); }, 1},
        {"CallFunctionDirectly", [&] { return engine->CallFunctionDirectly("BackLogin", ""); }, 1},
        {"PCallFunction", [&] { return engine->PCallFunction(0, 0); }, 1},
        {"getLuaVariable", [&] { return engine->getLuaVariable("ss>i", "A", "b", &value); }, 1},
        {"setLuaVariable", [&] { return engine->setLuaVariable("ss>d", "Status", "NowTime", number); }, 1},
        {"FirstLoader", [&] { return engine->FirstLoader("/scripts"); }, -1},
        {"SaveStackTop", [&] { return engine->SaveStackTop(); }, 0},
        {"pushFunction", [&] { return engine->pushFunction(handler) ? 1 : 0; }, 0},
        {"PushMemberInTableHandle", [&] { return engine->PushMemberInTableHandle(1, "m"); }, 0},
        {"executeFunctionByHandler", [&] { return engine->executeFunctionByHandler(handler, 0); }, 0},
        {"executeControlEvent", [&] { return engine->executeControlEvent(handler, 1, nullptr, CCPointZero); }, 0},
        {"executeNodeEvent", [&] { return engine->dispatchNodeEvent(handler, 0); }, 0},
        {"executeNodeEvent", [&] { return engine->executeNodeEvent(node, 0); }, 0},
        {"executeSchedule", [&] { return engine->executeSchedule(timer, 0.1f); }, 0},
        {"executeNotificationEvent", [&] { return engine->executeNotificationEvent(&centre, "n"); }, 0},
        {"executeLayerTouchesEvent", [&] { return engine->dispatchTouchesEvent(handler, 0, {}); }, 0},
        {"dispatchStringEvent", [&] { return engine->dispatchStringEvent(handler, "n"); }, 0},
        {"pushInt", [&] { return engine->pushInt(3); }, 0},
        {"ReLoader", [&] { return engine->ReLoader("/scripts") ? 1 : 0; }, 0},
        {"CreateCookie", [&] { return engine->CreateCookie("c", nullptr) ? 1 : 0; }, 0},
        {"WriteCookie", [&] { return engine->WriteCookie("c", nullptr, nullptr) ? 1 : 0; }, 0},
        {"HotUpdateAllScripts", [&] { engine->HotUpdateAllScripts(true); return 0; }, 0},
        {"RestoreStackTop", [&] { engine->RestoreStackTop(); return 0; }, 0},
        {"addSearchPath", [&] { engine->addSearchPath("x"); return 0; }, 0},
        {"SetGcStepmul", [&] { engine->SetGcStepmul(200); return 0; }, 0},
        {"LoadConfigFile", [&] { engine->LoadConfigFile(); return 0; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        log.Clear();
        EXPECT_EQ(c.call(), c.failure);
        // Exactly one warning starting with CCLuaEngine:: and the operation name, and no other
        // line.
        const auto lines = Lines(kLogWarning, std::string("CCLuaEngine::") + c.operation + ":");
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_EQ(log.Count(), 1u) << "one line, nothing else";
    }
    // Neither the setter's input nor the getter's target was touched.
    EXPECT_EQ(number, 1.5);
    EXPECT_EQ(value, 9);

    // Dropping objects and handlers after Close is silent, and so are the
    // events that would call nothing: a node without a handler, a cleanup.
    log.Clear();
    // A node without a handler, and a node event of 4, log nothing.
    EXPECT_EQ(engine->executeNodeEvent(bare, 1), 0);
    EXPECT_EQ(engine->executeNodeEvent(node, 4), 0);
    engine->removeScriptHandler(handler);
    CCObject* object = new CCObject();
    // An object with a script id set is released while the engine is closed.
    object->m_nScriptId = 12;
    object->release();
    // A second Close is silent too.
    engine->Close();
    EXPECT_EQ(log.Count(), 0u);
}

// create() registers the engine as the director's script loader, and the
// configuration modules come from below the resource root.
TEST_F(LuaEngineTest, CreatedEngineReloadsForTheDirectorAndLoadsTheConfiguration) {
    ScratchDir dir;
    // The scratch folder becomes the resource root, under which the configuration modules are
    // written.
    test::UseDataFolder(dir.path());
    // Each working module appends its letter to loaded, while device.lua raises.
    dir.Write("scriptspak/engineconfig.lua", "loaded = (loaded or '') .. 'e'\n");
    dir.Write("platform/platform.lua", "loaded = (loaded or '') .. 'p'\n");
    dir.Write("scriptspak/device.lua", "error('broken device file')\n");
    dir.Write("scriptspak/cn.lua", "loaded = (loaded or '') .. 'c'\n");

    // A separate engine from the fixture's, made through create().
    CCLuaEngine* created = CCLuaEngine::create();
    ASSERT_NE(created->getLuaState(), nullptr);
    lua_State* S = created->getLuaState();

    created->LoadConfigFile();
    lua_getglobal(S, "loaded");
    // epc shows the three working modules ran in that order despite device.lua raising, which
    // leaves one Call Function[require] report.
    EXPECT_STREQ(lua_tostring(S, -1), "epc") << "a failing module does not stop the others";
    lua_pop(S, 1);
    EXPECT_EQ(Errors("Call Function[require] Error.").size(), 1u);
    lua_getglobal(S, "package");
    lua_getfield(S, -1, "path");
    // The root is added to package.path with a doubled slash before ?.lua.
    EXPECT_NE(std::string(lua_tostring(S, -1)).find(";" + dir.path() + "//?.lua"), std::string::npos);
    lua_pop(S, 2);

    // The director reaches the engine registered as its loader, and package.loaded is emptied.
    CCDirector::sharedDirector()->ReloadAllScripts(false);
    luaL_dostring(S, "return next(package.loaded) == nil");
    EXPECT_TRUE(lua_toboolean(S, -1));
    lua_settop(S, 0);

    CCDirector* director = CCDirector::sharedDirector();
    // The director's loader is set to null before the engine is closed and deleted, so the
    // director keeps no pointer to it.
    director->RegistScriptsLoader(nullptr);
    created->Close();
    delete created;
    // end is followed by a mainLoop pass, which carries out the stop that end requested.
    director->end();
    director->mainLoop();
}

}  // namespace
}  // namespace kite
