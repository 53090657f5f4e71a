// The call convention into Lua and the variable paths.
//
// Call format: argument letters, then optionally '>' and result letters.
//
//   argument  C type taken               pushed
//   b         int                        boolean (non-zero is true)
//   d         double                     number
//   i / I     int / unsigned             number
//   l / L     int64_t / uint64_t         number (as a double)
//   s         const char*                string (nil for null)
//   s#        const char*, int length    string of exactly that many bytes
//   n         CCNode*                    the node under its binding type name
//   o         CCObject*                  the object as "CCObject"
//   u         CCScriptTypedObject*       typed userdata, not registered
//
//   result    target(s)                  written
//   d         double*                    the number
//   i / I     int* / unsigned*           truncated toward zero (saturated)
//   l / L     int64_t* / uint64_t*       converted (saturated)
//   s         char*                      the whole string and a zero byte
//   s#        char*, unsigned* capacity  min(length, capacity − 1) bytes and a
//                                        zero byte; capacity := bytes copied
//
// Unknown letters are reported, take no value and push nothing, so later
// letters still line up with their values. A null n, o or u value, and an
// object whose binding type is not registered, push one nil for the same
// reason.
#include <cstring>

#include "kite/base_nodes/CCNode.h"
#include "kite/platform/CCCommon.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/CCLuaError.h"
#include "scripting/lua/kite_support/LuaConvert.h"
#include "scripting/lua/kite_support/NodeScriptFields.h"
#include "scripting/lua/kite_support/tolua_fix.h"

