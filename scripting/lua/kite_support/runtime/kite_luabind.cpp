#include "scripting/lua/kite_support/runtime/kite_luabind.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "kite/cocoa/CCObject.h"
#include "kite/platform/CCCommon.h"
#include "scripting/lua/kite_support/runtime/kite_luabind_boxes.h"
#include "scripting/lua/kite_support/tolua_fix_boxes.h"
#include "scripting/lua/kite_support/tolua_fix.h"

namespace kite {
namespace luabind {

namespace {

// Registry key of the table that maps a reference box to its holder; weak
// keys, so the entry goes with the reference and then the holder is free.
const char kHolders[] = "kite_luabind_holders";

std::map<std::string, int>& OwnedCounts() {
    static std::map<std::string, int> counts;
    return counts;
}

// The count of a name, by the address of the name's text: looking the name
// up by its text would cost more than the copy. Entries are never removed,
// so the pointers into the map stay good. Reached only when the name is not
// the one counted last (NoteOwned answers that one inline), and then kept as
// the one counted last.
int& OwnedCountAt(const char* type) {
    static std::unordered_map<const char*, int*> byAddress;
    auto it = byAddress.find(type);
    int* count = nullptr;
    if (it != byAddress.end()) {
        count = it->second;
    } else {
        count = &OwnedCounts()[type ? type : ""];
        byAddress.emplace(type, count);
    }
    g_lastOwnedType = type;
    g_lastOwnedCount = count;
    return *count;
}

// The metatable of the keepers PushHeldRef makes: a keeper holds one
// reference on an engine object and gives it back when collected.
const char kKeeper[] = "kite_luabind_keeper";

int ReleaseKept(lua_State* L) {
    CCObject** kept = static_cast<CCObject**>(lua_touserdata(L, 1));
    if (kept && *kept) {
        CCObject* object = *kept;
        *kept = nullptr;
        object->release();
    }
    return 0;
}

// The weak-keyed table of reference boxes and what each keeps reachable,
// made on first use; left on the stack.
void PushHolders(lua_State* L) { PushWeakKeyedTable(L, kHolders); }

// Registry key of the weak-keyed table of storage references: box -> the
// address of the object whose storage it points into.
const char kStorageRefs[] = "kite_luabind_storage_refs";

// Clears the box at `idx`: its pointer becomes null and its entry in the
// box table of its type goes, so a later push of the same address makes a
// fresh box instead of finding this one.
void ClearBox(lua_State* L, int idx) {
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    void** box = static_cast<void**>(lua_touserdata(L, idx));
    if (!box || !*box) return;
    void* ptr = *box;
    *box = nullptr;
    const int top = lua_gettop(L);
    lua_pushnil(L);
    if (lua_getmetatable(L, idx)) {
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, -2);
    }
    if (!lua_istable(L, -1)) {
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, -2);
        const bool mine = lua_rawequal(L, -1, idx) != 0;
        lua_pop(L, 1);
        if (mine) {
            lua_pushlightuserdata(L, ptr);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_settop(L, top);
}

bool IsClearedBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return false;
    void** box = static_cast<void**>(lua_touserdata(L, idx));
    return box && !*box;
}

int StubCall(lua_State* L) {
    return luaL_error(L, "%s", lua_tostring(L, lua_upvalueindex(1)));
}

int IsNull(lua_State* L) {
    bool null = lua_isnoneornil(L, 1);
    if (!null && lua_type(L, 1) == LUA_TUSERDATA) {
        void** box = static_cast<void**>(lua_touserdata(L, 1));
        null = !box || !*box;
    }
    lua_pushboolean(L, null ? 1 : 0);
    return 1;
}

}  // namespace

void OpenRuntime(lua_State* L) {
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "isnull");
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!present) {
            lua_pushcfunction(L, IsNull);
            lua_setfield(L, -2, "isnull");
        }
    }
    lua_pop(L, 1);
}

int32_t ToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

