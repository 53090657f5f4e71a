// The csprite animation's end event through the real LuaJIT host: a script
// function made into a handler reference receives the animation's name when
// a "once" animation ends on a sprite, and the reference goes with the
// action.
#include "tests/kite/actions/gamefx_fixture.h"

#include "tests/scripting/lua/lua_engine_fixture.h"

namespace kite {
namespace test {
namespace {

class CspriteAnimateLua : public GameFxTest {
protected:
    void SetUp() override {
        recordScripts = false;
        GameFxTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        engine = new TestEngine();
        ASSERT_TRUE(engine->init());
        L = engine->getLuaState();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    }
    void TearDown() override {
        GameFxTest::TearDown();
        if (engine) engine->Close();
        CCScriptEngineManager::purgeSharedManager();
        extension::CCHttpClient::destroyInstance();
    }
    std::string Eval(const std::string& expression) {
        const std::string chunk = "return tostring(" + expression + ")";
        std::string text = "<error>";
        if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) text = lua_tostring(L, -1);
        lua_settop(L, 0);
        return text;
    }

    TestEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(CspriteAnimateLua, TheEndHandlerReceivesTheAnimationName) {
    ASSERT_EQ(engine->executeString("ended = {} function OnEnd(name) ended[#ended + 1] = name end"), 0);
    lua_getglobal(L, "OnEnd");
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_settop(L, 0);
    ASSERT_NE(handler, 0);

    CCSprite* sprite = OnStage(CCSprite::create());
    CCResSpriteAnimate* action = CCResSpriteAnimate::create(kAnimPackage, "once", false);
    action->setAnimEndFuncId(handler);
    sprite->runAction(action);
    ASSERT_TRUE(Delivered(action));
    for (int i = 0; i < 90 && sprite->numberOfRunningActions() > 0; ++i) Tick();
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    EXPECT_EQ(Eval("#ended"), "1");
    EXPECT_EQ(Eval("ended[1]"), "once");

    // The action is gone with the frame's pool: so is its reference.
    Tick();
    EXPECT_FALSE(engine->pushFunction(handler));
    lua_settop(L, 0);
}

}  // namespace
}  // namespace test
}  // namespace kite