namespace kite {

namespace {

// A memory error, or an error raised while the handler ran (a stack
// overflow leaves it no room), reaches the caller without the handler's
// report: the message is still on the stack, and it is what says why.
void ReportUnhandled(lua_State* L, int status) {
    if (status != LUA_ERRMEM && status != LUA_ERRERR) return;
    const char* message = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    LUA_ERROR("[LUA ERROR] %s (the error handler could not run)", message ? message : "no message");
}

// Stands in for a call nested past the bound: raising from inside the
// protected call hands the refusal to the call's own error handler.
int RefuseNestedCall(lua_State* L) {
    return luaL_error(L,
                      "script calls nested too deep: more than %d engine calls into Lua inside one another; "
                      "the calls inside the outermost one are refused until it returns",
                      CCLuaEngine::kMaxCallDepth);
}

// The error value of a call refused while a cut chain unwinds.
const char kRefusedWhileUnwinding[] = "script calls nested too deep: refused until the outermost call returns";

// Counts one call into Lua for as long as it runs, however it ends; the
// outermost one, returning, ends the refusals of a chain cut at the bound.
class CallLevel {
public:
    CallLevel(int& depth, bool& refusing) : m_depth(depth), m_refusing(refusing) { ++m_depth; }
    ~CallLevel() {
        if (--m_depth == 0) m_refusing = false;
    }
    CallLevel(const CallLevel&) = delete;
    CallLevel& operator=(const CallLevel&) = delete;

private:
    int& m_depth;
    bool& m_refusing;
};

}  // namespace

int CCLuaEngine::ProtectedCall(int nArgs, int nResults, int nErrorFunc) {
    lua_State* L = m_state;
    if (m_bRefusingNested) {
        // The chain the bound cut unwinds. Refusing only the call at the
        // bound would let every level below go on to its next call and
        // down again: a handler re-entering twice would run 2^bound times.
        // The one report of the first refusal stands for all of them.
        lua_settop(L, lua_gettop(L) - nArgs - 1);
        lua_pushstring(L, kRefusedWhileUnwinding);
        return kCallRefused;
    }
    if (m_nCallDepth >= kMaxCallDepth) {
        m_bRefusingNested = true;
        lua_pushcfunction(L, RefuseNestedCall);
        lua_replace(L, lua_gettop(L) - nArgs - 1);
    }
    const CallLevel level(m_nCallDepth, m_bRefusingNested);
    return lua_pcall(L, nArgs, nResults, nErrorFunc);
}

namespace {

const char* OrEmpty(const char* text) { return text ? text : ""; }

// The letters after '>', or null when the format has no result part.
const char* ResultPart(const char* format) {
    const char* arrow = format ? std::strchr(format, '>') : nullptr;
    return arrow ? arrow + 1 : nullptr;
}

int CountResults(const char* resultPart) {
    int count = 0;
    for (const char* p = resultPart; p && *p; ++p)
        if (*p != '#') ++count;
    return count;
}

// Pushes the arguments of `format` (up to '>'); answers how many. With
// `objects` false only the plain letters b d i I l L s s# are known.
int PushArguments(lua_State* L, const char* name, const char* format, va_list* args,
                  bool objects) {
    int pushed = 0;
    for (const char* p = format; p && *p && *p != '>'; ++p) {
        if (!objects && std::strchr("nou", *p)) {
            LUA_ERROR("CallFunction[%s] args_fmt error: %s", name, format);
            continue;
        }
        switch (*p) {
        case 'b':
            lua_pushboolean(L, va_arg(*args, int) != 0);
            break;
        case 'd':
            lua_pushnumber(L, va_arg(*args, double));
            break;
        case 'i':
            lua_pushnumber(L, va_arg(*args, int));
            break;
        case 'I':
            lua_pushnumber(L, va_arg(*args, unsigned int));
            break;
        case 'l':
            lua_pushnumber(L, static_cast<double>(va_arg(*args, int64_t)));
            break;
        case 'L':
            lua_pushnumber(L, static_cast<double>(va_arg(*args, uint64_t)));
            break;
        case 's':
            if (p[1] == '#') {
                ++p;
                const char* bytes = va_arg(*args, const char*);
                const int length = va_arg(*args, int);
                if (length < 0 || (!bytes && length > 0)) {
                    LUA_ERROR("CallFunction[%s] args_fmt error: %s", name, format);
                    lua_pushnil(L);
                } else {
                    lua_pushlstring(L, bytes ? bytes : "", static_cast<size_t>(length));
                }
            } else {
                const char* text = va_arg(*args, const char*);
                if (text) lua_pushstring(L, text);
                else lua_pushnil(L);
            }
            break;
        case 'n': {
            CCNode* node = va_arg(*args, CCNode*);
            if (node)
                toluafix_pushusertype_ccobject(L, static_cast<int>(node->m_uObjectId),
                                               &node->m_nScriptId, node, NodeScriptTypeName(node));
            else lua_pushnil(L);
            break;
        }
        case 'o': {
            CCObject* object = va_arg(*args, CCObject*);
            if (object)
                toluafix_pushusertype_ccobject(L, static_cast<int>(object->m_uObjectId),
                                               &object->m_nScriptId, object, "CCObject");
            else lua_pushnil(L);
            break;
        }
        case 'u': {
            CCScriptTypedObject* record = va_arg(*args, CCScriptTypedObject*);
            if (record) toluafix_pushusertype_checked(L, record->object, record->typeName);
            else lua_pushnil(L);
            break;
        }
        default:
            LUA_ERROR("CallFunction[%s] args_fmt error: %s", name, format);
            continue;
        }
        ++pushed;
    }
    return pushed;
}

// The number at `index`, saturated into the target; false when there is no
// number or no target.
template <class Integer>
bool StoreInteger(lua_State* L, int index, bool number, Integer* target) {
    if (!number || !target) return false;
    *target = LuaNumberTo<Integer>(lua_tonumber(L, index));
    return true;
}

// Writes the results at first, first + 1, ... through the targets.
void ReadResults(lua_State* L, const char* name, const char* resultPart, int first,
                 va_list* args) {
    int index = first;
    for (const char* p = resultPart; p && *p; ++p, ++index) {
        const bool number = lua_isnumber(L, index) != 0;
        bool mismatch = false;
        switch (*p) {
        case 'd': {
            double* target = va_arg(*args, double*);
            if (number && target) *target = lua_tonumber(L, index);
            else mismatch = true;
            break;
        }
        case 'i':
            mismatch = !StoreInteger(L, index, number, va_arg(*args, int*));
            break;
        case 'I':
            mismatch = !StoreInteger(L, index, number, va_arg(*args, unsigned int*));
            break;
        case 'l':
            mismatch = !StoreInteger(L, index, number, va_arg(*args, int64_t*));
            break;
        case 'L':
            mismatch = !StoreInteger(L, index, number, va_arg(*args, uint64_t*));
            break;
        case 's': {
            const bool text = lua_isstring(L, index) != 0;
            if (p[1] == '#') {
                ++p;
                char* buffer = va_arg(*args, char*);
                unsigned int* capacity = va_arg(*args, unsigned int*);
                if (!text || !buffer || !capacity || *capacity == 0) {
                    mismatch = true;
                    break;
                }
                size_t length = 0;
                const char* bytes = lua_tolstring(L, index, &length);
                if (length > *capacity - 1) length = *capacity - 1;
                std::memcpy(buffer, bytes, length);
                buffer[length] = '\0';
                *capacity = static_cast<unsigned int>(length);
            } else {
                char* buffer = va_arg(*args, char*);
                if (!text || !buffer) {
                    mismatch = true;
                    break;
                }
                size_t length = 0;
                const char* bytes = lua_tolstring(L, index, &length);
                std::memcpy(buffer, bytes, length);
                buffer[length] = '\0';
            }
            break;
        }
        default:
            LUA_ERROR("CallFunction[%s] result_fmt error: %s", name, resultPart);
            break;
        }
        if (mismatch) LUA_ERROR("CallFunction[%s] result fmt error: %s.", name, resultPart);
    }
}

// ---- variable paths ----

constexpr int kMaxPathKeys = 16;

struct PathKey {
    bool text;
    const char* name;
    int index;
};

// A path with its keys and value read from the arguments.
struct VariablePath {
    const char* path = nullptr;
    const char* global = nullptr;
    PathKey keys[kMaxPathKeys];
    int keyCount = 0;
    char letter = 0;  // the value letter
    bool bytes = false;  // s#
    // get: where the value goes
    void* target = nullptr;
    unsigned int* capacity = nullptr;
    // set: the value
    double number = 0;
    const char* text = nullptr;
    size_t length = 0;
    // outcome of the walk
    enum { kDone, kFormatError, kNumberMismatch } outcome = kDone;
};

// Reads the global name and keys of the path from the arguments, up to the
// value letter; false when the path is malformed (reading stops there).
bool ParsePath(VariablePath& vp, va_list* args) {
    const char* p = vp.path;
    if (*p != 's') return false;
    vp.global = va_arg(*args, const char*);
    ++p;
    for (; *p && *p != '>'; ++p) {
        if (vp.keyCount == kMaxPathKeys) return false;
        PathKey& key = vp.keys[vp.keyCount];
        if (*p == 's') {
            key = {true, va_arg(*args, const char*), 0};
            if (!key.name) return false;
        } else if (*p == 'i') {
            key = {false, nullptr, va_arg(*args, int)};
        } else {
            return false;
        }
        ++vp.keyCount;
    }
    if (*p != '>' || !vp.global) return false;
    ++p;
    if (p[0] == 's' && p[1] == '#') {
        vp.letter = 's';
        vp.bytes = true;
        return true;
    }
    if (*p && std::strchr("iIlLds", *p)) {
        vp.letter = *p;
        return true;
    }
    return false;
}

void PushKey(lua_State* L, const PathKey& key) {
    if (key.text) lua_pushstring(L, key.name);
    else lua_pushinteger(L, key.index);
}

// Protected body: text keys index with metamethods, which may raise.
int GetVariableProtected(lua_State* L) {
    VariablePath& vp = *static_cast<VariablePath*>(lua_touserdata(L, 1));
    lua_getglobal(L, vp.global);
    for (int i = 0; i < vp.keyCount; ++i) {
        if (!lua_istable(L, -1)) {
            vp.outcome = VariablePath::kFormatError;
            return 0;
        }
        PushKey(L, vp.keys[i]);
        if (vp.keys[i].text) lua_gettable(L, -2);
        else lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    if (vp.letter == 's') {
        if (!lua_isstring(L, -1)) {
            vp.outcome = VariablePath::kFormatError;
            return 0;
        }
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        char* buffer = static_cast<char*>(vp.target);
        if (vp.bytes) {
            if (length > *vp.capacity - 1) length = *vp.capacity - 1;
            *vp.capacity = static_cast<unsigned int>(length);
        }
        std::memcpy(buffer, bytes, length);
        buffer[length] = '\0';
        return 0;
    }
    if (!lua_isnumber(L, -1)) {
        vp.outcome = VariablePath::kNumberMismatch;
        return 0;
    }
    const double value = lua_tonumber(L, -1);
    switch (vp.letter) {
    case 'd': *static_cast<double*>(vp.target) = value; break;
    case 'i': *static_cast<int*>(vp.target) = LuaNumberTo<int>(value); break;
    case 'I': *static_cast<unsigned int*>(vp.target) = LuaNumberTo<unsigned int>(value); break;
    case 'l': *static_cast<int64_t*>(vp.target) = LuaNumberTo<int64_t>(value); break;
    case 'L': *static_cast<uint64_t*>(vp.target) = LuaNumberTo<uint64_t>(value); break;
    default: vp.outcome = VariablePath::kFormatError; break;
    }
    return 0;
}

void PushValue(lua_State* L, const VariablePath& vp) {
    if (vp.letter == 's') lua_pushlstring(L, vp.text, vp.length);
    else lua_pushnumber(L, vp.number);
}

// Protected body: missing or non-table steps become new tables.
int SetVariableProtected(lua_State* L) {
    VariablePath& vp = *static_cast<VariablePath*>(lua_touserdata(L, 1));
    if (vp.keyCount == 0) {
        PushValue(L, vp);
        lua_setglobal(L, vp.global);
        return 0;
    }
    lua_getglobal(L, vp.global);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setglobal(L, vp.global);
    }
    for (int i = 0; i < vp.keyCount - 1; ++i) {
        PushKey(L, vp.keys[i]);
        if (vp.keys[i].text) lua_gettable(L, -2);
        else lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            PushKey(L, vp.keys[i]);
            lua_pushvalue(L, -2);
            lua_settable(L, -4);
        }
        lua_remove(L, -2);
    }
    const PathKey& last = vp.keys[vp.keyCount - 1];
    PushKey(L, last);
    PushValue(L, vp);
    if (last.text) lua_settable(L, -3);
    else lua_rawset(L, -3);
    return 0;
}

// lua_CFunction: the global named by the string at 1, read with metamethods.
int ReadGlobalProtected(lua_State* L) {
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

}  // namespace

int CCLuaEngine::SaveStackTop() {
    if (!HasState("SaveStackTop")) return 0;
    m_nSavedStackTop = lua_gettop(m_state);
    m_openSavedTops.push_back(m_nSavedStackTop);
    return m_nSavedStackTop;
}

void CCLuaEngine::RestoreStackTop() {
    if (!HasState("RestoreStackTop")) return;
    // With no sequence open (a second restore), the last top is used again.
    if (!m_openSavedTops.empty()) {
        m_nSavedStackTop = m_openSavedTops.back();
        m_openSavedTops.pop_back();
    }
    lua_settop(m_state, m_nSavedStackTop);
}

bool CCLuaEngine::PushGlobal(const char* pszName) {
    lua_State* L = m_state;
    lua_pushstring(L, pszName);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isnil(L, -1)) return true;
    // A nil global reaches the metatable's __index, which a script may have
    // set to raise (strict globals); without one the answer is nil already.
    if (!lua_getmetatable(L, LUA_GLOBALSINDEX)) return true;
    lua_pushstring(L, "__index");
    lua_rawget(L, -2);
    const bool index = !lua_isnil(L, -1);
    lua_pop(L, 2);
    if (!index) return true;
    lua_pop(L, 1);

