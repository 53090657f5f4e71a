#include "scripting/lua/kite_support/tolua_fix.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "kite/platform/CCCommon.h"

namespace kite {

const char* const kCppRemovedObjectError = "Attempt to call a cpp-removed object(NULL).";

namespace {

const char* const kPtrMapping = "toluafix_refid_ptr_mapping";
const char* const kTypeMapping = "toluafix_refid_type_mapping";
const char* const kFunctionMapping = "toluafix_refid_function_mapping";
const char* const kTableMapping = "toluafix_refid_table_mapping";

// Last ids handed out; main thread only, never reset.
int s_function_ref_id = 0;
int s_table_ref_id = 0;

void PushMapping(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

int AbsIndex(lua_State* L, int index) {
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// Stores the value at `lo` under a new id of `counter` in the mapping.
int RefValue(lua_State* L, const char* mapping, int lo, int* counter) {
    lo = AbsIndex(L, lo);
    PushMapping(L, mapping);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        CCLog(kLogError, "toluafix: %s missing, value not referenced", mapping);
        return 0;
    }
    const int id = ++*counter;
    lua_pushinteger(L, id);
    lua_pushvalue(L, lo);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return id;
}

void GetByRefid(lua_State* L, const char* mapping, int refid) {
    PushMapping(L, mapping);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void RemoveByRefid(lua_State* L, const char* mapping, int refid) {
    PushMapping(L, mapping);
    if (lua_istable(L, -1)) {
        lua_pushinteger(L, refid);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

bool IsRegisteredType(lua_State* L, const char* type) {
    if (!type) return false;
    luaL_getmetatable(L, type);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    return registered;
}

// The event a class metatable had before the guard, as upvalue 1.
int RemovedObjectGuard(lua_State* L) {
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_objlen(L, 1) >= sizeof(void*)) {
        void* object = *static_cast<void**>(lua_touserdata(L, 1));
        if (!object) return luaL_error(L, "%s", kCppRemovedObjectError);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Wraps metatable[event] (metatable at the stack top) when it is a native
// event not wrapped yet.
int GuardEvent(lua_State* L, const char* event) {
    lua_pushstring(L, event);
    lua_rawget(L, -2);
    const bool wrap = lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != RemovedObjectGuard;
    if (!wrap) {
        lua_pop(L, 1);
        return 0;
    }
    lua_pushcclosure(L, RemovedObjectGuard, 1);
    lua_pushstring(L, event);
    lua_insert(L, -2);
    lua_rawset(L, -3);
    return 1;
}

}  // namespace

void toluafix_open(lua_State* L) {
    for (const char* name : {kPtrMapping, kTypeMapping, kFunctionMapping, kTableMapping}) {
        lua_pushstring(L, name);
        lua_newtable(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

int toluafix_register_ccobject(lua_State* L, int refid, int* p_refid, void* ptr,
                               const char* type) {
    if (!ptr || !p_refid) return -1;
    if (*p_refid) return 0;
    // 0 means "not registered", so it cannot name an object.
    if (refid == 0 || !type) return -1;
    *p_refid = refid;

    PushMapping(L, kPtrMapping);
    lua_pushinteger(L, refid);
    lua_pushlightuserdata(L, ptr);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    PushMapping(L, kTypeMapping);
    lua_pushinteger(L, refid);
    lua_pushstring(L, type);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 0;
}

bool toluafix_pushusertype_checked(lua_State* L, void* ptr, const char* type) {
    if (!ptr) {
        lua_pushnil(L);
        return false;
    }
    // tolua++ pushes nothing for an unknown type, which would shift every
    // later argument of a call.
    if (!IsRegisteredType(L, type)) {
        CCLog(kLogWarning, "toluafix: type '%s' is not registered, nil pushed",
              type ? type : "(null)");
        lua_pushnil(L);
        return false;
    }
    tolua_pushusertype(L, ptr, type);
    return true;
}

int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* p_refid, void* ptr,
                                   const char* type) {
    if (!ptr) {
        lua_pushnil(L);
        return 0;
    }
    if (!IsRegisteredType(L, type)) {
        toluafix_pushusertype_checked(L, ptr, type);
        return -1;
    }
    toluafix_register_ccobject(L, refid, p_refid, ptr, type);
    tolua_pushusertype(L, ptr, type);
    return 0;
}

int toluafix_remove_ccobject_by_refid(lua_State* L, int refid) {
    if (refid == 0) return -1;
    const int top = lua_gettop(L);

    PushMapping(L, kPtrMapping);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return -2;
    }
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    PushMapping(L, kTypeMapping);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    if (!lua_isstring(L, -1)) {
        std::printf("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %" PRIxPTR "\n",
                    refid, reinterpret_cast<uintptr_t>(ptr));
        lua_settop(L, top);
        return -1;
    }
    const char* type = lua_tostring(L, -1);  // stays on the stack while used
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -4);

    // The boxed userdata lives in the class's own "tolua_ubox" when it has
    // one, otherwise in the registry's.
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    void** box = lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) >= sizeof(void*)
                     ? static_cast<void**>(lua_touserdata(L, -1))
                     : nullptr;
    if (!box || !*box) {
        std::printf(
            "[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %" PRIxPTR
            ", type: %s\n",
            refid, reinterpret_cast<uintptr_t>(ptr), type);
        lua_settop(L, top);
        return -1;
    }
    *box = nullptr;
    lua_pop(L, 1);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, top);
    return 0;
}

int toluafix_ref_function(lua_State* L, int lo, int def) {
    (void)def;
    if (!lua_isfunction(L, lo)) return 0;
    return RefValue(L, kFunctionMapping, lo, &s_function_ref_id);
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
    GetByRefid(L, kFunctionMapping, refid);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    RemoveByRefid(L, kFunctionMapping, refid);
}

int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    (void)type;
    (void)def;
    const int needed = lo < 0 ? -lo : lo;
    if (lua_gettop(L) >= needed && lua_isfunction(L, lo)) return 1;
    if (err) {
        err->index = lo;
        err->array = 0;
        err->type = "[not function]";
    }
    return 0;
}

int toluafix_ref_table(lua_State* L, int lo, int def) {
    (void)def;
    if (!lua_istable(L, lo)) return 0;
    return RefValue(L, kTableMapping, lo, &s_table_ref_id);
}

void toluafix_get_table_by_refid(lua_State* L, int refid) { GetByRefid(L, kTableMapping, refid); }

void toluafix_remove_table_by_refid(lua_State* L, int refid) {
    RemoveByRefid(L, kTableMapping, refid);
}

int toluafix_istable(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    (void)type;
    return tolua_istable(L, lo, def, err);
}

int toluafix_totable(lua_State* L, int lo, int def) {
    (void)L;
    (void)def;
    return lo;
}

void toluafix_stack_dump(lua_State* L, const char* label) {
    const int size = lua_gettop(L);
    std::printf("Total [%d] in lua stack: %s\n", size, label ? label : "");
    for (int i = -1; i >= -size; --i) {
        switch (lua_type(L, i)) {
        case LUA_TBOOLEAN:
            std::printf("  [%02d] boolean %s\n", i, lua_toboolean(L, i) ? "true" : "false");
            break;
        case LUA_TNUMBER:
            std::printf("  [%02d] number %g\n", i, lua_tonumber(L, i));
            break;
        case LUA_TSTRING:
            std::printf("  [%02d] string %s\n", i, lua_tostring(L, i));
            break;
        default:
            std::printf("  [%02d] %s\n", i, lua_typename(L, lua_type(L, i)));
            break;
        }
    }
    std::printf("\n");
}

int toluafix_guard_class_events(lua_State* L) {
    const int top = lua_gettop(L);
    int wrapped = 0;
    // tolua++ keeps registry[name] = metatable and registry[metatable] = name
    // for every class; that pair is what tells a class metatable apart.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const bool isClass = lua_type(L, -1) == LUA_TSTRING && lua_rawequal(L, -1, -3);
            lua_pop(L, 1);
            if (isClass) {
                wrapped += GuardEvent(L, "__index");
                wrapped += GuardEvent(L, "__newindex");
            }
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return wrapped;
}

}  // namespace kite
