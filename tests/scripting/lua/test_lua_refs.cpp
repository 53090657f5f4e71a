// Handler entries with the real engine, and the reference tables: objects
// pushed once, cut off when they die; handler ids and table handles.
#include <gtest/gtest.h>

#include <string>

#include "kite/CCScheduler.h"
#include "kite/script_support/CCScriptSupport.h"
#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/scripting/lua/test_binding_package.h"

namespace kite {
namespace {

using test::LuaEngineTest;

// Opens the test bindings and wraps the class events, so a userdata whose object has died is
// caught. Then it empties the stack.
class LuaRefsTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        test::OpenTestBindingPackage(L);
        toluafix_guard_class_events(L);
        lua_settop(L, 0);
    }
};

TEST_F(LuaRefsTest, EntryIdsFollowOneAnother) {
    CCScriptHandlerEntry* first = CCScriptHandlerEntry::create(0);
    CCTouchScriptHandlerEntry* second = CCTouchScriptHandlerEntry::create(0, false, -5, true);
    // Entry ids come from one counter shared by plain entries and touch entries, so the next entry
    // created gets the next id.
    EXPECT_EQ(second->getEntryId(), first->getEntryId() + 1);
}

TEST_F(LuaRefsTest, ReleasingASchedulerEntryReleasesItsTimerAndItsHandler) {
    const int handler = Handler("function(dt) ticks = (ticks or 0) + dt end");
    CCSchedulerScriptHandlerEntry* entry = CCSchedulerScriptHandlerEntry::create(handler, 0.5f, false);
    // Retained before the pool is popped, so the pop does not free it. From then on only this
    // reference keeps the entry alive.
    entry->retain();
    CCPoolManager::sharedPoolManager()->pop();
    CCTimer* timer = entry->getTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getScriptHandler(), handler);
    timer->retain();
    // The timer's count after the case's own retain. Releasing the entry must lower it by exactly
    // one.
    const unsigned int held = timer->retainCount();

    // The timer fires the handler through the engine.
    EXPECT_EQ(engine->executeSchedule(timer, 0.25f), 0);
    EXPECT_EQ(Eval("ticks"), "0.25");

    entry->release();
    EXPECT_EQ(timer->retainCount(), held - 1);
    timer->release();
    // Releasing the entry also released the handler id, so pushing that id fails and pushes
    // nothing.
    EXPECT_FALSE(engine->pushFunction(handler));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaRefsTest, AnObjectPushedTwiceIsOneUserdata) {
    CCObject* object = new CCObject();
    engine->pushCCObject(object, "CCObject");
    engine->pushCCObject(object, "CCObject");
    // The second push finds the object already registered and pushes the same userdata again.
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
    EXPECT_EQ(object->m_nScriptId, static_cast<int>(object->m_uObjectId));
    lua_settop(L, 0);
    object->release();
}

TEST_F(LuaRefsTest, ADeadObjectIsCutOffFromLua) {
    CCObject* object = new CCObject();
    engine->pushCCObject(object, "CCObject");
    lua_setglobal(L, "o");
    // The binding is read while the object is still alive; the cases below run after it is
    // released.
    EXPECT_EQ(Eval("o:getTag()"), "1") << "the binding reads the live object";
    object->release();

    struct Case {
        const char* chunk;
    };
    const Case cases[] = {{"o:getTag()"}, {"o.x = 1"}, {"return o.anything"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        log.Clear();
        EXPECT_EQ(engine->executeString(c.chunk), 1);
        ASSERT_EQ(Errors().size(), 1u);
        const std::string report = Errors()[0];
        EXPECT_EQ(report.rfind("[LUA ERROR] [string", 0), 0u) << report;
        EXPECT_NE(report.find(":1: Attempt to call a cpp-removed object(NULL)."), std::string::npos) << report;
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // The class itself still works: the guard only stops cut-off userdata.
    EXPECT_EQ(Eval("type(CCObject.getTag)"), "function");
}

TEST_F(LuaRefsTest, GuardingAgainIsHarmless) {
    // Both classes of each name ("T" and "const T") were wrapped already.
    EXPECT_EQ(toluafix_guard_class_events(L), 0);
    lua_newtable(L);
    lua_setglobal(L, "plain");
    // The metatable exists only under its name in the registry, so it is no class to wrap and the
    // call still answers 0.
    luaL_newmetatable(L, "NotAClass");  // registry[name] only: no class
    lua_pop(L, 1);
    EXPECT_EQ(toluafix_guard_class_events(L), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaRefsTest, RemovalAnswers) {
    CCObject* object = new CCObject();
    engine->pushCCObject(object, "CCObject");
    lua_pop(L, 1);
    const int refid = object->m_nScriptId;

    testing::internal::CaptureStdout();
    // Id 0 answers -1, and an id that was never pushed answers -2. Neither writes to stdout.
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, 0), -1);
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, 987654), -2) << "never pushed";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "silently";

    // Collected userdata: the registration stays, the box is gone.
    lua_gc(L, LUA_GCCOLLECT, 0);
    // After the collection, the registration is still there but its userdata is gone, which
    // answers -3. That first removal also forgets the id, so the second answers -2.
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, refid), -3);
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, refid), -2) << "forgotten by the first removal";

    // A null object pushes one nil and registers nothing.
    int id = 0;
    // A null object pushes one nil, answers 0 and leaves id at 0.
    EXPECT_EQ(toluafix_pushusertype_ccobject(L, 5, &id, nullptr, "CCObject"), 0);
    // With a null third argument, the answer is -1 and nothing is pushed, so the top stays at 1.
    EXPECT_EQ(toluafix_register_ccobject(L, 5, nullptr, object, "CCObject"), -1);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_isnil(L, 1));
    EXPECT_EQ(id, 0);
    lua_settop(L, 0);
    object->release();
}

