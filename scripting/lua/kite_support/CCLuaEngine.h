// CCLuaEngine: the client's one script engine and its one LuaJIT state.
//
// `init` builds the state: standard libraries, the silent `print` and the
// logging `loginfo`, tolua++ and the binding packages, the reference tables,
// cjson (through package.preload), the "memory" module, "bit", the profiler
// and the "Cookies" table; then it guards every bound class against use of a
// removed object. Scripts come from the script packages of the resource root
// and from plain directories, through the templates of `package.path`
// (`FirstLoader`, `addSearchPath`).
//
// Every call into Lua follows one convention (CCLuaEngineCall.cpp): push the
// callee, call it with typed arguments and results described by a format, and
// leave the stack as described; script variables are read and written by path
// strings. Engine events reach their script handlers through the event slots
// (CCLuaEngineEvents.cpp). Every failure is reported through LUA_ERROR or the
// log and answered by a code; nothing is raised to the native caller.
//
// Calls nest: a handler may call back into the engine, which calls another
// handler, and so on, up to kMaxCallDepth calls into Lua inside one another;
// one more is refused as a Lua error ("script calls nested too deep"),
// reported through the call's error handler as any other, and the native
// caller sees a failed call. From that refusal until the outermost call
// returns, every call into Lua is refused too, without running anything and
// without a further report: the whole chain the bound cut unwinds. A
// handler that re-enters its own control (a slider's handler setting the
// slider's value) thus ends in one error line instead of overflowing the
// native stack, and one that re-enters twice per run (a clamp in two lines,
// switches turning each other off) runs kMaxCallDepth times rather than
// going down again from every level below the bound, 2^kMaxCallDepth
// times. Every sequence leaves the stack as it found it: the
// callback sequence keeps one saved top per open sequence, and an event
// raised from inside a running Lua function keeps that function's values
// (only an event from native code with no Lua function running empties the
// stack first). Globals named by callers are read so that a metamethod on the
// globals table runs protected (a raise is reported with its traceback and
// the call answers its failure); the engine's own fixed globals ("package",
// "__G__TRACKBACK__") are read raw.
//
// After `Close` (or before `init`) there is no state: every operation that
// needs one logs a line naming itself and answers its failure value (1, -1,
// 0 or false), while removing an object or a handler does nothing.
//
// The destructor does not close the state: call `Close` first when an engine
// is dropped. It takes the engine back from the director, so a reload asked
// for afterwards finds no engine rather than a freed one. Main thread only.
#pragma once

#include <cstdarg>
#include <set>
#include <string>
#include <vector>

#include "kite/kazmath/vec2.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/support/CCTime.h"
#include "lua.hpp"
#include "scripting/lua/kite_support/CCLuaValue.h"
#include "scripting/lua/lua_helper/CookieHandler.h"
#include "scripting/lua/lua_helper/EncryptLuaLoader.h"
#include "scripting/lua/lua_helper/LuaProfile.h"

namespace kite {

class CCLuaEngine : public CCScriptEngineProtocol {
public:
    // The engine of the process, made by `create` on the first call.
    static CCLuaEngine* defaultEngine();
    // A new engine after `init`, registered with the director as its script
    // loader; the caller owns it (usually by installing it in the manager).
    static CCLuaEngine* create();

    // The binding packages bind every engine layer, so they build above the
    // script host and the host cannot name them: their layer hands it the
    // function that opens them all (RegisterBindingPackages), and `init`
    // calls it. An engine made with none registered opens no package.
    typedef void (*PackagesOpener)(lua_State* L);
    static void setPackagesOpener(PackagesOpener opener);
    // The same layer keeps the count of the values Lua owns, and its
    // collectors take one off for every value they free: a value the engine
    // hands to Lua (a control event's point) goes through its push, so the
    // count stays whole. Without one the engine pushes it by itself.
    typedef void (*OwnedValuePusher)(lua_State* L, void* value, const char* type);
    static void setOwnedValuePusher(OwnedValuePusher pusher);

    CCLuaEngine();
    ~CCLuaEngine() override;

    // Builds the state; false only when no state could be made.
    bool init();

    lua_State* getLuaState() const { return m_state; }

