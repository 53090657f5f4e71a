// The script engine as the engine's objects see it.
//
// `CCScriptEngineProtocol` is what every native caller of a script uses: the
// object destructor (to drop a script binding), nodes, layers, menu items,
// actions, the scheduler, the notification centre and the controls (to run a
// script handler), and the frame driver (the callback sequence SaveStackTop,
// pushFunction, CallFunctionInStackTop, RestoreStackTop). The Lua engine
// implements it; tests install a recording engine instead.
//
// `CCScriptEngineManager` is the one place where the installed engine is
// found. It remembers the engine's script type when the engine is installed,
// so that the object destructor can decide without a virtual call whether an
// object that was never bound must be reported (only a type-2 engine wants
// those).
//
// Handler entries hold a script handler id for as long as a registration
// lasts and give it back to the engine when they die.
//
// Main thread only.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCNode;
class CCLayer;
class CCTouch;
class CCSet;
class CCTimer;
class CCMenuItem;
class CCNotificationCenter;
class CCCallFunc;
struct CCAcceleration;
class CCResSpriteAnimate;
class CCPoint;

// The record behind the call-format letter 'u': an object handed to the
// script as an instance of the named binding type, without a script binding of
// its own.
struct CCScriptTypedObject {
    const char* typeName;
    void* object;
};

class CCScriptEngineProtocol {
public:
    CCScriptEngineProtocol() = default;
    virtual ~CCScriptEngineProtocol() {}

    // 0: no script type (the default); 1: Lua. A type-2 engine is told of
    // every destroyed object, bound or not.
    virtual int getScriptType() { return 0; }
    // Drops the script value bound to an object that is being destroyed.
    virtual void removeScriptObjectByCCObject(CCObject* pObject) = 0;
    // Releases the script function registered under the handler id.
    virtual void removeScriptHandler(int nHandler) { (void)nHandler; }
    // Registers the function of a handler id once more, under an id of its
    // own that the caller releases with removeScriptHandler: what holds the
    // copy keeps the function whatever happens to the first id. 0 when the
    // id names no function.
    virtual int copyScriptHandler(int nHandler) {
        (void)nHandler;
        return 0;
    }

    // Run a chunk; 0 on success, 1 on failure.
    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    // Calls a global function without arguments; its integer result.
    virtual int executeGlobalFunction(const char* functionName) = 0;

    // Engine events. Each answers the handler's integer result, 0 without one.
    // Node actions: 0 enter, 1 exit, 2 enter-transition finished,
    // 3 exit-transition started, 4 cleanup.
    virtual int executeNodeEvent(CCNode* pNode, int nAction) = 0;
    virtual int executeMenuItemEvent(CCMenuItem* pMenuItem) = 0;
    virtual int executeNotificationEvent(CCNotificationCenter* pNotificationCenter,
                                         const char* pszName) = 0;
    // Target and its binding type name may both be null.
    virtual int executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget,
                                           const char* pszTypeName) = 0;
    virtual int executeSchedule(CCTimer* pTimer, float dt, CCNode* pNode = nullptr) = 0;
    // Touch phases: 0 began, 1 moved, 2 ended, 3 cancelled.
    virtual int executeLayerTouchesEvent(CCLayer* pLayer, int eventType, CCSet* pTouches) = 0;
    virtual int executeLayerTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch) = 0;
    // Keypad events: 1 back, 2 menu.
    virtual int executeLayerKeypadEvent(CCLayer* pLayer, int eventType) = 0;
    virtual int executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue) = 0;
    virtual int executeCCResCspriteAnimateEndEvent(CCResSpriteAnimate* pAction,
                                                   const char* pszAnimationName) = 0;
    // The point is copied for the script; the caller keeps its own.
    virtual int executeControlEvent(int nHandler, int nEvent, CCNode* pSender,
                                    const CCPoint& location) = 0;

    // The callback convention. A call format is a text of argument letters,
    // optionally followed by '>' and result letters:
    //   b int as boolean   d double   i int   I unsigned   l int64_t
    //   L uint64_t   s const char*   s# const char* then int length
    //   n CCNode*   o CCObject*   u CCScriptTypedObject*
    // Each letter takes exactly that C type from the variable arguments; after
    // '>' each letter takes a pointer to where its result goes. Answers 0 on
    // success, 1 when there was nothing to call, -1 when the call failed.
    virtual int CallGlobalFunctionAdv(const char* pszFunctionName, const char* pszFormat, ...) = 0;
    virtual int CallFunctionInStackTop(const char* pszDebugName, const char* pszFormat, ...) = 0;
    // SaveStackTop and RestoreStackTop bracket one pushFunction and one
    // CallFunctionInStackTop. A sequence may run inside another's call (a
    // script calling native code that calls a script): each restores its
    // own saved top.
    virtual int SaveStackTop() = 0;
    virtual void RestoreStackTop() = 0;
    virtual bool pushFunction(int nHandler) = 0;

    virtual void Close() = 0;
    // Forgets every loaded script module and loads the main script again;
    // with true it reports how long that took.
    virtual void HotUpdateAllScripts(bool bReport) = 0;
    // Adds a folder to the script search folders (once).
    virtual void AddLuaPath(const char* pszFolder) = 0;

    // Garbage-collection settings read from the configuration. Only the step
    // multiplier acts on the collector; the other three are kept.
    virtual void SetGcStepmul(int nStepmul) = 0;
    virtual void SetGcStepData(int nStepData) { m_nGcStepData = nStepData; }
    virtual void SetGcFrameTime(float fFrameTime) { m_fGcFrameTime = fFrameTime; }
    virtual void SetCollectTime(float fCollectTime) { m_fGcCollectTime = fCollectTime; }