    const int top = lua_gettop(L);
    pushErrorHandleFunc();
    lua_pushcfunction(L, ReadGlobalProtected);
    lua_pushstring(L, pszName);
    const int status = ProtectedCall(1, 1, top + 1);
    if (status != 0) {
        // ErrorTraceBack has reported the text and the traceback.
        ReportUnhandled(L, status);
        lua_settop(L, top);
        lua_pushnil(L);
        return false;
    }
    lua_remove(L, top + 1);
    return true;
}

bool CCLuaEngine::pushFunction(int nHandler) {
    if (!HasState("pushFunction")) return false;
    toluafix_get_function_by_refid(m_state, nHandler);
    if (lua_isfunction(m_state, -1)) return true;
    LUA_ERROR("[LUA ERROR] function refid '%d' does not reference a Lua function", nHandler);
    lua_pop(m_state, 1);
    return false;
}

int CCLuaEngine::pushErrorHandleFunc() {
    if (!HasState("pushErrorHandleFunc")) return 0;
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_nTraceBackRef);
    return lua_gettop(m_state);
}

void CCLuaEngine::MakeProtectedBodies() {
    lua_State* L = m_state;
    lua_pushcfunction(L, ErrorTraceBack);
    m_nTraceBackRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, GetVariableProtected);
    m_nGetVariableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, SetVariableProtected);
    m_nSetVariableRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