uint32_t ToUInt(double v) {
    if (std::isnan(v) || v <= 0) return 0;
    if (v >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

uint8_t ToU8(double v) { return static_cast<uint8_t>(static_cast<uint32_t>(ToInt(v)) & 0xffu); }
uint16_t ToU16(double v) { return static_cast<uint16_t>(static_cast<uint32_t>(ToInt(v)) & 0xffffu); }
// The low 16 bits read as two's complement, by arithmetic: casting a value
// out of int16_t's range is not something to lean on.
int16_t ToI16(double v) {
    const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(ToInt(v)) & 0xffffu);
    return static_cast<int16_t>(low >= 0x8000 ? low - 0x10000 : low);
}

const char* CStrArg(lua_State* L, int idx, const char* def) {
    if (lua_gettop(L) < idx) return def;
    if (lua_isnil(L, idx)) return nullptr;
    return lua_tostring(L, idx);
}

const char* StdStrArg(lua_State* L, int idx, const char* def) {
    if (lua_gettop(L) < idx) return def ? def : "";
    const char* text = lua_isnil(L, idx) ? nullptr : lua_tostring(L, idx);
    return text ? text : "";
}

void* VoidpArg(lua_State* L, int idx) {
    if (lua_islightuserdata(L, idx)) return lua_touserdata(L, idx);
    if (lua_isuserdata(L, idx)) {
        void** box = static_cast<void**>(lua_touserdata(L, idx));
        return box ? *box : nullptr;
    }
    return nullptr;
}

void SelfError(lua_State* L, const char* member) {
    char text[160];
    std::snprintf(text, sizeof text, "invalid 'self' in function '%s'", member);
    tolua_error(L, text, nullptr);
    std::abort();  // tolua_error does not return
}

void ArgError(lua_State* L, const char* member, tolua_Error* err) {
    char text[160];
    std::snprintf(text, sizeof text, "#ferror in function '%s'.", member);
    tolua_error(L, text, err);
    std::abort();
}

void PushObject(lua_State* L, CCObject* obj, const char* type, const char* declared) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    const char* name = type;
    if (!type || !*type || !toluafix_push_class_metatable(L, type)) {
        name = declared;
        if (!declared || !*declared || !toluafix_push_class_metatable(L, declared)) {
            // Neither name is registered: nil, with the line naming the type.
            toluafix_pushusertype_ccobject(L, static_cast<int>(obj->m_uObjectId), &obj->m_nScriptId,
                                           obj, name);
            return;
        }
    }
    // Recorded at its first push only; after that its box, if Lua still
    // holds one, comes back from the box table.
    if (!obj->m_nScriptId) {
        toluafix_register_ccobject(L, static_cast<int>(obj->m_uObjectId), &obj->m_nScriptId, obj,
                                   name);
    }
    PushBoxUnder(L, obj, name);
}

namespace {
// Pushes the box table tolua++ keeps for the class whose metatable is at
// `mt`, else its shared one (nil when neither exists).
void PushBoxTable(lua_State* L, int mt) {
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, mt);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
}
}  // namespace

void PushBoxUnder(lua_State* L, void* ptr, const char* type) {
    const int mt = lua_gettop(L);
    // A box made here must be the one its later pushes find.
    PushBoxTable(L, mt);
    if (lua_istable(L, -1)) {
        const int boxes = mt + 1;
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, boxes);
        if (lua_isnil(L, -1)) {
            // No box yet: made here as tolua++ makes one, without its
            // lookups of the class and the box table by name.
            lua_pop(L, 1);
            void** box = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
            *box = ptr;
            lua_pushvalue(L, mt);
            lua_setmetatable(L, -2);
            lua_pushvalue(L, TOLUA_NOPEER);
            lua_setfenv(L, -2);
            lua_pushlightuserdata(L, ptr);
            lua_pushvalue(L, -2);
            lua_rawset(L, boxes);
            lua_replace(L, mt);
            lua_settop(L, mt);
            return;
        }
    }
    // A box exists: tolua++ hands it back, moved down the class tree when
    // `type` is more derived than the box's.
    lua_settop(L, mt - 1);
    tolua_pushusertype(L, ptr, type);
}

