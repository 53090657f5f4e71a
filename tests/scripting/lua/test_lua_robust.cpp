// The script host under the uses that break a naive host:
//
// NestedCallbacks  Lua calls native code that runs another callback sequence
//                  or raises another event, to the engine's bound of nested
//                  calls and past it: every sequence leaves the stack of the
//                  native function around it as it found it and writes its
//                  results, the one past the bound refused with one error
//                  report; an error deep inside is
//                  reported with its traceback while the outer calls go on;
//                  a device-id request made from an HTTP response handler
//                  answers its own handler at once.
// StrictGlobals    a script whose globals table raises on undeclared names:
//                  timer, node, notification and touch events each report the
//                  handler's error once and the process lives on; the
//                  engine's own calls by name report and answer failure.
// EngineLifetime   once the engine is destroyed, reloads, a second removal
//                  and events find no engine and only log.
//
// Each level of nesting checks its own stack in native code and writes what
// went wrong into a journal, so a fault shows as a line naming the level.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "extensions/network/HttpClient.h"
#include "extensions/network/HttpManager.h"
#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/support/CCNotificationCenter.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_view.h"

namespace kite {
namespace {

using test::LuaEngineTest;

// ---- native functions the scripts call ----

// The fixture of the running test, for the native functions below.
class NestedCallbacks;
NestedCallbacks* g_fixture = nullptr;

// What went wrong at any level, in the order it was seen.
std::vector<std::string> g_faults;

// Pushes `count` marker values, as a native caller keeps its own values.
void PushMarkers(lua_State* L, int count) {
    for (int i = 1; i <= count; ++i) lua_pushfstring(L, "marker %d", i);
}

// True when the `count` values below `top` are the markers, unchanged.
bool MarkersIntact(lua_State* L, int top, int count) {
    for (int i = 1; i <= count; ++i) {
        const char* text = lua_tostring(L, top - count + i);
        if (!text || std::string(text) != "marker " + std::to_string(i)) return false;
    }
    return true;
}

class NestedCallbacks : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        g_fixture = this;
        g_faults.clear();
        lua_register(L, "nest", &NestedCallbacks::Nest);
        lua_register(L, "raise", &NestedCallbacks::Raise);
        // n rounds of Lua -> native -> Lua below this call; answers n.
        descend = Handler(
            "function(n, markers)\n"
            "  if n == 0 then return 0 end\n"
            "  return nest(n - 1, markers) + 1\n"
            "end");
    }
    void TearDown() override {
        g_fixture = nullptr;
        // Its script observer goes back to this engine while it still runs.
        CCNotificationCenter::purgeNotificationCenter();
        LuaEngineTest::TearDown();
    }

    // One callback sequence of `handler` with (n, markers) and one integer
    // result, from a caller holding `markers` values of its own; checks what
    // the sequence left behind. Answers the result (-1 when none came).
    int Sequence(int handler, int n, int markers) {
        PushMarkers(L, markers);
        const int top = lua_gettop(L);
        int result = -1;
        engine->SaveStackTop();
        engine->pushFunction(handler);
        engine->CallFunctionInStackTop("nest", "ii>i", n, markers, &result);
        engine->RestoreStackTop();
        const std::string level = "level " + std::to_string(n) + ": ";
        if (lua_gettop(L) != top)
            g_faults.push_back(level + "top " + std::to_string(lua_gettop(L)) + ", not " + std::to_string(top));
        else if (!MarkersIntact(L, top, markers)) g_faults.push_back(level + "the caller's values changed");
        if (result != n) g_faults.push_back(level + "result " + std::to_string(result));
        lua_settop(L, top - markers);
        return result;
    }

    // nest(n, markers): the sequence again, one level down.
    static int Nest(lua_State* S) {
        const int n = static_cast<int>(lua_tointeger(S, 1));
        const int markers = static_cast<int>(lua_tointeger(S, 2));
        const int answer = g_fixture->Sequence(g_fixture->descend, n, markers);
        lua_pushinteger(S, answer);
        return 1;
    }

