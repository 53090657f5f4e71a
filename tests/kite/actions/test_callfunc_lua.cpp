// Call actions against the real LuaJIT host: a script function made into a
// handler reference, run by the action manager, receives the target as a
// userdata of the node's script class (nil for the plain call), and the
// reference is let go when the action dies.
#include <gtest/gtest.h>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionManager.h"
#include "kite/base_nodes/CCNode.h"
#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/scripting/lua/test_binding_package.h"

namespace kite {
namespace test {
namespace {

class CallFuncLua : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        OpenTestBindingPackage(L);
        lua_settop(L, 0);
        handler = Handler("function(target) got = target == nil and 'nil' or tolua.type(target) calls = calls + 1 end");
        Run("calls = 0");
        node = CCNode::create();
        node->onEnter();
    }
    void TearDown() override {
        node->onExit();
        LuaEngineTest::TearDown();
    }
    void RunOnNode(CCAction* action) {
        node->runAction(action);
        CCDirector::sharedDirector()->getActionManager()->update(1.0f / 60);
    }

    int handler = 0;
    CCNode* node = nullptr;
};

TEST_F(CallFuncLua, TheNodeCallPassesItsTargetAsAUserdataOfItsClass) {
    RunOnNode(CCCallFuncN::create(handler));
    EXPECT_EQ(Eval("calls"), "1");
    EXPECT_EQ(Eval("got"), "CCNode");
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CallFuncLua, ThePlainCallPassesNil) {
    RunOnNode(CCCallFunc::create(handler));
    EXPECT_EQ(Eval("calls"), "1");
    EXPECT_EQ(Eval("got"), "nil");
}

TEST_F(CallFuncLua, TheHandlerIsLetGoWithTheActionAndAFailingOneIsReported) {
    const int failing = Handler("function() error('boom') end");
    CCPoolManager::sharedPoolManager()->push();
    RunOnNode(CCCallFuncN::create(failing));
    EXPECT_EQ(Errors("boom").size(), 1u);
    CCPoolManager::sharedPoolManager()->pop();
    lua_settop(L, 0);
    EXPECT_FALSE(engine->pushFunction(failing)) << "the reference went with the action";
    lua_settop(L, 0);
}

}  // namespace
}  // namespace test
}  // namespace kite