void PushRef(lua_State* L, void* ptr, const char* type) {
    if (!ptr) {
        lua_pushnil(L);
        return;
    }
    tolua_pushusertype(L, ptr, type);
}

void PushFieldRef(lua_State* L, void* ptr, const char* type, int holderIdx) {
    holderIdx = holderIdx < 0 ? lua_gettop(L) + holderIdx + 1 : holderIdx;
    PushRef(L, ptr, type);
    if (lua_isnil(L, -1) || !lua_isuserdata(L, holderIdx)) return;
    PushHolders(L);
    lua_pushvalue(L, -2);
    lua_pushvalue(L, holderIdx);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void PushHeldRef(lua_State* L, void* ptr, const char* type, CCObject* holder) {
    PushRef(L, ptr, type);
    if (lua_isnil(L, -1) || !holder) return;
    // A box reused for the same pointer gets a new keeper; the old one,
    // unreachable now, gives its reference back when collected.
    PushHolders(L);
    lua_pushvalue(L, -2);
    CCObject** kept = static_cast<CCObject**>(lua_newuserdata(L, sizeof(CCObject*)));
    *kept = nullptr;
    if (luaL_newmetatable(L, kKeeper)) {
        lua_pushcfunction(L, ReleaseKept);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    holder->retain();
    *kept = holder;
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void PushWeakKeyedTable(lua_State* L, const char* key) {
    lua_getfield(L, LUA_REGISTRYINDEX, key);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, key);
}

void PushStorageRef(lua_State* L, void* ptr, const char* type, CCObject* holder) {
    PushHeldRef(L, ptr, type, holder);
    if (lua_isnil(L, -1) || !holder) return;
    PushWeakKeyedTable(L, kStorageRefs);
    lua_pushvalue(L, -2);
    lua_pushlightuserdata(L, holder);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void WithdrawStorageRefs(lua_State* L, const void* holder) {
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kStorageRefs);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    bool cleared = false;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_touserdata(L, -1) == holder) {
            ClearBox(L, -2);
            cleared = true;
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    if (!cleared) return;
    // Field references taken through a cleared box point into the same
    // storage: clear them too, down to any depth.
    lua_getfield(L, LUA_REGISTRYINDEX, kHolders);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    for (bool again = true; again;) {
        again = false;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (IsClearedBox(L, -1) && !IsClearedBox(L, -2) && lua_type(L, -2) == LUA_TUSERDATA) {
                ClearBox(L, -2);
                again = true;
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
}

void PushVoidp(lua_State* L, void* ptr) {
    if (ptr) lua_pushlightuserdata(L, ptr);
    else lua_pushnil(L);
}

void PushCStr(lua_State* L, const char* text) {
    if (text) lua_pushstring(L, text);
    else lua_pushnil(L);
}

void PushAddress(lua_State* L, const void* ptr) {
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(ptr)));
}

const char* g_lastOwnedType = nullptr;
int* g_lastOwnedCount = nullptr;

void NoteOwnedSlow(const char* type, int delta) { OwnedCountAt(type) += delta; }

int OwnedTotal() {
    int total = 0;
    for (const auto& entry : OwnedCounts()) total += entry.second;
    return total;
}

int OwnedCount(const char* type) {
    auto it = OwnedCounts().find(type ? type : "");
    return it == OwnedCounts().end() ? 0 : it->second;
}

void PushOwned(lua_State* L, void* value, const char* type) {
    // A value copy is nobody else's, so it needs neither the per-pointer box
    // table (no one pushes the same value again) nor tolua++'s table of
    // collected values: the box's mark tells the class's "__gc" to collect.
    if (!toluafix_push_owned_box(L, value, type)) {
        tolua_pushusertype(L, value, type);
        tolua_register_gc(L, lua_gettop(L));
    }
    NoteOwned(type, 1);
}

void PushConstOwned(lua_State* L, void* value, const char* type, const char* constType) {
    luaL_getmetatable(L, constType);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, ".collector");
        lua_rawget(L, -2);
        const bool present = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (!present) {
            luaL_getmetatable(L, type);
            if (lua_istable(L, -1)) {
                lua_pushliteral(L, ".collector");
                lua_rawget(L, -2);
                lua_remove(L, -2);
                if (lua_isfunction(L, -1)) {
                    lua_pushliteral(L, ".collector");
                    lua_insert(L, -2);
                    lua_rawset(L, -3);
                } else {
                    lua_pop(L, 1);
                }
            } else {
                lua_pop(L, 1);
            }
        }
    }
    lua_pop(L, 1);
    PushOwned(L, value, constType);
    NoteOwned(constType, -1);
    NoteOwned(type, 1);
}