    // raise(kind): one engine operation from inside Lua, with six values of
    // its own on the stack; answers whether they survived.
    static int Raise(lua_State* S) {
        const std::string kind = lua_tostring(S, 1);
        PushMarkers(S, 6);
        const int top = lua_gettop(S);
        g_fixture->raisers.at(kind)();
        const bool intact = lua_gettop(S) == top && MarkersIntact(S, top, 6);
        if (!intact) g_faults.push_back(kind + ": top " + std::to_string(lua_gettop(S)) + ", not " + std::to_string(top));
        lua_pushboolean(S, intact);
        return 1;
    }

    // twice(): re-enters the engine two times through the path of this
    // level, as a handler clamping its control in two lines does; counts its
    // runs, and past kRunaway of them stops re-entering, so a bound that
    // cuts only the call at itself shows as a count rather than 2^bound runs.
    static int Twice(lua_State*) {
        NestedCallbacks& f = *g_fixture;
        if (++f.twiceRuns > kRunaway) return 0;
        const size_t chosen = f.rotate ? static_cast<size_t>(f.engine->getCallDepth()) % f.paths.size() : f.path;
        f.paths[chosen]();
        f.paths[chosen]();
        return 0;
    }

    // plain(): the answer of the global function Plain, called by name.
    static int CallPlain(lua_State* S) {
        lua_pushinteger(S, g_fixture->engine->executeGlobalFunction("Plain"));
        return 1;
    }

    static constexpr int kRunaway = 4 * CCLuaEngine::kMaxCallDepth;
    int descend = 0;
    std::map<std::string, std::function<void()>> raisers;
    // Entry paths into Lua, each running the global function Again once.
    std::vector<std::function<void()>> paths;
    size_t path = 0;
    bool rotate = false;  // each level takes the next path in turn
    int twiceRuns = 0;
};

