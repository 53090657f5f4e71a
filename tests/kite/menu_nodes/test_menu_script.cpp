// Menu items and the script engine: with the recording engine, which calls
// an activation sends and when, and how tap handlers are given back; with
// the real Lua engine, a tap handler registered from a Lua function runs
// with the item's tag, its result is the event's answer, and unregistering
// releases the function's reference. Tapped through the real dispatcher, a
// Lua handler may remove its own item, its menu or the scene, drop its own
// reference, tap another item or fail, all from inside its own call.
#include <algorithm>
#include <gtest/gtest.h>

#include <string>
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

// A menu under the real director, touched through the real dispatcher, with
// a real Lua engine installed before the items are made. The global
// `host(what)` lets a handler reach back into the engine, from inside its own
// call, to change the menu it was tapped in.
class MenuLuaTouch : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        engine = new TestEngine();
        ASSERT_TRUE(engine->init());
        L = engine->getLuaState();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &MenuLuaTouch::Host, 1);
        lua_setglobal(L, "host");
    }
    void TearDown() override {
        // The scene goes first, so dying items give their handlers back to
        // a live engine.
        MenuTest::TearDown();
        engine->Close();
        CCScriptEngineManager::purgeSharedManager();
        CCPoolManager::purgePoolManager();
    }

    static int Host(lua_State* state) {
        auto* self = static_cast<MenuLuaTouch*>(lua_touserdata(state, lua_upvalueindex(1)));
        const std::string what = luaL_checkstring(state, 1);
        if (what == "remove item") self->first->removeFromParent();
        else if (what == "remove menu") self->menu->removeFromParent();
        else if (what == "replace scene") CCDirector::sharedDirector()->replaceScene(CCScene::create());
        else if (what == "drop handler") self->first->unregisterScriptTapHandler();
        else if (what == "tap other") self->second->activate();
        return 0;
    }
    // A new function from `source`, referenced as a handler id.
    int Handler(const std::string& source) {
        const std::string chunk = "return " + source;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            lua_pop(L, 1);
            return 0;
        }
        const int id = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return id;
    }
    std::string Eval(const std::string& expression) {
        const std::string chunk = "return tostring(" + expression + ")";
        std::string text = "<error>";
        if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) text = lua_tostring(L, -1);
        lua_settop(L, 0);
        return text;
    }
    bool Referenced(int handler) {
        lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
        lua_rawgeti(L, -1, handler);
        const bool function = lua_isfunction(L, -1);
        lua_pop(L, 2);
        return function;
    }

    TouchInjector fingers;
    TestEngine* engine = nullptr;
    lua_State* L = nullptr;
    CCMenuItem* first = nullptr;
    CCMenuItem* second = nullptr;
    CCMenu* menu = nullptr;
};

TEST_F(MenuLuaTouch, AHandlerMayChangeItsOwnMenuFromInsideItsCall) {
    // An item that notes its own end.
    class WatchedItem : public CCMenuItem {
    public:
        static WatchedItem* make(int tag, float y, bool& gone) {
            WatchedItem* item = new WatchedItem(gone);
            item->initWithTarget(nullptr, nullptr);
            item->setTag(tag);
            item->setContentSize(CCSize(40, 20));
            item->setPosition(CCPoint(0, y));
            item->autorelease();
            return item;
        }
        ~WatchedItem() override { m_gone = true; }

    private:
        explicit WatchedItem(bool& gone) : m_gone(gone) {}
        bool& m_gone;
    };
    struct Case {
        const char* name;
        const char* body;  // run by item 1's handler between noting the tap and counting its end
        const char* taps;  // the tags noted over two taps on item 1, a frame apart
        const char* ends;  // how often a handler ran to its end
        bool itemGone;     // item 1 was destroyed (else it is still in the running menu)
        bool handlerHeld;  // item 1's function is still referenced at the end
        size_t failures;   // "boom" lines logged
    };
    const Case cases[] = {
        {"removes its own item", "host('remove item')", "1 ", "1", true, false, 0},
        {"removes the menu", "host('remove menu')", "1 ", "1", true, false, 0},
        {"replaces the scene", "host('replace scene')", "1 ", "1", true, false, 0},
        {"drops its own handler and runs on", "host('drop handler')", "1 ", "1", false, false, 0},
        {"taps another item", "host('tap other')", "1 2 1 2 ", "4", false, true, 0},
        {"fails", "error('boom')", "1 1 ", "0", false, true, 2},
    };
    // Each case's items die when the next case replaces the scene, and the
    // last case's when the fixture purges the director after this body has
    // returned: their flags outlive the body.
    constexpr size_t kCases = sizeof(cases) / sizeof(cases[0]);
    static bool firstGone[kCases];
    static bool secondGone[kCases];
    std::fill(firstGone, firstGone + kCases, false);
    std::fill(secondGone, secondGone + kCases, false);
    for (size_t i = 0; i < kCases; ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.name);
        log.Clear();
        const std::string source = std::string("function(tag) taps = taps .. tag .. ' ' if tag == 1 then ") +
                                   k.body + " end ends = ends + 1 end";
        ASSERT_EQ(engine->executeString("taps = '' ends = 0"), 0);
        bool& gone = firstGone[i];
        first = WatchedItem::make(1, 0, gone);
        second = WatchedItem::make(2, -40, secondGone[i]);
        const int handler = Handler(source);
        ASSERT_GT(handler, 0);
        first->registerScriptTapHandler(handler);
        second->registerScriptTapHandler(Handler(source));
        menu = MenuOf({first, second});
        Show(menu);

        fingers.Tap(1, At(1, 0, 0).x, At(1, 0, 0).y);
        Tick();
        fingers.Tap(1, At(1, 0, 0).x, At(1, 0, 0).y);
        Tick();

        EXPECT_EQ(Eval("taps"), k.taps);
        EXPECT_EQ(Eval("ends"), k.ends);
        EXPECT_EQ(gone, k.itemGone);
        if (!gone) {
            EXPECT_EQ(first->getParent(), menu);
            EXPECT_EQ(menu->getParent(), director->getRunningScene());
            EXPECT_EQ(menu->getSelectedItem(), nullptr) << "the menu waits for the next touch";
        }
        EXPECT_EQ(Referenced(handler), k.handlerHeld);
        EXPECT_EQ(LogCount("boom"), k.failures);
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