int CCLuaEngine::RunProtected(int nBodyRef, void* pData) {
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    pushErrorHandleFunc();
    lua_rawgeti(L, LUA_REGISTRYINDEX, nBodyRef);
    lua_pushlightuserdata(L, pData);
    const int status = ProtectedCall(1, 0, top + 1);
    ReportUnhandled(L, status);
    lua_settop(L, top);
    return status;
}

int CCLuaEngine::CallFunctionInStackTop(const char* pszDebugName, const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const int result = VCallFunctionInStackTop(pszDebugName, pszFormat, args);
    va_end(args);
    return result;
}

int CCLuaEngine::CallGlobalFunctionAdv(const char* pszFunctionName, const char* pszFormat, ...) {
    if (!HasState("CallGlobalFunctionAdv")) return 1;
    if (!pszFunctionName) {
        LUA_ERROR("VCallFunctionInStackTop Failed! Stack top is not function! name is %s",
                  "(null)");
        return 1;
    }
    if (!PushGlobal(pszFunctionName)) {
        lua_pop(m_state, 1);
        return 1;
    }
    va_list args;
    va_start(args, pszFormat);
    const int result = VCallFunctionInStackTop(pszFunctionName, pszFormat, args);
    va_end(args);
    lua_pop(m_state, 1);
    return result;
}