TEST_F(NestedCallbacks, EveryLevelLeavesItsCallersStackAndGetsItsResult) {
    struct Case {
        int depth;
        int markers;
    };
    // Depth n nests n + 1 calls into Lua: the deepest the engine runs.
    const int deepest = CCLuaEngine::kMaxCallDepth - 1;
    const Case cases[] = {{1, 0}, {1, 6}, {2, 0}, {2, 6}, {3, 0}, {3, 6}, {deepest, 0}, {deepest, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + ", " + std::to_string(c.markers) + " values");
        g_faults.clear();
        EXPECT_EQ(Sequence(descend, c.depth, c.markers), c.depth);
        EXPECT_EQ(g_faults, std::vector<std::string>{});
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_EQ(Errors(), std::vector<std::string>{});

    // Past the bound the innermost call is refused (its result -1), and
    // every level still leaves its caller's stack as it found it.
    for (int markers : {0, 6}) {
        SCOPED_TRACE("depth 1000, " + std::to_string(markers) + " values");
        g_faults.clear();
        EXPECT_EQ(Sequence(descend, 1000, markers), deepest);
        for (const std::string& fault : g_faults)
            EXPECT_NE(fault.find(": result "), std::string::npos) << "only results are off: " << fault;
        EXPECT_EQ(lua_gettop(L), 0);
        EXPECT_EQ(Errors("script calls nested too deep").size(), 1u);
        log.Clear();
    }
}

// Events and the engine's other entry points raised from a native function
// that Lua called, while that function holds values of its own.
TEST_F(NestedCallbacks, EventsAndCallsInsideLuaKeepTheNativeCallersValues) {
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(new test::SizedTestView(960, 640));
    Run("heard = {}");
    const int hear = Handler("function(...) heard[#heard + 1] = select('#', ...) return 1 end");
    CCTimer* timer = new CCTimer();
    timer->initWithScriptHandler(Handler("function(dt) heard[#heard + 1] = 'tick' end"), 0);
    timer->update(0);  // a timer's first update only starts it
    CCNode* node = CCNode::create();
    node->registerScriptHandler(Handler("function(e) heard[#heard + 1] = e.name end"));
    CCNotificationCenter::sharedNotificationCenter()->registerScriptObserver(
        Handler("function(name) heard[#heard + 1] = name end"));
    CCLayer* layer = CCLayer::create();
    layer->registerScriptTouchHandler(hear, false, 0, false);
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(0, 10, 20);
    Run("function Global(a) heard[#heard + 1] = 'global' .. tostring(a) return 2 end");
    // A table whose writes are heard, for the variable path.
    Run("Status = setmetatable({}, {__newindex = function(t, k, v) heard[#heard + 1] = 'set ' .. v end})");

    struct Case {
        const char* kind;
        std::function<void()> raise;
        const char* heard;  // the last value written, as tostring shows it
    };
    const Case cases[] = {
        {"scheduled tick", [&] { timer->update(1); }, "tick"},
        {"node enter", [&] { node->onEnter(); }, "enter"},
        {"node exit", [&] { node->onExit(); }, "exit"},
        {"notification", [&] { CCNotificationCenter::sharedNotificationCenter()->postNotification("posted"); },
         "posted"},
        {"touch", [&] { layer->ccTouchBegan(touch, nullptr); }, "3"},
        {"handler by id", [&] { engine->pushInt(7), engine->executeFunctionByHandler(hear, 1); }, "1"},
        {"global function", [&] { engine->CallGlobalFunctionAdv("Global", "s", "!"); }, "global!"},
        {"global directly", [&] { engine->CallFunctionDirectly("Global", "s", "?"); }, "global?"},
        {"global, no arguments", [&] { engine->executeGlobalFunction("Global"); }, "globalnil"},
        {"chunk", [&] { engine->executeString("heard[#heard + 1] = 'chunk'"); }, "chunk"},
        {"variable", [&] { engine->setLuaVariable("ss>s", "Status", "Name", "x"); }, "set x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        raisers[c.kind] = c.raise;
        g_faults.clear();
        const std::string chunk = std::string("assert(raise('") + c.kind + "'))";
        Run(chunk);
        EXPECT_EQ(g_faults, std::vector<std::string>{});
        EXPECT_EQ(Eval("heard[#heard]"), c.heard);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    timer->release();
    touch->release();
    director->end();
    director->mainLoop();
}

TEST_F(NestedCallbacks, AnErrorDeepInsideIsReportedAndTheOuterCallsComplete) {
    // Level 0 fails; level 1 takes its -1 as nest's answer and goes on, and
    // so does level 2 with level 1's 0.
    const int failing = Handler(
        "function(n, markers)\n"
        "  if n == 0 then\n"
        "    local t = nil\n"
        "    return t.field\n"
        "  end\n"
        "  return nest(n - 1, markers) + 1\n"
        "end");
    descend = failing;
    int result = -1;
    lua_pushstring(L, "caller's value");
    engine->SaveStackTop();
    engine->pushFunction(failing);
    EXPECT_EQ(engine->CallFunctionInStackTop("outer", "ii>i", 2, 6, &result), 0);
    engine->RestoreStackTop();
    EXPECT_EQ(result, 1) << "the outer call completed: -1 + 1 + 1";
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "caller's value");
    // Results, not stacks: every level's stack was left as found.
    EXPECT_EQ(g_faults, (std::vector<std::string>{"level 0: result -1", "level 1: result 0"}));

    const auto reports = Errors();
    ASSERT_EQ(reports.size(), 3u) << "error text, traceback, call line";
    EXPECT_NE(reports[0].find(":4: attempt to index local 't'"), std::string::npos) << reports[0];
    EXPECT_EQ(reports[1].rfind("    File: ", 0), 0u) << reports[1];
    EXPECT_NE(reports[1].find("Currentline: 4"), std::string::npos) << "the innermost level first";
    EXPECT_EQ(reports[2], "Call Function[Fuction_name:nest] Error info stack top");
}

// Handlers that re-enter twice per run, through each entry path into Lua
// and through all of them taking turns by level. The bound cuts the whole
// chain: once the call past it is refused, every call until the outermost
// one returns is refused too, with the one report of the first refusal.
// Refusing only the call at the bound would let every level below go on to
// its second call and down again. Once the outermost call has returned,
// calls run again.
TEST_F(NestedCallbacks, AChainCutAtTheBoundUnwindsWholeOnEveryEntryPath) {
    lua_register(L, "twice", &NestedCallbacks::Twice);
    lua_register(L, "plain", &NestedCallbacks::CallPlain);
    Run("function Again() twice() return 1 end\n"
        "function Plain() return 7 end\n"
        "function Outer() Again() return plain() end\n"
        "Member = {again = Again}");
    const int again = Handler("Again");
    lua_getglobal(L, "Member");
    const int member = toluafix_ref_table(L, -1, 0);
    lua_pop(L, 1);
    CCNode* node = CCNode::create();
    node->registerScriptHandler(Handler("function(event) return Again() end"));
    CCNotificationCenter centre;
    centre.registerScriptObserver(Handler("function(name) return Again() end"));

    // Each one as a native caller makes it, leaving the stack as found.
    const std::vector<std::pair<const char*, std::function<void()>>> named = {
        {"handler by id", [&] { engine->executeFunctionByHandler(again, 0); }},
        {"callback sequence", [&] {
             engine->SaveStackTop();
             engine->pushFunction(again);
             engine->CallFunctionInStackTop("again", "");
             engine->RestoreStackTop();
         }},
        {"table member", [&] {
             engine->SaveStackTop();
             engine->PushMemberInTableHandle(member, "again");
             engine->CallFunctionInStackTop("Member:again", "");
             engine->RestoreStackTop();
         }},
        {"global function", [&] { engine->CallGlobalFunctionAdv("Again", ""); }},
        {"global directly", [&] { engine->CallFunctionDirectly("Again", ""); }},
        {"global, no arguments", [&] { engine->executeGlobalFunction("Again"); }},
        {"protected call", [&] {
             const int top = lua_gettop(L);
             lua_getglobal(L, "Again");
             engine->PCallFunction(0, 0);
             lua_settop(L, top);
         }},
        {"chunk", [&] { engine->executeString("Again()"); }},
        {"node event", [&] { engine->executeNodeEvent(node, 0); }},
        {"notification", [&] { engine->executeNotificationEvent(&centre, "again"); }},
        {"control event", [&] { engine->executeControlEvent(again, 1, nullptr, CCPoint(0, 0)); }},
    };
    for (const auto& entry : named) paths.push_back(entry.second);

    for (size_t i = 0; i <= named.size(); ++i) {
        rotate = i == named.size();
        path = rotate ? 0 : i;
        SCOPED_TRACE(rotate ? "every path in turn" : named[i].first);
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            twiceRuns = 0;
            log.Clear();
            paths[path]();
            EXPECT_EQ(twiceRuns, CCLuaEngine::kMaxCallDepth);
            EXPECT_EQ(Errors("script calls nested too deep").size(), 1u);
            EXPECT_LE(Errors().size(), 3u) << "the refusal, its traceback and its call's line at most";
            EXPECT_EQ(engine->getCallDepth(), 0);
            EXPECT_FALSE(engine->isRefusingNestedCalls());
            EXPECT_EQ(lua_gettop(L), 0);
        }
    }

    // Refused until the outermost call returns: Outer's own call after the
    // cut chain finds the engine refusing, and says nothing more.
    rotate = false;
    path = 3;
    twiceRuns = 0;
    log.Clear();
    EXPECT_EQ(engine->executeGlobalFunction("Outer"), 0);
    EXPECT_EQ(twiceRuns, CCLuaEngine::kMaxCallDepth);
    EXPECT_EQ(Errors("script calls nested too deep").size(), 1u);
    EXPECT_EQ(engine->executeGlobalFunction("Plain"), 7);
    EXPECT_EQ(engine->executeGlobalFunction("Outer"), 0) << "the second time too";
    EXPECT_EQ(lua_gettop(L), 0);
    centre.unregisterScriptObserver();
}

// A device-id request from inside an HTTP response handler: the token is
// known, so the request answers its own handler before it returns.
TEST_F(NestedCallbacks, DeviceIdAskedInsideAnHttpResponseAnswersAtOnce) {
    test::HttpTestServer server{[](const test::HttpExchange&) {
        return test::HttpReply::Of(test::HttpResponse(200, "body"));
    }};
    lua_register(L, "getDeviceIdAsync", [](lua_State* S) -> int {
        PushMarkers(S, 6);
        const int top = lua_gettop(S);
        lua_pushvalue(S, 1);
        const int handler = toluafix_ref_function(S, lua_gettop(S), 0);
        lua_pop(S, 1);
        CCDevice::getDeviceIdAsync(handler);
        lua_pushboolean(S, lua_gettop(S) == top && MarkersIntact(S, top, 6));
        return 1;
    });
    Run("steps = ''");
    const int response = Handler(
        "function(code, data)\n"
        "  local before = code .. data\n"
        "  local kept = getDeviceIdAsync(function(token) steps = steps .. 'token ' .. token .. ';' end)\n"
        "  steps = steps .. 'response ' .. before .. ' ' .. tostring(kept) .. ';'\n"
        "end");
    CCDevice::deviceToken = "7a1b2c3d";

    auto* manager = new extension::HttpManager();
    manager->SetUrl(server.Url("/a").c_str());
    manager->SetCallBackFunc(response);
    manager->AsyncHttpRequest();
    bool delivered = false;
    for (int waited = 0; waited < 10000 && !delivered; waited += 2) {
        CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
        CCPoolManager::sharedPoolManager()->pop();
        delivered = extension::CCHttpClient::getPendingCount() == 0;
        if (!delivered) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    manager->release();
    CCDevice::deviceToken = nullptr;
    ASSERT_TRUE(delivered);
    EXPECT_EQ(Eval("steps"), "token 7a1b2c3d;response 200body true;");
    EXPECT_EQ(lua_gettop(L), 0) << "the response's sequence left nothing behind";
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// ---- strict globals ----

class StrictGlobals : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        Run("function Update(dt) return 5 end\n"
            "setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k, 2) end,\n"
            "                  __newindex = function(_, k) error('undeclared ' .. k, 2) end})");
    }
    void TearDown() override {
        CCNotificationCenter::purgeNotificationCenter();
        LuaEngineTest::TearDown();
    }
};

TEST_F(StrictGlobals, EachEventReportsItsHandlersErrorOnceAndTheProcessLives) {
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(new test::SizedTestView(960, 640));
    // Each handler reads a name nobody declared.
    CCTimer* timer = new CCTimer();
    timer->initWithScriptHandler(Handler("function() return tick_state end"), 0);
    timer->update(0);  // a timer's first update only starts it
    CCNode* node = CCNode::create();
    node->registerScriptHandler(Handler("function() return node_state end"));
    CCNotificationCenter::sharedNotificationCenter()->registerScriptObserver(
        Handler("function() return notice_state end"));
    CCLayer* layer = CCLayer::create();
    layer->registerScriptTouchHandler(Handler("function() return touch_state end"), false, 0, false);
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(0, 10, 20);

    struct Case {
        const char* event;
        std::function<void()> fire;
        const char* name;
    };
    const Case cases[] = {
        {"scheduled tick", [&] { timer->update(1); }, "tick_state"},
        {"node event", [&] { node->onEnter(); }, "node_state"},
        {"notification", [&] { CCNotificationCenter::sharedNotificationCenter()->postNotification("n"); },
         "notice_state"},
        {"touch", [&] { layer->ccTouchBegan(touch, nullptr); }, "touch_state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        log.Clear();
        c.fire();
        const auto reports = Errors();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(std::string("undeclared ") + c.name), std::string::npos) << reports[0];
        EXPECT_EQ(lua_gettop(L), 0);
    }
    timer->release();
    touch->release();
    director->end();
    director->mainLoop();
}

TEST_F(StrictGlobals, CallsByNameReportAnUndeclaredNameAndAnswerFailure) {
    int number = 0;
    struct Case {
        const char* label;
        std::function<int()> call;
        int answer;
        // Reported with a traceback after it; null: nothing reported.
        const char* reported;
    };
    const Case cases[] = {
        {"global function", [&] { return engine->CallGlobalFunctionAdv("OnNetRecv", "i", 3); }, 1,
         "undeclared OnNetRecv"},
        {"global function, no arguments", [&] { return engine->executeGlobalFunction("Deactive"); }, 0,
         "undeclared Deactive"},
        {"global directly", [&] { return engine->CallFunctionDirectly("BackLogin", ""); }, 1,
         "undeclared BackLogin"},
        {"variable path", [&] { return engine->getLuaVariable("ss>i", "ConfigTable", "fps", &number); }, 1,
         "undeclared ConfigTable"},
        {"declared function", [&] { return engine->CallGlobalFunctionAdv("Update", "d>i", 0.5, &number); }, 0,
         nullptr},
        {"declared function, no arguments", [&] { return engine->executeGlobalFunction("Update"); }, 5, nullptr},
        {"reload", [&] { engine->HotUpdateAllScripts(false); return 0; }, 0, nullptr},
        {"search path", [&] { engine->addSearchPath("/scripts"); return 0; }, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.Clear();
        EXPECT_EQ(c.call(), c.answer);
        const auto reports = Errors();
        ASSERT_EQ(reports.size(), c.reported ? 2u : 0u);
        if (c.reported) {
            EXPECT_NE(reports[0].find(c.reported), std::string::npos) << reports[0];
            EXPECT_EQ(reports[1].rfind("    File: ", 0), 0u) << reports[1];
        }
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_EQ(number, 5);
}

// An __index that serves globals from another table is honoured, and the
// script's own error handler is found when it was declared raw.
TEST_F(StrictGlobals, GlobalsServedByAMetatableAndARawHandlerAreUsed) {
    Run("local hidden = {Proxied = function(a) return a * 2 end}\n"
        "setmetatable(_G, {__index = hidden})\n"
        "rawset(_G, 'handled', 0)\n"
        "rawset(_G, '__G__TRACKBACK__', function() handled = handled + 1 end)");
    int doubled = 0;
    EXPECT_EQ(engine->CallGlobalFunctionAdv("Proxied", "i>i", 21, &doubled), 0);
    EXPECT_EQ(doubled, 42);
    engine->executeFunctionByHandler(Handler("function() error('mine') end"), 0);
    EXPECT_EQ(Eval("handled"), "1");
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// ---- engine lifetime ----

class EngineLifetime : public ::testing::Test {
protected:
    void TearDown() override {
        CCScriptEngineManager::purgeSharedManager();
        CCDirector* director = CCDirector::sharedDirector();
        director->end();
        director->mainLoop();
        CCPoolManager::purgePoolManager();
    }
    std::vector<std::string> Warnings(const std::string& needle) const {
        std::vector<std::string> out;
        for (const auto& line : log.Lines())
            if (line.level == kLogWarning && line.text.find(needle) != std::string::npos) out.push_back(line.text);
        return out;
    }
    test::LogCapture log;
};

TEST_F(EngineLifetime, AfterRemovalReloadsRemovalsAndEventsOnlyLog) {
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    CCLuaEngine* engine = CCLuaEngine::create();
    manager->setScriptEngine(engine);
    int ticks = 0;
    lua_State* L = engine->getLuaState();
    luaL_dostring(L, "ticks = 0 return function() ticks = ticks + 1 end");
    CCTimer* timer = new CCTimer();
    timer->initWithScriptHandler(toluafix_ref_function(L, -1, 0), 0);
    lua_settop(L, 0);
    timer->update(0);  // a timer's first update only starts it
    timer->update(1);
    EXPECT_EQ(engine->getLuaVariable("s>i", "ticks", &ticks), 0);
    EXPECT_EQ(ticks, 1);
    engine->Close();
    manager->removeScriptEngine();
    log.Clear();

    struct Case {
        const char* action;
        std::function<void()> run;
        const char* logged;  // null: nothing
    };
    const Case cases[] = {
        {"reload", [] { CCDirector::sharedDirector()->ReloadAllScripts(true); }, "ReloadAllScripts without"},
        {"second removal", [&] { manager->removeScriptEngine(); }, "removeScriptEngine: no script engine"},
        {"first tick", [&] { timer->update(1); }, "not run, no script engine"},
        {"later tick", [&] { timer->update(1); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        log.Clear();
        c.run();
        EXPECT_EQ(log.Count(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_EQ(Warnings(c.logged).size(), 1u);
        }
    }
    timer->release();
}

TEST_F(EngineLifetime, TheDefaultEngineGoneLeavesNoLoaderBehind) {
    CCLuaEngine* first = CCLuaEngine::defaultEngine();
    first->Close();
    delete first;
    log.Clear();
    CCDirector::sharedDirector()->ReloadAllScripts(false);
    EXPECT_EQ(Warnings("ReloadAllScripts without").size(), 1u);

    // A new default engine registers itself and is the one reloaded.
    CCLuaEngine* second = CCLuaEngine::defaultEngine();
    EXPECT_NE(second->getLuaState(), nullptr);
    luaL_dostring(second->getLuaState(), "package.loaded.mine = true");
    CCDirector::sharedDirector()->ReloadAllScripts(false);
    luaL_dostring(second->getLuaState(), "return package.loaded.mine == nil");
    EXPECT_TRUE(lua_toboolean(second->getLuaState(), -1));
    second->Close();
    delete second;
}

}  // namespace
}  // namespace kite