TEST_F(LuaRefsTest, AnUnregisteredTypePushesNil) {
    CCObject* object = new CCObject();
    // An unknown class name answers -1, pushes nil, leaves the script id at 0 and logs the missing
    // class.
    EXPECT_EQ(toluafix_pushusertype_ccobject(L, static_cast<int>(object->m_uObjectId),
                                             &object->m_nScriptId, object, "NoSuchClass"),
              -1);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_isnil(L, 1));
    EXPECT_EQ(object->m_nScriptId, 0);
    EXPECT_TRUE(log.Contains("'NoSuchClass' is not registered"));
    lua_settop(L, 0);
    object->release();
}

TEST_F(LuaRefsTest, FunctionIdsAndTableHandles) {
    lua_newtable(L);
    // Referencing a non-function answers 0. The table ref at -2 succeeds, while the one at -1 (a
    // function) answers 0.
    const int none = toluafix_ref_function(L, -1, 0);
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    const int first = toluafix_ref_function(L, -1, 0);
    const int table = toluafix_ref_table(L, -2, 0);
    const int noTable = toluafix_ref_table(L, -1, 0);
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    const int second = toluafix_ref_function(L, -1, 0);
    lua_settop(L, 0);

    EXPECT_EQ(none, 0) << "a table is no function";
    EXPECT_EQ(noTable, 0);
    EXPECT_GT(first, 0);
    // Function ids run on from one another; the table reference in between took no function id.
    EXPECT_EQ(second, first + 1) << "the table used no id";
    EXPECT_GT(table, 0);

    toluafix_get_function_by_refid(L, first);
    toluafix_get_table_by_refid(L, table);
    EXPECT_TRUE(lua_isfunction(L, 1));
    EXPECT_TRUE(lua_istable(L, 2));
    lua_settop(L, 0);

    toluafix_remove_function_by_refid(L, first);
    // Removing an id a second time is harmless. After removal, both lookups push nil.
    toluafix_remove_function_by_refid(L, first);
    toluafix_remove_table_by_refid(L, table);
    toluafix_get_function_by_refid(L, first);
    toluafix_get_table_by_refid(L, table);
    EXPECT_TRUE(lua_isnil(L, 1) && lua_isnil(L, 2));
    lua_settop(L, 0);

    tolua_Error error{};
    lua_pushinteger(L, 1);
    // An integer at index 1 fails the check and sets error.type to "[not function]".
    EXPECT_FALSE(toluafix_isfunction(L, 1, "LUA_FUNCTION", 0, &error));
    EXPECT_STREQ(error.type, "[not function]");
    EXPECT_FALSE(toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error)) << "beyond the stack";
    // Index 4 lies beyond the stack; totable still answers the index it was given.
    EXPECT_EQ(toluafix_totable(L, 4, 0), 4);
    lua_settop(L, 0);
}

}  // namespace
}  // namespace kite