int CCLuaEngine::VCallFunctionInStackTop(const char* pszDebugName, const char* pszFormat,
                                         va_list args) {
    if (!HasState("VCallFunctionInStackTop")) return 1;
    lua_State* L = m_state;
    const char* name = OrEmpty(pszDebugName);
    if (!lua_isfunction(L, -1)) {
        LUA_ERROR("VCallFunctionInStackTop Failed! Stack top is not function! name is %s", name);
        return 1;
    }
    const int top = lua_gettop(L);
    // Room for the handler, the copy and one value per letter.
    const int letters = pszFormat ? static_cast<int>(std::strlen(pszFormat)) : 0;
    if (!lua_checkstack(L, letters + 2)) {
        LUA_ERROR("Call Function[Fuction_name:%s] Error info %s", name, "stack overflow");
        return -1;
    }
    pushErrorHandleFunc();
    lua_pushvalue(L, top);

    va_list copy;
    va_copy(copy, args);
    const int count = PushArguments(L, name, pszFormat, &copy, true);
    const char* resultPart = ResultPart(pszFormat);
    const int results = CountResults(resultPart);
    const int status = ProtectedCall(count, results, top + 1);
    if (status != 0) {
        // The error handler has reported the text and the traceback.
        ReportUnhandled(L, status);
        if (status != kCallRefused) LUA_ERROR("Call Function[Fuction_name:%s] Error info %s", name, "stack top");
        va_end(copy);
        lua_settop(L, top);
        return -1;
    }
    ReadResults(L, name, resultPart, top + 2, &copy);
    va_end(copy);
    lua_settop(L, top);
    return 0;
}

int CCLuaEngine::CallFunctionDirectly(const char* pszFunctionName, const char* pszFormat, ...) {
    if (!HasState("CallFunctionDirectly")) return 1;
    lua_State* L = m_state;
    const char* name = OrEmpty(pszFunctionName);
    const int top = lua_gettop(L);
    const int letters = pszFormat ? static_cast<int>(std::strlen(pszFormat)) : 0;
    // The handler, the function, one value per letter, and the metatable
    // and __index a global read may look at.
    if (!lua_checkstack(L, letters + 4)) {
        LUA_ERROR("Call Function[%s] Error.", name);
        return -1;
    }
    pushErrorHandleFunc();
    if (!PushGlobal(name)) {
        lua_settop(L, top);
        return 1;
    }
    if (!lua_isfunction(L, -1)) {
        LUA_ERROR("CallFunctionDirectly Failed! FuncName:%s is not exist!", name);
        lua_settop(L, top);
        return 1;
    }
    va_list args;
    va_start(args, pszFormat);
    const int count = PushArguments(L, name, pszFormat, &args, false);
    const char* resultPart = ResultPart(pszFormat);
    const int results = CountResults(resultPart);
    int answer = 0;
    const int status = ProtectedCall(count, results, top + 1);
    if (status != 0) {
        ReportUnhandled(L, status);
        if (status != kCallRefused) LUA_ERROR("Call Function[%s] Error.", name);
        answer = -1;
    } else {
        ReadResults(L, name, resultPart, top + 2, &args);
    }
    va_end(args);
    lua_settop(L, top);
    return answer;
}

