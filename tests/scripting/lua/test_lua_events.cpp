// Engine events to script handlers: arguments, answers, the script's own
// error handler, and the values built with CCLuaValue.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCSet.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/support/CCNotificationCenter.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "kite/platform/linux/CCEGLView.h"
#include "tests/support/test_view.h"
#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/scripting/lua/test_binding_package.h"

namespace kite {
namespace {

using test::LuaEngineTest;

// Opens the test bindings and wraps the class events, then empties the stack, so every case starts
// at top 0.
class LuaEventsTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        test::OpenTestBindingPackage(L);
        toluafix_guard_class_events(L);
        lua_settop(L, 0);
        // `record` keeps what it was called with, as `args`.
        recorder = Handler(
            "function(...)\n"
            "  local parts = {}\n"
            "  for i = 1, select('#', ...) do\n"
            "    local v = select(i, ...)\n"
            "    if type(v) == 'table' then\n"
            "      local t = {} for k, x in pairs(v) do t[#t + 1] = tostring(k) .. '=' .. tostring(x) end\n"
            "      table.sort(t) parts[i] = '{' .. table.concat(t, ',') .. '}'\n"
            "    elseif type(v) == 'userdata' then parts[i] = tolua.type(v)\n"
            "    else parts[i] = tostring(v) end\n"
            "  end\n"
            "  args = table.concat(parts, ' ')\n"
            "  calls = (calls or 0) + 1\n"
            "end");
    }
    // The reference id that Handler answered for the recording function. It stays 0 until SetUp
    // runs.
    int recorder = 0;
};

TEST_F(LuaEventsTest, EventsPassTheirArguments) {
    // A timer whose handler is the recorder, with a 1.0 interval. Only executeSchedule fires it
    // here.
    CCTimer* timer = new CCTimer();
    timer->initWithScriptHandler(recorder, 1.0f);
    // A local notification centre whose script observer is the recorder, kept apart from the
    // shared centre.
    CCNotificationCenter centre;
    centre.registerScriptObserver(recorder);
    // Created with new and released at the end; it is the target handed to the call-func event.
    CCObject* target = new CCObject();

    // Each case is an event that should answer 0, and the argument line the recorder should store,
    // if it is called at all.
    struct Case {
        const char* label;
        std::function<int()> event;
        const char* args;  // null: no call
    };
    // Node events 0 and 1 arrive as {name=enter} and {name=exit}, and 2 calls nothing. Tables show
    // as sorted key=value pairs and userdata as its tolua type. Two touches arrive as one flat
    // list of x, y pairs: (10,20),(30,40) become {1=10,2=20,3=30,4=40}.
    const Case cases[] = {
        {"node enter", [&] { return engine->dispatchNodeEvent(recorder, 0); }, "{name=enter}"},
        {"node exit", [&] { return engine->dispatchNodeEvent(recorder, 1); }, "{name=exit}"},
        {"node action 2", [&] { return engine->dispatchNodeEvent(recorder, 2); }, nullptr},
        {"node without handler", [&] { return engine->executeNodeEvent(CCNode::create(), 0); }, nullptr},
        {"schedule", [&] { return engine->executeSchedule(timer, 0.5f); }, "0.5"},
        {"notification", [&] { return engine->executeNotificationEvent(&centre, "onPay"); }, "onPay"},
        {"menu tag / keypad", [&] { return engine->dispatchIntEvent(recorder, 42); }, "42"},
        {"animation end", [&] { return engine->dispatchStringEvent(recorder, "walk"); }, "walk"},
        {"call-func target", [&] { return engine->dispatchObjectEvent(recorder, target, "CCObject"); }, "CCObject"},
        {"call-func without target", [&] { return engine->dispatchObjectEvent(recorder, nullptr, nullptr); }, "nil"},
        {"two touches, view coordinates", [&] {
             return engine->dispatchTouchesEvent(recorder, 1, {{10, 20}, {30, 40}});
         }, "1 {1=10,2=20,3=30,4=40}"},
        {"accelerometer", [&] { return engine->dispatchAccelerationEvent(recorder, 0.5, -1, 0.25, 7); },
         "0.5 -1 0.25 7"},
        {"control without node", [&] { return engine->executeControlEvent(recorder, 32, nullptr, CCPoint(3, 4)); },
         "32 nil CCPoint"},
        {"control with node", [&] { return engine->executeControlEvent(recorder, 1, CCNode::create(), CCPoint(3, 4)); },
         "1 CCNode CCPoint"},
        {"no handler", [&] { return engine->executeControlEvent(0, 1, nullptr, CCPoint(3, 4)); }, nullptr},
    };
    // Each case resets args and calls, so a handler that was not called shows calls == 0 and no
    // stale args.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Run("args = nil calls = 0");
        // A value left by a native caller. An event that calls a handler leaves top 0, so this
        // value is gone. One that calls nothing leaves it in place, at top 1.
        lua_pushstring(L, "left by a native caller");
        EXPECT_EQ(c.event(), 0);
        EXPECT_EQ(Eval("calls"), c.args ? "1" : "0");
        if (c.args) {
            EXPECT_EQ(Eval("args"), c.args);
        }
        EXPECT_EQ(lua_gettop(L), c.args ? 0 : 1) << "an event starts from an empty stack";
        // Drops whatever is left, so the next case starts from an empty stack.
        lua_settop(L, 0);
    }
    EXPECT_TRUE(Errors().empty());
    // The timer and the target were made with new, so the case releases them itself.
    timer->release();
    target->release();
}