    // Engine calls into Lua nested deeper than this are refused. A level
    // costs the native stack the binding, the engine's work and the Lua VM's
    // frames: a few kilobytes, tens under AddressSanitizer; 200 levels stay
    // well inside the main thread's 8 MiB either way, and no game nests
    // handlers a tenth as deep.
    static constexpr int kMaxCallDepth = 200;
    // The engine calls into Lua running now, one inside another.
    int getCallDepth() const { return m_nCallDepth; }
    // True from a refusal at the bound until the outermost call returns.
    bool isRefusingNestedCalls() const { return m_bRefusingNested; }
    // "main" and "systool/systool" once FirstLoader succeeded, else empty.
    const std::string& GetMainPath() const { return m_mainPath; }
    const std::string& GetToolPath() const { return m_toolPath; }
    // The script package the last FirstLoader could not read ("" when none).
    const std::string& GetFailedScriptPackage() const { return m_scriptLoader.GetFailedPackage(); }

    // ---- the script engine protocol ----
    int getScriptType() override { return 1; }
    void removeScriptObjectByCCObject(CCObject* pObject) override;
    void removeScriptHandler(int nHandler) override;
    int copyScriptHandler(int nHandler) override;
    // 0 on success, 1 on failure (reported). A string chunk is followed by a
    // full collection.
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    // The function's result when it is a number, else 0 (also on errors).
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

    // The call convention; letters and C types are listed with the protocol.
    // The result letter `s` copies the whole string and its zero byte: use it
    // only for texts the scripts control and that fit the buffer for sure;
    // `s#` (buffer, unsigned capacity) is the bounded form for anything else.
    int CallGlobalFunctionAdv(const char* pszFunctionName, const char* pszFormat, ...) override;
    int CallFunctionInStackTop(const char* pszDebugName, const char* pszFormat, ...) override;
    int SaveStackTop() override;
    void RestoreStackTop() override;
    bool pushFunction(int nHandler) override;

    void Close() override;
    void HotUpdateAllScripts(bool bReport) override;
    void AddLuaPath(const char* pszFolder) override;
    void SetGcStepmul(int nStepmul) override;

    // ---- appended slots ----
    // Reports the text unchanged through LUA_ERROR.
    virtual void ErrorReport(const char* pszText);
    // package.path gains ";<dir>/?.lua" (duplicates are not looked for).
    virtual void addSearchPath(const char* pszDirectory);
    // Search templates of every script folder, the script loader, the script
    // names; 0 on success, -1 when the loader fails.
    virtual int FirstLoader(const char* pszScriptDir);
    virtual bool CreateCookie(const char* pszName, const char* pszDir);
    virtual bool WriteCookie(const char* pszFileName, const char* pszKeyPath, const char* pszDir);
    virtual void WriteAllCookie(const char* pszDir);
    virtual void SetCookiePath(const char* pszPath);
    virtual const char* GetCookiePath();

    // Inserts a native module loader at package.loaders[2], right after the
    // preload searcher; null is ignored.
    void addLuaLoader(lua_CFunction func);
    // Runs the script loader's preparation again with the path.
    bool ReLoader(const char* pszScriptDir);
    // The four configuration modules below the resource root.
    void LoadConfigFile();
    void StartProfile() {}
    void StopProfile();
    // The engine's profiler; tools start and end it around the chunks they run.
    LuaProfile& GetProfile() { return m_profile; }

    // ---- call convention (CCLuaEngineCall.cpp) ----
    int VCallFunctionInStackTop(const char* pszDebugName, const char* pszFormat, va_list args);
    // A global function with the letters b d i I l L s s# only; the stack is
    // left exactly as found. 0, 1 (not a function) or -1 (call failed).
    int CallFunctionDirectly(const char* pszFunctionName, const char* pszFormat, ...);
    // Protected call of the function below the nArgs arguments with
    // ErrorTraceBack; the results or the error value stay. The Lua status, or
    // 1 when there is no function there.
    int PCallFunction(int nArgs, int nResults);
    // Pushes the table of the handle (nil when unknown) and its raw member;
    // answers the new stack top.
    int PushMemberInTableHandle(int nTableHandle, const char* pszMember);
    void RemoveTableHandle(int nTableHandle);
    int pushErrorHandleFunc();
    // Path letters: 's' global name, then 's' text / 'i' integer keys, then
    // '>' and one value letter i I l L d s s#. 0 on success, 1 on failure;
    // a get writes its target only on success.
    int getLuaVariable(const char* pszPath, ...);
    int setLuaVariable(const char* pszPath, ...);

