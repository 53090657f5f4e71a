// RecordingScriptEngine: a script engine for tests that runs no script. It
// records every call in order (slot, names, arguments; objects by pointer),
// answers each slot with a value the test sets, decodes the argument letters
// of the call formats exactly as the real engine reads its variable arguments,
// writes configured results through the result targets, and checks the
// callback convention: SaveStackTop and RestoreStackTop pair up, and
// pushFunction / CallFunctionInStackTop happen only between them.
//
//   ScopedRecordingEngine engine(1);          // installed, type 1 (Lua)
//   ... code under test ...
//   EXPECT_EQ(engine->CallsTo("executeNodeEvent").size(), 1u);
//   EXPECT_TRUE(engine->Balanced()) << engine->Problems();
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "kite/script_support/CCScriptSupport.h"

namespace kite {
namespace test {

// One argument as the engine received it.
struct ScriptArg {
    enum class Kind { Int, UInt, Double, Bool, Text, Pointer, Typed };

    Kind kind = Kind::Int;
    int64_t i = 0;    // Int, Bool (0 or 1)
    uint64_t u = 0;   // UInt
    double d = 0.0;   // Double
    std::string s;    // Text; the type name of Typed
    const void* p = nullptr;  // Pointer; the object of Typed

    static ScriptArg Int(int64_t v);
    static ScriptArg UInt(uint64_t v);
    static ScriptArg Double(double v);
    static ScriptArg Bool(bool v);
    static ScriptArg Text(std::string v);
    static ScriptArg Pointer(const void* v);
    static ScriptArg Typed(std::string typeName, const void* object);

    bool operator==(const ScriptArg& other) const;
    bool operator!=(const ScriptArg& other) const { return !(*this == other); }
};
std::ostream& operator<<(std::ostream& os, const ScriptArg& arg);

struct ScriptCall {
    std::string slot;    // the protocol operation, e.g. "executeNodeEvent"
    std::string name;    // debug or function name of the call slots
    std::string format;  // call format of the call slots
    std::vector<ScriptArg> args;
};
std::ostream& operator<<(std::ostream& os, const ScriptCall& call);

class RecordingScriptEngine : public CCScriptEngineProtocol {
public:
    explicit RecordingScriptEngine(int scriptType = 1) : m_nScriptType(scriptType) {}

    // ---- what the test sets ----
    // 0, 1 or 2. When this engine is installed, the manager is told.
    void SetScriptType(int scriptType);
    // The answer of a slot; 0 by default (pushFunction: 1, i.e. true).
    void SetAnswer(const std::string& slot, int answer) { m_answers[slot] = answer; }
    // Values written, in order, through the result targets of every following
    // call-format call ('>' letters); a letter without a value is left alone.
    void SetResults(std::vector<ScriptArg> results) { m_results = std::move(results); }
    // Sees every call as it is recorded, before the slot answers (so a call
    // made from inside another shows in the order it happened); null stops.
    void SetObserver(std::function<void(const ScriptCall&)> observer) { m_observer = std::move(observer); }

    // ---- what the test reads ----
    const std::vector<ScriptCall>& Calls() const { return m_calls; }
    std::vector<ScriptCall> CallsTo(const std::string& slot) const;
    void ClearCalls() { m_calls.clear(); }
    // Convention breaches and unknown format letters, in order.
    const std::vector<std::string>& ProblemList() const { return m_problems; }
    std::string Problems() const;
    // No problem seen and no SaveStackTop left open.
    bool Balanced() const { return m_problems.empty() && !m_bSaved; }
    // GC settings as stored by the protocol's setters.
    int GcStepData() const { return m_nGcStepData; }
    float GcFrameTime() const { return m_fGcFrameTime; }
    float GcCollectTime() const { return m_fGcCollectTime; }

    // ---- the protocol ----
    int getScriptType() override { return m_nScriptType; }
    void removeScriptObjectByCCObject(CCObject* pObject) override;
    void removeScriptHandler(int nHandler) override;
    // Answers the slot's answer if set, else 1000 + the id.
    int copyScriptHandler(int nHandler) override;
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName) override;
    int executeNodeEvent(CCNode* pNode, int nAction) override;
    int executeMenuItemEvent(CCMenuItem* pMenuItem) override;
    int executeNotificationEvent(CCNotificationCenter* pNotificationCenter,
                                 const char* pszName) override;
    int executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget,
                                   const char* pszTypeName) override;
    int executeSchedule(CCTimer* pTimer, float dt, CCNode* pNode = nullptr) override;
    int executeLayerTouchesEvent(CCLayer* pLayer, int eventType, CCSet* pTouches) override;
    int executeLayerTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch) override;
    int executeLayerKeypadEvent(CCLayer* pLayer, int eventType) override;
    int executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue) override;
    int executeCCResCspriteAnimateEndEvent(CCResSpriteAnimate* pAction,
                                           const char* pszAnimationName) override;
    int executeControlEvent(int nHandler, int nEvent, CCNode* pSender,
                            const CCPoint& location) override;
    int CallGlobalFunctionAdv(const char* pszFunctionName, const char* pszFormat, ...) override;
    int CallFunctionInStackTop(const char* pszDebugName, const char* pszFormat, ...) override;
    int SaveStackTop() override;
    void RestoreStackTop() override;
    bool pushFunction(int nHandler) override;
    void Close() override;
    void HotUpdateAllScripts(bool bReport) override;
    void AddLuaPath(const char* pszFolder) override;
    void SetGcStepmul(int nStepmul) override;
    void SetGcStepData(int nStepData) override;
    void SetGcFrameTime(float fFrameTime) override;
    void SetCollectTime(float fCollectTime) override;

private:
    int Record(const char* slot, std::vector<ScriptArg> args, std::string name = "",
               std::string format = "");
    int AnswerOf(const char* slot, int fallback = 0) const;
    void Problem(std::string text) { m_problems.push_back(std::move(text)); }
    // Reads the arguments of `format` from `ap`, writes the results.
    std::vector<ScriptArg> Decode(const char* name, const char* format, va_list ap);

    int m_nScriptType;
    std::function<void(const ScriptCall&)> m_observer;
    std::map<std::string, int> m_answers;
    std::vector<ScriptArg> m_results;
    std::vector<ScriptCall> m_calls;
    std::vector<std::string> m_problems;
    bool m_bSaved = false;
    bool m_bPushed = false;  // a function was pushed in the open bracket
};

// Installs a new recording engine in the script engine manager for its scope;
// the manager owns the engine and destroys it when the scope ends.
class ScopedRecordingEngine {
public:
    explicit ScopedRecordingEngine(int scriptType = 1);
    ~ScopedRecordingEngine();
    ScopedRecordingEngine(const ScopedRecordingEngine&) = delete;
    ScopedRecordingEngine& operator=(const ScopedRecordingEngine&) = delete;

    RecordingScriptEngine* operator->() const { return m_pEngine; }
    RecordingScriptEngine& operator*() const { return *m_pEngine; }
    RecordingScriptEngine* get() const { return m_pEngine; }

private:
    RecordingScriptEngine* m_pEngine;
};

}  // namespace test
}  // namespace kite
