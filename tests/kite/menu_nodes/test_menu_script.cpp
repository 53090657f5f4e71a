// Menu items and the script engine: with the recording engine, which calls
// an activation sends and when, and how tap handlers are given back; with
// the real Lua engine, a tap handler registered from a Lua function runs
// with the item's tag, its result is the event's answer, and unregistering
// releases the function's reference.
#include <gtest/gtest.h>

#include <vector>

#include "kite/menu_nodes/CCMenuItem.h"
#include "tests/kite/menu_nodes/menu_fixture.h"
#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace test {
namespace {

using MenuScript = MenuTest;

TEST_F(MenuScript, APlainItemSendsOnlyTheScriptEvent) {
    ScopedRecordingEngine engine(1);
    CCMenuItem* item = CCMenuItem::create();
    engine->ClearCalls();
    item->activate();
    ASSERT_EQ(engine->Calls().size(), 1u);
    EXPECT_EQ(engine->Calls()[0].slot, "executeMenuItemEvent");
    EXPECT_EQ(engine->Calls()[0].args, (std::vector<ScriptArg>{ScriptArg::Pointer(item)}));

    item->setEnabled(false);
    item->activate();
    EXPECT_EQ(engine->Calls().size(), 1u) << "a disabled item sends nothing";
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

TEST_F(MenuScript, AnItemMadeWithoutAnEngineSendsNothing) {
    CCMenuItem* item = CCMenuItem::create(&target, menu_selector(TapTarget::onTap));
    item->setTag(3);
    ScopedRecordingEngine engine(1);
    engine->ClearCalls();
    item->activate();
    EXPECT_EQ(journal, (Names{"tap 3"}));
    EXPECT_TRUE(engine->CallsTo("executeMenuItemEvent").empty());
}

TEST_F(MenuScript, EachHandlerIsGivenBackOnce) {
    ScopedRecordingEngine engine(1);
    CCMenuItem* item = CCMenuItem::create();
    item->retain();
    item->registerScriptTapHandler(5);
    item->registerScriptTapHandler(6);  // gives 5 back
    EXPECT_EQ(item->getScriptTapHandler(), 6);
    item->unregisterScriptTapHandler();
    item->unregisterScriptTapHandler();  // nothing held
    EXPECT_EQ(item->getScriptTapHandler(), 0);
    item->registerScriptTapHandler(7);
    item->release();  // the last reference: 7 goes with the item
    Tick();
    std::vector<int64_t> removed;
    for (const ScriptCall& call : engine->CallsTo("removeScriptHandler")) removed.push_back(call.args[0].i);
    EXPECT_EQ(removed, (std::vector<int64_t>{5, 6, 7}));
}

using MenuLua = LuaEngineTest;

TEST_F(MenuLua, TheTapHandlerRunsWithTheTagAndAnswersForTheEvent) {
    const int handler = Handler("function(tag) seen = tag return tag * 2 end");
    ASSERT_GT(handler, 0);
    CCMenuItem* item = CCMenuItem::create();
    item->setTag(7);
    EXPECT_EQ(engine->executeMenuItemEvent(item), 0) << "no handler: no call";
    EXPECT_EQ(Eval("seen"), "nil");

    item->registerScriptTapHandler(handler);
    EXPECT_EQ(engine->executeMenuItemEvent(item), 14);
    EXPECT_EQ(Eval("seen"), "7");
    Run("seen = nil");
    item->activate();
    EXPECT_EQ(Eval("seen"), "7") << "activation runs it too";
    EXPECT_EQ(lua_gettop(L), 0);

    // Unregistering gives the function's reference back.
    auto referenced = [&] {
        lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
        lua_rawgeti(L, -1, handler);
        const bool function = lua_isfunction(L, -1);
        lua_pop(L, 2);
        return function;
    };
    EXPECT_TRUE(referenced());
    item->unregisterScriptTapHandler();
    EXPECT_FALSE(referenced());
    EXPECT_EQ(engine->executeMenuItemEvent(item), 0);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace test
}  // namespace kite