    // ---- event dispatch (CCLuaEngineEvents.cpp) ----
    // Runs the handler with the nArgs values on the stack top as arguments:
    // its number result as an integer, a boolean as 1 or 0, anything else 0.
    // The arguments are consumed.
    int executeFunctionByHandler(int nHandler, int nArgs);
    // Each push answers the new stack top.
    int pushInt(int intValue);
    int pushFloat(float floatValue);
    int pushBoolean(bool boolValue);
    int pushString(const char* stringValue);
    int pushString(const char* stringValue, int length);
    int pushNil();
    int pushCCObject(CCObject* objectValue, const char* typeName);
    int pushCCLuaValue(const CCLuaValue& value);
    int pushCCLuaValueDict(const CCLuaValueDict& dict);
    int pushCCLuaValueArray(const CCLuaValueArray& array);
    void cleanStack();

protected:
    // The event slots once their source object has been read: each empties
    // the stack, pushes the event's arguments and runs the handler (0 when the
    // handler id is 0).
    int dispatchNodeEvent(int nHandler, int nAction);
    int dispatchIntEvent(int nHandler, int nValue);
    int dispatchStringEvent(int nHandler, const char* pszText);
    int dispatchObjectEvent(int nHandler, CCObject* pObject, const char* pszTypeName);
    int dispatchNumberEvent(int nHandler, double value);
    // View coordinates, passed as they are: x1, y1, x2, y2, ...
    int dispatchTouchesEvent(int nHandler, int eventType, const std::vector<kmVec2>& viewLocations);
    // One view location, converted to OpenGL coordinates by the director.
    int dispatchTouchEvent(int nHandler, int eventType, const kmVec2& viewLocation);
    int dispatchAccelerationEvent(int nHandler, double x, double y, double z, double timestamp);

    // False, with a log line naming the operation, when there is no state.
    bool HasState(const char* pszOperation) const;
    // Pushes the global `pszName` as a plain global read would. A read that
    // reaches an __index metamethod of the globals table runs protected; when
    // it raises, the error and its traceback are reported, nil is pushed and
    // the answer is false.
    bool PushGlobal(const char* pszName);
    // The stack top an event starts from: the current top when a Lua function
    // is running (its values stay), else 0 after emptying the stack.
    int EventBase();
    // Makes the native functions below once per state (CCLuaEngineCall.cpp).
    void MakeProtectedBodies();
    // lua_pcall of the function below the nArgs arguments, counted against
    // kMaxCallDepth: past it the function is replaced by one that raises
    // "script calls nested too deep", so the error handler reports it as
    // any other error, and every call after it until the outermost one
    // returns is refused: the function and its arguments give way to the
    // refusal text as the error value and the answer is kCallRefused, for
    // which the callers report nothing. Every call of the engine into Lua
    // goes through here.
    int ProtectedCall(int nArgs, int nResults, int nErrorFunc);
    // ProtectedCall's answer for a call refused while a cut chain unwinds;
    // no Lua status has this value.
    static constexpr int kCallRefused = -1;
    // Runs the body with the light userdata as its one argument, protected,
    // ErrorTraceBack reporting a raise; the stack as found. The Lua status.
    int RunProtected(int nBodyRef, void* pData);

    static CCLuaEngine* m_defaultEngine;
    static PackagesOpener s_packagesOpener;
    static OwnedValuePusher s_ownedValuePusher;

    lua_State* m_state = nullptr;
    // The top the last RestoreStackTop went back to (or the last saved one),
    // and the saved tops of the callback sequences still open, outermost
    // first: a sequence run inside another's call restores its own top, and
    // the outer one then finds its own again.
    int m_nSavedStackTop = 0;
    // The calls of ProtectedCall running now.
    int m_nCallDepth = 0;
    // A call was refused at the bound and the outermost call has not
    // returned yet.
    bool m_bRefusingNested = false;
    std::vector<int> m_openSavedTops;
    // Registry references of ErrorTraceBack and of the variable path bodies,
    // made once so that the calls of every frame allocate no closure.
    int m_nTraceBackRef = LUA_NOREF;
    int m_nGetVariableRef = LUA_NOREF;
    int m_nSetVariableRef = LUA_NOREF;
    CookieHandler m_cookieHandler;
    EncryptLuaLoader m_scriptLoader;
    std::string m_mainPath;
    std::string m_toolPath;
    TimerHolder m_timerHolder;
    std::set<std::string> m_scriptFolders;
    LuaProfile m_profile;
};

}  // namespace kite