void RegisterMember(lua_State* L, const char* name, lua_CFunction fn, const char* type) {
    lua_pushstring(L, name);
    if (!toluafix_push_class_metatable(L, type)) lua_pushnil(L);
    toluafix_push_accepted_set(L, type);
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, fn, 3);
    lua_rawset(L, -3);
}

bool IsDerivedClass(lua_State* L) {
    lua_pushvalue(L, -1);
    lua_rawget(L, lua_upvalueindex(2));
    const bool accepted = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (accepted) {
        lua_pushvalue(L, -1);
        lua_replace(L, lua_upvalueindex(3));
    }
    return accepted;
}

bool IsBoxOf(lua_State* L, int idx, const char* type) {
    if (!type) return false;
    if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
    // Every value argument of every generated call passes here: the set is
    // kept in the registry itself under the address of the type's text (of
    // static storage), one read where the shared cache takes three. The sets
    // are filled in place as classes register, so the table kept is never
    // stale. A value without a metatable (a number an overload chain tries
    // first as a point) answers before that read.
    if (!lua_getmetatable(L, idx)) return false;
    lua_pushlightuserdata(L, const_cast<char*>(type));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        toluafix_push_accepted_set(L, type);
        lua_pushlightuserdata(L, const_cast<char*>(type));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_insert(L, -2);
    lua_rawget(L, -2);
    const bool accepted = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return accepted;
}

void RegisterStub(lua_State* L, const char* name, const char* owner) {
    lua_pushstring(L, name);
    if (owner && *owner) lua_pushfstring(L, "'%s' of %s is not bound yet", name, owner);
    else lua_pushfstring(L, "'%s' is not bound yet", name);
    lua_pushcclosure(L, StubCall, 1);
    lua_rawset(L, -3);
}

void RegisterStubs(lua_State* L, const char* const* names, const char* owner) {
    for (; *names; ++names) RegisterStub(L, *names, owner);
}

int CallFallback(lua_State* L, const char* owner, const char* member) {
    const int top = lua_gettop(L);
    luaL_getmetatable(L, owner);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, member);
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    if (!lua_isfunction(L, -1)) {
        // A package without the owner's member: a table error, not a script's.
        CCLog(kLogError, "lua binding: no fallback %s.%s", owner, member);
        return luaL_error(L, "error in function '%s': no fallback %s.%s", member, owner, member);
    }
    lua_insert(L, 1);
    lua_call(L, top, LUA_MULTRET);
    return lua_gettop(L);
}

void RaiseCaught(lua_State* L, const char* member, const char* what) {
    CCLog(kLogError, "lua binding '%s': %s", member, what);
    luaL_error(L, "error in function '%s': %s", member, what);
    std::abort();
}

void* TakeBoxForDelete(lua_State* L, int idx, const char* type) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    void* ptr = *static_cast<void**>(lua_touserdata(L, idx));
    if (!ptr) return nullptr;
    // tolua++ lists the values it collects by address: a later value at the
    // same address must not be collected through this entry.
    lua_pushliteral(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    ClearBox(L, idx);
    NoteOwned(type, -1);
    return ptr;
}

#ifndef NDEBUG
void CheckPushed(lua_State* L, int top, int pushed, const char* member) {
    if (lua_gettop(L) != top + pushed) {
        CCLog(kLogError, "lua binding '%s' pushed %d values but returns %d", member,
              lua_gettop(L) - top, pushed);
        std::abort();
    }
}
#endif