int CCLuaEngine::PCallFunction(int nArgs, int nResults) {
    if (!HasState("PCallFunction")) return 1;
    lua_State* L = m_state;
    const int function = lua_gettop(L) - nArgs;
    if (nArgs < 0 || function < 1 || !lua_isfunction(L, function)) {
        LUA_ERROR("%s", "CCLuaEngine::PCallFunction Failed! Stack top is not function!");
        return 1;
    }
    lua_pushcfunction(L, ErrorTraceBack);
    lua_insert(L, function);
    const int status = ProtectedCall(nArgs, nResults, function);
    lua_remove(L, function);
    // Callers know Lua's statuses: a refused call is a run error to them,
    // its text on the stack as any error's.
    return status == kCallRefused ? LUA_ERRRUN : status;
}

int CCLuaEngine::PushMemberInTableHandle(int nTableHandle, const char* pszMember) {
    if (!HasState("PushMemberInTableHandle")) return 0;
    lua_State* L = m_state;
    toluafix_get_table_by_refid(L, nTableHandle);
    if (lua_istable(L, -1) && pszMember) {
        lua_pushstring(L, pszMember);
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    return lua_gettop(L);
}

void CCLuaEngine::RemoveTableHandle(int nTableHandle) {
    if (!HasState("RemoveTableHandle")) return;
    toluafix_remove_table_by_refid(m_state, nTableHandle);
}

int CCLuaEngine::getLuaVariable(const char* pszPath, ...) {
    if (!pszPath) return 1;
    if (!HasState("getLuaVariable")) return 1;
    VariablePath vp;
    vp.path = pszPath;
    va_list args;
    va_start(args, pszPath);
    bool ok = ParsePath(vp, &args);
    if (ok) {
        vp.target = va_arg(args, void*);
        if (vp.bytes) vp.capacity = va_arg(args, unsigned int*);
        ok = vp.target && (!vp.bytes || (vp.capacity && *vp.capacity > 0));
    }
    va_end(args);
    if (!ok) {
        CCLog(kLogInfo, "GetGlobal Format Error![%s]", pszPath);
        return 1;
    }
    // A raise (from a metamethod on the way) has been reported with its
    // traceback.
    if (RunProtected(m_nGetVariableRef, &vp) != 0) return 1;
    if (vp.outcome == VariablePath::kNumberMismatch) {
        CCLog(kLogInfo, "GetGlobal/GetGlobal Format Error![%s]", pszPath);
        return 1;
    }
    if (vp.outcome == VariablePath::kFormatError) {
        CCLog(kLogInfo, "GetGlobal Format Error![%s]", pszPath);
        return 1;
    }
    return 0;
}

int CCLuaEngine::setLuaVariable(const char* pszPath, ...) {
    if (!pszPath) return 1;
    if (!HasState("setLuaVariable")) return 1;
    VariablePath vp;
    vp.path = pszPath;
    va_list args;
    va_start(args, pszPath);
    bool ok = ParsePath(vp, &args);
    if (ok) {
        switch (vp.letter) {
        case 'i': vp.number = va_arg(args, int); break;
        case 'I': vp.number = va_arg(args, unsigned int); break;
        case 'l': vp.number = static_cast<double>(va_arg(args, int64_t)); break;
        case 'L': vp.number = static_cast<double>(va_arg(args, uint64_t)); break;
        case 'd': vp.number = va_arg(args, double); break;
        case 's':
            vp.text = va_arg(args, const char*);
            if (vp.bytes) {
                const int length = va_arg(args, int);
                ok = length >= 0 && (vp.text || length == 0);
                vp.length = length > 0 ? static_cast<size_t>(length) : 0;
                if (!vp.text) vp.text = "";
            } else {
                ok = vp.text != nullptr;
                vp.length = vp.text ? std::strlen(vp.text) : 0;
            }
            break;
        }
    }
    va_end(args);
    if (!ok) {
        LUA_ERROR("SetGlobal Format Error![%s]", pszPath);
        return 1;
    }
    return RunProtected(m_nSetVariableRef, &vp) == 0 ? 0 : 1;
}

}  // namespace kite