// A 960x640 view with the 3D projection. A single touch at (10,20) keeps x and flips y to 640 - 20
// = 620.
TEST_F(LuaEventsTest, OneTouchArrivesInOpenGLCoordinates) {
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(new test::SizedTestView(960, 640));
    director->setProjection(kCCDirectorProjection3D);

    engine->dispatchTouchEvent(recorder, 0, {10, 20});
    double event = -1, x = 0, y = 0;
    lua_getglobal(L, "args");
    // The recorder stored "event x y". The three fields are read as doubles, because the converted
    // coordinates may not be whole numbers.
    std::sscanf(lua_tostring(L, -1), "%lf %lf %lf", &event, &x, &y);
    lua_pop(L, 1);
    EXPECT_EQ(event, 0);
    EXPECT_NEAR(x, 10, 0.25);
    EXPECT_NEAR(y, 640 - 20, 0.25) << "the vertical axis is flipped";

    director->end();
    director->mainLoop();
}

TEST_F(LuaEventsTest, LayerEventsCallTheLayersHandlers) {
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(new test::SizedTestView(960, 640));
    director->setProjection(kCCDirectorProjection2D);
    // Both layers are retained here and released at the end of the case, so they stay alive
    // through every event. The bare layer has no handlers.
    CCLayer* layer = CCLayer::create();
    layer->retain();
    CCLayer* bare = CCLayer::create();
    bare->retain();
    layer->registerScriptTouchHandler(recorder, true, 0, false);
    layer->registerScriptKeypadHandler(recorder);
    layer->registerScriptAccelerateHandler(recorder);

    CCTouch* first = new CCTouch();
    first->setTouchInfo(0, 10, 20);
    CCTouch* second = new CCTouch();
    second->setTouchInfo(1, 30, 40);
    CCSet* one = new CCSet();
    one->addObject(first);
    CCSet* two = new CCSet();
    two->addObject(first);
    two->addObject(second);
    // A set orders its touches by address.
    const bool firstLower = first < second;
    // The expected pair order follows the address order. If second is lower, its (30,40) comes
    // first.
    const std::string pair = firstLower ? "1 {1=10,2=20,3=30,4=40}" : "1 {1=30,2=40,3=10,4=20}";
    CCAcceleration sample;
    sample.x = 0.5;
    sample.y = -1;
    sample.z = 0.25;
    sample.timestamp = 7;

    struct Case {
        const char* label;
        std::function<int()> event;
        std::string args;  // empty: no call; "~": three numbers, each to within 0.01
    };
    // With the 2D projection on a 960x640 view, one touch at (10,20) arrives with its origin at
    // the centre: x = 10 - 480 = -470 and y = 320 - 20 = 300.
    const Case cases[] = {
        {"touches: view coordinates", [&] { return engine->executeLayerTouchesEvent(layer, 1, two); }, pair},
        {"one touch: OpenGL coordinates (origin at the centre)",
         [&] { return engine->executeLayerTouchEvent(layer, 2, first); }, "~2 -470 300"},
        {"keypad", [&] { return engine->executeLayerKeypadEvent(layer, 2); }, "2"},
        {"accelerometer", [&] { return engine->executeAccelerometerEvent(layer, &sample); }, "0.5 -1 0.25 7"},
        {"touches without a handler", [&] { return engine->executeLayerTouchesEvent(bare, 0, one); }, ""},
        {"touch without a handler", [&] { return engine->executeLayerTouchEvent(bare, 0, first); }, ""},
        {"keypad without a handler", [&] { return engine->executeLayerKeypadEvent(bare, 1); }, ""},
        {"accelerometer without a handler", [&] { return engine->executeAccelerometerEvent(bare, &sample); }, ""},
        {"no layer", [&] { return engine->executeLayerTouchEvent(nullptr, 0, first); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Run("args = nil calls = 0");
        EXPECT_EQ(c.event(), 0);
        EXPECT_EQ(Eval("calls"), c.args.empty() ? "0" : "1");
        // An empty expectation means the handler must not have run, so there is nothing to
        // compare.
        if (c.args.empty()) continue;
        if (c.args[0] != '~') {
            EXPECT_EQ(Eval("args"), c.args);
            continue;
        }
        // Cases marked "~" compare three numbers, each to within 0.01, instead of comparing text.
        double want[3] = {}, got[3] = {};
        std::sscanf(c.args.c_str() + 1, "%lf %lf %lf", &want[0], &want[1], &want[2]);
        ASSERT_EQ(std::sscanf(Eval("args").c_str(), "%lf %lf %lf", &got[0], &got[1], &got[2]), 3);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 0.01);
    }
    EXPECT_TRUE(Errors().empty());

    // Releases what the case created or retained: both sets, both touches and both layers.
    one->release();
    two->release();
    first->release();
    second->release();
    bare->release();
    layer->release();
    director->end();
    director->mainLoop();
}

TEST_F(LuaEventsTest, HandlerResultsBecomeIntegers) {
    struct Case {
        const char* body;
        int answer;
    };
    // Booleans become 1 and 0, and a numeric string converts. 7.9 becomes 7, so the fraction is
    // dropped. A table, nil or a non-numeric string becomes 0.
    const Case cases[] = {
        {"return true", 1}, {"return false", 0}, {"return '5'", 5}, {"return {}", 0},
        {"return 7.9", 7},  {"return -2", -2},   {"return nil", 0}, {"return 'x'", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A new handler for each body. The stack check below shows that no result is left on the
        // stack.
        const int handler = Handler(std::string("function() ") + c.body + " end");
        EXPECT_EQ(engine->dispatchIntEvent(handler, 1), c.answer);
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(LuaEventsTest, FailingHandlersAreReportedUnlessTheScriptHandlesThem) {
    // A failing handler makes the event answer 0 and logs one report carrying the "[LUA ERROR] "
    // prefix and the message.
    const int failing = Handler("function() error('handler failed') end");
    EXPECT_EQ(engine->dispatchIntEvent(failing, 1), 0);
    EXPECT_EQ(Errors("[LUA ERROR] ").size(), 1u);
    EXPECT_EQ(Errors("handler failed").size(), 1u);

    log.Clear();
    // Once the script defines __G__TRACKBACK__, it receives the message and nothing is logged.
    Run("function __G__TRACKBACK__(message) handled = message end");
    EXPECT_EQ(engine->dispatchIntEvent(failing, 1), 0);
    EXPECT_TRUE(Errors().empty());
    EXPECT_NE(Eval("handled").find("handler failed"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);

    log.Clear();
    // An id that names no function answers 0, logs exactly one line, and leaves the stack empty.
    EXPECT_EQ(engine->dispatchIntEvent(987654, 1), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "[LUA ERROR] function refid '987654' does not reference a Lua function"});
    EXPECT_EQ(lua_gettop(L), 0);
}

// The point of a control event belongs to Lua: its collector deletes it
// through the class (the pooled CCPoint must not reach free()).
TEST_F(LuaEventsTest, TheControlEventPointIsFreedByLuasCollector) {
    engine->m_scriptType = 2;  // hear of every destroyed object
    // Refreshes the manager's copy of the script type changed on the line above.
    CCScriptEngineManager::sharedManager()->refreshScriptType();
    // Keeps the point argument in the global kept, so the userdata stays referenced.
    const int keeper = Handler("function(event, node, point) kept = point end");

    engine->executeControlEvent(keeper, 1, nullptr, CCPoint(3, 4));
    EXPECT_EQ(Eval("tolua.type(kept)"), "CCPoint");
    // The count of removals the engine has recorded so far. The collections below must add exactly
    // one.
    const size_t before = engine->removed.size();
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(engine->removed.size(), before) << "still referenced";

    Run("kept = nil");
    EXPECT_EQ(engine->removed.size(), before + 1) << "executeString ends with a full collection";
}

TEST_F(LuaEventsTest, WithoutABoundPointClassThePointIsNil) {
    // luaL_getmetatable pushes the class table. The registry entry is then set to nil, and the pop
    // drops the pushed table.
    luaL_getmetatable(L, "CCPoint");
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "CCPoint");
    lua_pop(L, 1);
    engine->executeControlEvent(recorder, 1, nullptr, CCPoint(3, 4));
    // With no CCPoint class registered, the point arrives as nil, and the missing class is logged.
    EXPECT_EQ(Eval("args"), "1 nil nil");
    EXPECT_TRUE(log.Contains("'CCPoint' is not registered"));
}

TEST_F(LuaEventsTest, LuaValuesBecomeTables) {
    CCObject* object = new CCObject();
    CCLuaValueDict inner;
    inner["k"] = CCLuaValue::booleanValue(true);
    CCLuaValueArray array;
    array.push_back(CCLuaValue::intValue(1));
    array.push_back(CCLuaValue::stringValue("two"));
    array.push_back(CCLuaValue::dictValue(inner));
    CCLuaValueDict dict;
    dict["array"] = CCLuaValue::arrayValue(array);
    dict["f"] = CCLuaValue::floatValue(0.5f);
    dict["o"] = CCLuaValue::ccobjectValue(object, "CCObject");
    // One reference was taken when the object's value went into the dict, on top of the one from
    // new.
    EXPECT_EQ(object->retainCount(), 2u);

    // Builds a value from the dict. Clearing the dict afterwards must not lower the count, because
    // the copy holds its own reference.
    CCLuaValue copy = CCLuaValue::dictValue(dict);
    dict.clear();
    EXPECT_EQ(object->retainCount(), 2u) << "the copy holds its own reference";

    // Pushes the value as nested tables: the array becomes a 1-based table and the object becomes
    // CCObject userdata.
    engine->pushCCLuaValue(copy);
    lua_setglobal(L, "value");
    EXPECT_EQ(Eval("value.array[1] .. value.array[2] .. tostring(value.array[3].k)"), "1twotrue");
    EXPECT_EQ(Eval("value.f"), "0.5");
    EXPECT_EQ(Eval("tolua.type(value.o)"), "CCObject");
    EXPECT_EQ(lua_gettop(L), 0);

    // Assigning a default value drops the copy's reference, bringing the count back to 1. A
    // default value has the int type.
    copy = CCLuaValue();
    EXPECT_EQ(object->retainCount(), 1u);
    EXPECT_EQ(copy.getType(), CCLuaValueTypeInt);
    // Reading intValue from a value of another kind answers 0.
    EXPECT_EQ(CCLuaValue::stringValue("t").intValue(), 0) << "another kind reads as zero";
    object->release();
}

}  // namespace
}  // namespace kite