protected:
    int m_nGcStepData = 0;
    float m_fGcFrameTime = 0.0f;
    float m_fGcCollectTime = 0.0f;

private:
    CCScriptEngineProtocol(const CCScriptEngineProtocol&) = delete;
    CCScriptEngineProtocol& operator=(const CCScriptEngineProtocol&) = delete;
};

// Owns the installed script engine.
class CCScriptEngineManager {
public:
    static CCScriptEngineManager* sharedManager();
    // Destroys the manager and with it the installed engine.
    static void purgeSharedManager();

    CCScriptEngineProtocol* getScriptEngine() { return m_pScriptEngine; }
    // Destroys the engine installed before and takes ownership of the new one.
    // Installing the engine that is already installed changes nothing.
    void setScriptEngine(CCScriptEngineProtocol* pScriptEngine);
    // Destroys the installed engine; without one it logs and does nothing.
    void removeScriptEngine();
    // The installed engine, for an event whose script handler is `nHandler`
    // (0: none). Null without an engine; the first handler that finds no
    // engine after an install (or ever) is logged with the event's name, the
    // later ones quietly, so a timer left behind does not fill the log.
    CCScriptEngineProtocol* getScriptEngineFor(int nHandler, const char* pszEvent);

    // The installed engine's script type as read when it was installed; 0
    // without an engine.
    int getScriptType() const { return m_nScriptType; }
    // Reads the installed engine's script type again (for engines whose type
    // can change while installed, such as the test recorder).
    void refreshScriptType();

private:
    CCScriptEngineManager() = default;
    ~CCScriptEngineManager();
    CCScriptEngineManager(const CCScriptEngineManager&) = delete;
    CCScriptEngineManager& operator=(const CCScriptEngineManager&) = delete;

    CCScriptEngineProtocol* m_pScriptEngine = nullptr;
    int m_nScriptType = 0;
    bool m_bMissingEngineLogged = false;

    static CCScriptEngineManager* s_pSharedScriptEngineManager;
    // The destructor of every object reads the manager without creating it.
    friend class CCObject;
};

// Calls the script function behind `handler` with the arguments the format
// names, in the calling sequence every native caller uses: save the stack
// top, push the function, call it, restore the top. Nothing is called
// without an installed engine, for handler 0, or when the reference names no
// function. True when the function was called.
template <typename... Args>
bool CallScriptHandler(int handler, const char* functionName, const char* format, Args... args) {
    if (!handler) return false;
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngineFor(handler, functionName);
    if (!engine) return false;
    engine->SaveStackTop();
    const bool pushed = engine->pushFunction(handler);
    if (pushed) engine->CallFunctionInStackTop(functionName, format, args...);
    engine->RestoreStackTop();
    return pushed;
}

// Lets go of the script function behind `handler`; nothing without an
// installed engine or for handler 0.
inline void RemoveScriptHandler(int handler) {
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine && handler) engine->removeScriptHandler(handler);
}

// A script handler id held for the life of a registration. Destroying the
// entry gives the id back to the installed engine (nothing without one).
class CCScriptHandlerEntry : public CCObject {
public:
    static CCScriptHandlerEntry* create(int nHandler);
    ~CCScriptHandlerEntry() override;

    int getHandler() const { return m_nHandler; }
    // Unique in the process; the first entry gets 1.
    int getEntryId() const { return m_nEntryId; }

protected:
    explicit CCScriptHandlerEntry(int nHandler);

    int m_nHandler;
    int m_nEntryId;
};

// A script function run by the scheduler at an interval. Its timer part
// (`create`, `init` and the destructor, which releases the timer) is defined
// beside CCTimer in the scheduler's files.
class CCSchedulerScriptHandlerEntry : public CCScriptHandlerEntry {
public:
    static CCSchedulerScriptHandlerEntry* create(int nHandler, float fInterval, bool bPaused);
    ~CCSchedulerScriptHandlerEntry() override;

    CCTimer* getTimer() const { return m_pTimer; }
    bool isPaused() const { return m_bPaused; }
    void markedForDeletion() { m_bMarkedForDeletion = true; }
    bool isMarkedForDeletion() const { return m_bMarkedForDeletion; }

private:
    explicit CCSchedulerScriptHandlerEntry(int nHandler)
        : CCScriptHandlerEntry(nHandler) {}
    bool init(float fInterval, bool bPaused);

    CCTimer* m_pTimer = nullptr;
    bool m_bPaused = false;
    bool m_bMarkedForDeletion = false;
};

// A layer's script touch handler with its registration wishes.
class CCTouchScriptHandlerEntry : public CCScriptHandlerEntry {
public:
    static CCTouchScriptHandlerEntry* create(int nHandler, bool bIsMultiTouches, int nPriority,
                                             bool bSwallowsTouches);

    bool isMultiTouches() const { return m_bIsMultiTouches; }
    int getPriority() const { return m_nPriority; }
    bool getSwallowsTouches() const { return m_bSwallowsTouches; }

private:
    explicit CCTouchScriptHandlerEntry(int nHandler) : CCScriptHandlerEntry(nHandler) {}
    bool init(bool bIsMultiTouches, int nPriority, bool bSwallowsTouches);

    bool m_bIsMultiTouches = false;
    int m_nPriority = 0;
    bool m_bSwallowsTouches = false;
};

}  // namespace kite
