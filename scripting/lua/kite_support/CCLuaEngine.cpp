/*
 * Runs Lua for the engine: `create` builds a state with `init` (standard libraries, the `print`
 * and `loginfo` globals, tolua++ and the registered packages, extensions, profiler and cookie
 * handler) and registers the engine with the director as its script loader. Strings, files and
 * global functions then run through `ProtectedCall`, with errors logged and the stack restored.
 * `package.path`, `package.loaders` and `package.loaded` are edited with raw access to add search
 * folders and loaders and to reload every module. Every method that needs `m_state` checks it
 * first, and `Close` nulls it. `FirstLoader` must run before `HotUpdateAllScripts` can require the
 * main module.
 */
#include "scripting/lua/kite_support/CCLuaEngine.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kite/CCDirector.h"
#include "kite/platform/CCCommon.h"
#include "scripting/lua/kite_support/CCLuaError.h"
#include "scripting/lua/kite_support/LuaConvert.h"
#include "scripting/lua/kite_support/Lua_extensions.h"
#include "scripting/lua/kite_support/tolua_fix.h"
#include "scripting/lua/lua_helper/LuaSnapshot.h"

namespace kite {

// Read only once, inside `init`, so an opener set after an engine exists never reaches that
// engine's state.
CCLuaEngine::PackagesOpener CCLuaEngine::s_packagesOpener = nullptr;

void CCLuaEngine::setPackagesOpener(PackagesOpener opener) { s_packagesOpener = opener; }

CCLuaEngine::OwnedValuePusher CCLuaEngine::s_ownedValuePusher = nullptr;

void CCLuaEngine::setOwnedValuePusher(OwnedValuePusher pusher) { s_ownedValuePusher = pusher; }

namespace {

// Longest line `loginfo` logs; longer output is cut.
constexpr size_t kLogInfoMaxLine = 1023;

// The global "print": script output goes nowhere.
int luaEnginePrint(lua_State*) { return 0; }

// The global "loginfo": the arguments through `tostring`, joined by tabs, as
// one "lua" log line at level 4.
int luaEngineLogInfo(lua_State* L) {
    // The count is taken before `tostring` is pushed, so the loop visits only the arguments;
    // `tostring` then stays at index -1 because each result is popped.
    const int count = lua_gettop(L);
    lua_getglobal(L, "tostring");
    // Plain storage: a Lua error may leave this frame at any conversion.
    char line[kLogInfoMaxLine + 1];
    size_t used = 0;
    for (int i = 1; i <= count; ++i) {
        // A copy of `tostring` and the argument are pushed, and the call replaces both with its
        // single result.
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        // A number would convert, but only a string is a string.
        if (lua_type(L, -1) != LUA_TSTRING)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // The tab is skipped once the line is full. Example with the 1023 limit: at used 1020 a
        // 10-byte string gets a tab (used 1021), then room 2, so only 2 bytes are copied and used
        // becomes 1023.
        if (i > 1 && used < kLogInfoMaxLine) line[used++] = '\t';
        const size_t room = kLogInfoMaxLine - used;
        if (length > room) length = room;
        std::memcpy(line + used, text, length);
        used += length;
        lua_pop(L, 1);
    }
    // `used` never exceeds 1023, so the terminator always fits in the 1024-byte array.
    line[used] = '\0';
    CCLuaLog(kLogInfo, line);
    return 0;
}

// Pushes the table "package" and its field, both read raw: they are the
// engine's own, and a script's metatable on the globals must not run (or
// raise) here. False, with the stack as found, when "package" is no table.
bool PushPackageField(lua_State* L, const char* field) {
    lua_pushstring(L, "package");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushstring(L, field);
    // On success two values are left, "package" and its field; callers pop both or restore their
    // saved top.
    lua_rawget(L, -2);
    return true;
}

}  // namespace

CCLuaEngine* CCLuaEngine::m_defaultEngine = nullptr;

CCLuaEngine* CCLuaEngine::defaultEngine() {
    // Made lazily on the first call and kept until that engine is destroyed.
    if (!m_defaultEngine) m_defaultEngine = create();
    return m_defaultEngine;
}

CCLuaEngine* CCLuaEngine::create() {
    CCLuaEngine* engine = new CCLuaEngine();
    // `init`'s result is not checked; if it found no memory, `m_state` stays null and each method
    // guarded by `HasState` logs a warning and does nothing.
    engine->init();
    CCDirector::sharedDirector()->RegistScriptsLoader(engine);
    return engine;
}

CCLuaEngine::CCLuaEngine() = default;

CCLuaEngine::~CCLuaEngine() {
    // Clearing the pointer lets `defaultEngine` make a fresh engine after this one is deleted.
    if (m_defaultEngine == this) m_defaultEngine = nullptr;
    CCDirector::UnregistScriptsLoader(this);
}

bool CCLuaEngine::HasState(const char* pszOperation) const {
    if (m_state) return true;
    CCLog(kLogWarning, "CCLuaEngine::%s: no Lua state (closed or never initialised)",
          pszOperation);
    return false;
}

bool CCLuaEngine::init() {
    // "scripts" is always in the folder set, so `FirstLoader` puts it on `package.path` alongside
    // the folder it is given.
    m_scriptFolders.insert("scripts");

    m_state = luaL_newstate();
    if (!m_state) {
        CCLog(kLogError, "CCLuaEngine::init: no memory for a Lua state");
        return false;
    }
    lua_State* L = m_state;
    luaL_openlibs(L);
    MakeProtectedBodies();

    // Registered after `luaL_openlibs`, so these replace the standard `print`.
    lua_register(L, "print", luaEnginePrint);
    lua_register(L, "loginfo", luaEngineLogInfo);

    // The packages register through tolua++'s tables, which must exist first.
    tolua_open(L);
    if (s_packagesOpener) s_packagesOpener(L);
    // Drops whatever the opener left on the stack before the next openers run.
    lua_settop(L, 0);

    toluafix_open(L);
    luaopen_lua_extensions(L);
    luaopen_snapshot(L);
    lua_settop(L, 0);
    luaopen_bit_custom(L);
    m_profile.Init(L);
    m_cookieHandler.Init(L);

    toluafix_guard_class_events(L);
    lua_settop(L, 0);
    return true;
}

void CCLuaEngine::removeScriptObjectByCCObject(CCObject* pObject) {
    if (m_state && pObject) toluafix_remove_ccobject_by_refid(m_state, pObject->m_nScriptId);
}

void CCLuaEngine::removeScriptHandler(int nHandler) {
    if (m_state) toluafix_remove_function_by_refid(m_state, nHandler);
}

int CCLuaEngine::copyScriptHandler(int nHandler) {
    // Handler ids of 0 or below give 0, meaning no copy was made.
    if (!m_state || nHandler <= 0) return 0;
    toluafix_get_function_by_refid(m_state, nHandler);
    const int copy = toluafix_ref_function(m_state, -1, 0);
    lua_pop(m_state, 1);
    return copy;
}

int CCLuaEngine::executeString(const char* codes) {
    if (!HasState("executeString")) return 1;
    if (!codes) {
        LUA_ERROR("[LUA ERROR] %s", "executeString without code");
        return 1;
    }
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    // A load (syntax) error skips the call; its message is then on top and is logged below.
    int status = luaL_loadstring(L, codes);
    if (status == 0) status = ProtectedCall(0, LUA_MULTRET, 0);
    // A full collection runs after every string, whether it succeeded or failed.
    lua_gc(L, LUA_GCCOLLECT, 0);
    if (status != 0 && status != kCallRefused) LUA_ERROR("[LUA ERROR] %s", LuaErrorText(L, -1));
    // The chunk's results (or the error) are nobody's.
    lua_settop(L, top);
    // Any failure, a refused call included, gives 1; success gives 0.
    return status == 0 ? 0 : 1;
}

int CCLuaEngine::executeScriptFile(const char* filename) {
    if (!HasState("executeScriptFile")) return 1;
    if (!filename) {
        LUA_ERROR("[LUA ERROR] %s", "executeScriptFile without a file name");
        return 1;
    }
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    int status = luaL_loadfile(L, filename);
    if (status == 0) status = ProtectedCall(0, LUA_MULTRET, 0);
    // Unlike `executeString`, no garbage collection follows a file.
    if (status != 0 && status != kCallRefused) LUA_ERROR("[LUA ERROR] %s", LuaErrorText(L, -1));
    lua_settop(L, top);
    return status == 0 ? 0 : 1;
}

int CCLuaEngine::executeGlobalFunction(const char* functionName) {
    if (!HasState("executeGlobalFunction")) return 0;
    lua_State* L = m_state;
    if (!functionName) {
        LUA_ERROR("[LUA ERROR] name '%s' does not represent a Lua function", "(null)");
        return 0;
    }
    if (!PushGlobal(functionName)) {
        // A failed `PushGlobal` still leaves one value, which is popped here.
        lua_pop(L, 1);
        return 0;
    }
    if (!lua_isfunction(L, -1)) {
        LUA_ERROR("[LUA ERROR] name '%s' does not represent a Lua function", functionName);
        lua_pop(L, 1);
        return 0;
    }
    int result = 0;
    // One result is asked for, so exactly one value (the result or the error) is left for the pop
    // at the end.
    const int status = ProtectedCall(0, 1, 0);
    if (status != 0) {
        if (status != kCallRefused) LUA_ERROR("[LUA ERROR] %s", LuaErrorText(L, -1));
    } else if (lua_isnumber(L, -1)) {
        // A non-number result gives 0, the same value as a missing function or a failed call.
        result = LuaNumberTo<int>(lua_tonumber(L, -1));
    }
    lua_pop(L, 1);
    return result;
}

void CCLuaEngine::ErrorReport(const char* pszText) { LUA_ERROR("%s", pszText ? pszText : ""); }

void CCLuaEngine::addSearchPath(const char* pszDirectory) {
    if (!HasState("addSearchPath")) return;
    if (!pszDirectory) {
        CCLog(kLogWarning, "CCLuaEngine::addSearchPath: no directory");
        return;
    }
    lua_State* L = m_state;
    if (!PushPackageField(L, "path")) {
        CCLog(kLogError, "CCLuaEngine::addSearchPath: package is not a table");
        return;
    }
    const char* current = lua_tostring(L, -1);
    // Example: path "a/?.lua" and directory "lib" give "a/?.lua;lib/?.lua".
    std::string path = current ? current : "";
    path += ';';
    path += pszDirectory;
    path += "/?.lua";
    lua_pushstring(L, "path");
    lua_pushlstring(L, path.data(), path.size());
    // The stack holds package, the old path, the key and the new value, so -4 is the package
    // table.
    lua_rawset(L, -4);
    lua_pop(L, 2);
}

void CCLuaEngine::addLuaLoader(lua_CFunction func) {
    if (!func || !HasState("addLuaLoader")) return;
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    // `PushPackageField` has only checked "package"; this checks that "loaders" is a table as
    // well.
    if (!PushPackageField(L, "loaders") || !lua_istable(L, -1)) {
        CCLog(kLogError, "CCLuaEngine::addLuaLoader: package.loaders is not a table");
        lua_settop(L, top);
        return;
    }
    // Entries 2..n move up one place; the new loader runs right after the
    // preload searcher.
    const int count = static_cast<int>(lua_objlen(L, -1));
    // Entries are copied from the top down, so none is overwritten before it moves. Example: with
    // count 4, entry 4 goes to 5, 3 to 4 and 2 to 3, and the new loader takes 2 while entry 1
    // stays.
    for (int i = count; i >= 2; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushcfunction(L, func);
    lua_rawseti(L, -2, 2);
    lua_settop(L, top);
}

void CCLuaEngine::AddLuaPath(const char* pszFolder) {
    if (!pszFolder) {
        CCLog(kLogWarning, "CCLuaEngine::AddLuaPath: no folder");
        return;
    }
    // Inserting into a set means a repeated folder is kept once.
    m_scriptFolders.insert(pszFolder);
}

int CCLuaEngine::FirstLoader(const char* pszScriptDir) {
    if (!HasState("FirstLoader")) return -1;
    if (!pszScriptDir) {
        CCLog(kLogError, "CCLuaEngine::FirstLoader: no script directory");
        return -1;
    }
    AddLuaPath(pszScriptDir);
    // Every folder is appended on each call, so a second call adds the same templates to
    // `package.path` again.
    for (const std::string& folder : m_scriptFolders) addSearchPath(folder.c_str());
    if (!m_scriptLoader.Init(this, m_state, pszScriptDir)) return -1;
    if (!m_scriptLoader.Start()) return -1;
    // Set only after the loader has started; `HotUpdateAllScripts` requires nothing while
    // `m_mainPath` is empty.
    m_mainPath = "main";
    m_toolPath = "systool/systool";
    return 0;
}

bool CCLuaEngine::ReLoader(const char* pszScriptDir) {
    if (!HasState("ReLoader")) return false;
    return m_scriptLoader.Init(this, m_state, pszScriptDir);
}

void CCLuaEngine::LoadConfigFile() {
    if (!HasState("LoadConfigFile")) return;
    // The root plus "/" gives a template with two slashes before "?.lua".
    const std::string root = CCDirector::sharedDirector()->getResourceRootPath() + "/";
    addSearchPath(root.c_str());
    for (const char* module :
         {"scriptspak/engineconfig", "platform/platform", "scriptspak/device", "scriptspak/cn"}) {
        // Loaded through `require`, so each module is cached in `package.loaded` until a hot
        // update clears it.
        CallFunctionDirectly("require", "s", module);
    }
}

void CCLuaEngine::HotUpdateAllScripts(bool bReport) {
    if (!HasState("HotUpdateAllScripts")) return;
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    if (PushPackageField(L, "loaded") && lua_istable(L, -1)) {
        // Clearing the entry under traversal is allowed by lua_next.
        lua_pushnil(L);
        // With loaded, key and value on the stack, the value is popped, the key is copied and
        // paired with nil, and the pair is written into loaded at -4. The original key stays for
        // `lua_next`.
        while (lua_next(L, -2)) {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, -4);
        }
    }
    lua_settop(L, top);

    if (m_mainPath.empty()) return;
    Timer* timer = m_timerHolder.GetTimer();
    // The unsigned subtraction below stays correct if the microsecond counter wraps between the
    // two reads.
    const uint32_t start = timer->getMicroseconds();
    CallFunctionDirectly("require", "s", m_mainPath.c_str());
    const uint32_t end = timer->getMicroseconds();
    // The time is reported through the error log, and only when `bReport` is set.
    if (bReport) LUA_ERROR("Require MainFile Time Cost:%d", static_cast<int>(end - start));
}

void CCLuaEngine::SetGcStepmul(int nStepmul) {
    if (!HasState("SetGcStepmul")) return;
    lua_gc(m_state, LUA_GCSETSTEPMUL, nStepmul);
}

void CCLuaEngine::Close() {
    if (!m_state) return;
    // The profile is ended while the state is still open.
    m_profile.EndProfile();
    lua_close(m_state);
    m_state = nullptr;
    m_openSavedTops.clear();
    // The references pointed into the closed state's registry, so they are reset to `LUA_NOREF`.
    m_nTraceBackRef = m_nGetVariableRef = m_nSetVariableRef = LUA_NOREF;
}

void CCLuaEngine::StopProfile() { m_profile.Stop(); }

bool CCLuaEngine::CreateCookie(const char* pszName, const char* pszDir) {
    if (!HasState("CreateCookie")) return false;
    return m_cookieHandler.CreateCookie(pszName, pszDir);
}

bool CCLuaEngine::WriteCookie(const char* pszFileName, const char* pszKeyPath,
                              const char* pszDir) {
    if (!HasState("WriteCookie")) return false;
    return m_cookieHandler.WriteCookie(pszFileName, pszKeyPath, pszDir);
}

void CCLuaEngine::WriteAllCookie(const char* pszDir) {
    if (!HasState("WriteAllCookie")) return;
    m_cookieHandler.WriteCookieAll(pszDir);
}

// Unlike the cookie writes, the path setter and getter do not check for a state.
void CCLuaEngine::SetCookiePath(const char* pszPath) { m_cookieHandler.SetCookiePath(pszPath); }

const char* CCLuaEngine::GetCookiePath() { return m_cookieHandler.GetCookiePath(); }

}  // namespace kite
