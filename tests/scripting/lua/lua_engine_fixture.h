// A real LuaJIT engine for one test: initialised, installed in the script
// engine manager (so dying objects and handler entries reach it), with the
// log captured. TearDown closes the state before the manager drops the
// engine, and clears what the error reports and pools kept.
//
// TestEngine opens the event workers to the tests and can pose as a type-2
// engine, which the object model tells of every object it destroys: that is
// how a test sees an object deleted from inside Lua's collector.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/network/HttpClient.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCCommon.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/tolua_fix.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {

class TestEngine : public CCLuaEngine {
public:
    using CCLuaEngine::dispatchAccelerationEvent;
    using CCLuaEngine::dispatchIntEvent;
    using CCLuaEngine::dispatchNodeEvent;
    using CCLuaEngine::dispatchNumberEvent;
    using CCLuaEngine::dispatchObjectEvent;
    using CCLuaEngine::dispatchStringEvent;
    using CCLuaEngine::dispatchTouchEvent;
    using CCLuaEngine::dispatchTouchesEvent;

    int getScriptType() override { return m_scriptType; }
    void removeScriptObjectByCCObject(CCObject* pObject) override {
        removed.push_back(pObject);
        CCLuaEngine::removeScriptObjectByCCObject(pObject);
    }

    // Objects the object model reported as destroyed (addresses only).
    std::vector<const void*> removed;
    int m_scriptType = 1;
};

class LuaEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = new TestEngine();
        ASSERT_TRUE(engine->init());
        L = engine->getLuaState();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    }
    void TearDown() override {
        engine->Close();
        CCScriptEngineManager::purgeSharedManager();
        CCPoolManager::purgePoolManager();
        extension::CCHttpClient::destroyInstance();
        LogConfig::SetHttpLogEnable(0);
    }

    // Runs a chunk and expects it to succeed.
    void Run(const std::string& chunk) {
        ASSERT_EQ(engine->executeString(chunk.c_str()), 0) << chunk;
    }
    // tostring(expression), evaluated in the engine's state.
    std::string Eval(const std::string& expression) {
        const int top = lua_gettop(L);
        const std::string chunk = "return tostring(" + expression + ")";
        std::string text = "<error>";
        if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0)
            text = lua_tostring(L, -1);
        else text += lua_tostring(L, -1);
        lua_settop(L, top);
        return text;
    }
    // Registers the function the expression gives as a handler id.
    int Handler(const std::string& expression) {
        const std::string chunk = "return " + expression;
        luaL_loadstring(L, chunk.c_str());
        lua_pcall(L, 0, 1, 0);
        const int id = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return id;
    }
    // Log lines of one level that contain a text.
    std::vector<std::string> Lines(int level, const std::string& needle = "") const {
        std::vector<std::string> out;
        for (const LogCapture::Line& line : log.Lines())
            if (line.level == level && line.text.find(needle) != std::string::npos)
                out.push_back(line.text);
        return out;
    }
    std::vector<std::string> Errors(const std::string& needle = "") const {
        return Lines(kLogError, needle);
    }

    TestEngine* engine = nullptr;
    lua_State* L = nullptr;
    LogCapture log;
};

}  // namespace test
}  // namespace kite