namespace {

// Whether the box at 1 holds `self` as a value Lua owns: a quick owned box,
// or a box whose value tolua++ lists for collection.
bool OwnedByLua(lua_State* L, const CCObject* self) {
    if (lua_type(L, 1) != LUA_TUSERDATA) return false;
    auto* box = static_cast<toluafix_OwnedBox*>(lua_touserdata(L, 1));
    if (lua_objlen(L, 1) == sizeof(toluafix_OwnedBox) && box->mark == &toluafix_owned_mark)
        return box->value == self && box->collector != nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
    bool listed = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<CCObject*>(self));
        lua_rawget(L, -2);
        listed = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return listed;
}

// The class of an object for a log line: its dynamic class, without the
// namespace (a box may be of a base class: an array's element is a CCObject
// to the script).
std::string ClassName(const CCObject* obj) {
    const char* mangled = typeid(*obj).name();
    int status = 0;
    char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && text ? text : mangled;
    std::free(text);
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Takes one of the script's references on `self` for `call` (release or
// autorelease), or refuses with a log line and changes nothing.
bool TakeScriptReference(lua_State* L, CCObject* self, const char* call) {
    if (self->scriptReferenceCount() == 0) {
        CCLog(kLogError,
              "%s:%s: refused; the script holds none of its %u reference(s) (none taken with retain, new or "
              "copy); nothing changed",
              ClassName(self).c_str(), call, self->retainCount());
        return false;
    }
    // A reference the script took may still be one a pool entry or Lua's
    // collector gives back as well (a new value handed to the collector with
    // tolua.takeownership): those are never given up here.
    const unsigned int held = self->poolEntryCount() + (OwnedByLua(L, self) ? 1u : 0u);
    if (self->retainCount() <= held) {
        CCLog(kLogError,
              "%s:%s: refused; its last %u reference(s) belong to autorelease pool entries (%u)%s; "
              "nothing changed",
              ClassName(self).c_str(), call, self->retainCount(), self->poolEntryCount(),
              held > self->poolEntryCount() ? " and Lua's collector" : "");
        return false;
    }
    self->takeScriptReference();
    return true;
}

}  // namespace

void HandToScript(CCObject* obj) {
    if (obj) obj->addScriptReference();
}

void ScriptRetain(CCObject* self) {
    self->retain();
    self->addScriptReference();
}

void ScriptRelease(lua_State* L, CCObject* self) {
    if (!TakeScriptReference(L, self, "release")) return;
    // Nothing of self is read once it is released: the release may free it.
    const bool last = self->retainCount() == 1;
    const bool recorded = self->m_nScriptId != 0;
    self->release();
    if (last && !recorded) {
        ClearBox(L, 1);
        toluafix_mark_removed_box(L, 1);
    }
}

CCObject* ScriptAutorelease(lua_State* L, CCObject* self) {
    if (TakeScriptReference(L, self, "autorelease")) self->autorelease();
    return self;
}

void ClearBoxesOfType(lua_State* L, const char* type) {
    const int top = lua_gettop(L);
    luaL_getmetatable(L, type);
    const int mt = lua_gettop(L);
    if (!lua_istable(L, mt)) {
        lua_settop(L, top);
        return;
    }
    // Only boxes of this type are touched.
    PushBoxTable(L, mt);
    if (lua_istable(L, -1)) {
        const int ubox = lua_gettop(L);
        lua_newtable(L);
        const int mine = lua_gettop(L);
        int n = 0;
        lua_pushnil(L);
        while (lua_next(L, ubox)) {
            if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
                const bool same = lua_rawequal(L, -1, mt) != 0;
                lua_pop(L, 1);
                if (same) {
                    lua_pushvalue(L, -1);
                    lua_rawseti(L, mine, ++n);
                }
            }
            lua_pop(L, 1);
        }
        // Cleared after the walk: clearing takes entries out of the table.
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, mine, i);
            ClearBox(L, -1);
            toluafix_mark_removed_box(L, -1);
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
}

}  // namespace luabind
}  // namespace kite
