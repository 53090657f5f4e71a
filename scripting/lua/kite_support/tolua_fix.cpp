#include "scripting/lua/kite_support/tolua_fix.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kite/platform/CCCommon.h"
#include "scripting/lua/kite_support/tolua_fix_boxes.h"

namespace kite {

const char* const kCppRemovedObjectError = "Attempt to call a cpp-removed object(NULL).";

namespace {

const char* const kPtrMapping = "toluafix_refid_ptr_mapping";
const char* const kTypeMapping = "toluafix_refid_type_mapping";
const char* const kFunctionMapping = "toluafix_refid_function_mapping";
const char* const kTableMapping = "toluafix_refid_table_mapping";

void ForgetOwnedClasses();

// Last ids handed out; main thread only, never reset.
int s_function_ref_id = 0;
int s_table_ref_id = 0;

// Every push of a new engine object reads two mappings and every removal
// two more: each is kept in the registry under its name and, as the same
// table, under the address of the name's text, found by a pointer's hash
// rather than the interning of the name.
void PushMapping(lua_State* L, const char* name) {
    lua_pushlightuserdata(L, const_cast<char*>(name));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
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

// ---- registry entries keyed by address, so that finding one costs a raw
// read of a light userdata rather than the hashing of a name.
char kAcceptedByName;      // type name -> accepted set
char kAcceptedByAddress;   // address of a type name's text -> accepted set
char kMetatableByAddress;  // address of a type name's text -> class metatable
char kOwnedByAddress;      // the same, for metatables ready for quick owned boxes
// Boxes the quick lookup must not answer for, weak-keyed: true for a box with
// a peer table, false for a removed object's box.
char kSpecialBoxes;

// Pushes the registry table under `key`, made on first use (weak-keyed when
// `weak`). Makes a registry entry: never call it inside a walk of the registry.
void PushRegistryTable(lua_State* L, const char* key, bool weak = false) {
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    if (weak) {
        lua_newtable(L);
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Raw reads and writes of a metatable's fields: a plain read of a missing
// field would run the metatable's own "__index".
void RawGetField(lua_State* L, int idx, const char* key) {
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    lua_pushstring(L, key);
    lua_rawget(L, idx);
}

// Stores the value at the top under `key` in the table at `idx` (popped).
void RawSetField(lua_State* L, int idx, const char* key) {
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    lua_pushstring(L, key);
    lua_insert(L, -2);
    lua_rawset(L, idx);
}

bool IsBox(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TUSERDATA && lua_objlen(L, idx) >= sizeof(void*);
}

bool IsRemovedBox(lua_State* L, int idx) {
    return IsBox(L, idx) && !*static_cast<void**>(lua_touserdata(L, idx));
}

// Whether the class metatable at `idx` is named `type` in the registry.
bool MetatableNamed(lua_State* L, int idx, const char* type) {
    lua_pushvalue(L, idx);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const char* name = lua_tostring(L, -1);
    const bool same = name && std::strcmp(name, type) == 0;
    lua_pop(L, 1);
    return same;
}

// After tolua++ had the box at `idx` in hand: note in the special boxes
// whether it has a peer table now (tolua++ makes one for a script field and
// for an array's proxy; tolua.setpeer sets or clears one). A removed box
// stays marked removed.
void NotePeer(lua_State* L, int idx) {
    if (!IsBox(L, idx) || IsRemovedBox(L, idx)) return;
    lua_pushlightuserdata(L, &kSpecialBoxes);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfenv(L, idx);
    const bool peer = !lua_rawequal(L, -1, TOLUA_NOPEER);
    lua_pop(L, 1);
    lua_pushvalue(L, idx);
    if (peer) lua_pushboolean(L, 1);
    else lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Calls the event kept as upvalue 1 with every argument, leaving the
// arguments where they are; answers the number of results, which follow them.
int CallOriginal(lua_State* L) {
    const int args = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= args; ++i) lua_pushvalue(L, i);
    lua_call(L, args, LUA_MULTRET);
    return lua_gettop(L) - args;
}

// The lookups the quick one leaves to tolua++ (upvalue 1: tolua++'s
// "__index"): class tables, peer tables, variables, arrays, keys that are
// not texts. Also the whole "__index" of a state where the quick lookup could
// not be made.
int ClassIndexFull(lua_State* L) {
    if (IsRemovedBox(L, 1)) return luaL_error(L, "%s", kCppRemovedObjectError);
    const int results = CallOriginal(L);
    NotePeer(L, 1);
    return results;
}

// The quick lookup of one class, made per class metatable by a factory
// given (full, special boxes, removed-object error text, then the class's
// chain of metatables, its own first). Level 2 puts the error at the script
// line that used the box, as the native events' level 1 does.
//
// The chain is held in upvalues, one per level, and the reads of the levels
// are written out: the JIT records the lookup straight into the trace of the
// script line that made it, with a raw read per level and nothing else (no
// getmetatable, which would also read each level's "__metatable", and no
// table of chains to look the class up in). Only the chain is fixed; the
// levels are the class tables themselves, so a member stored into any of
// them, also with rawset, is found at once.
//
// A class whose chain has variables (".get", which tolua++ reads at each
// level after the level's members), or is longer than the written-out
// levels, gets the walk instead.
const char kQuickIndexHead[] = R"LUA(
local full, special, removed, %s = ...
local rawget, getmetatable, type, error = rawget, getmetatable, type, error
)LUA";
const char kQuickIndexWalk[] = R"LUA(
local function walk(o, k, mt)
  -- A hostile script can link class tables in a ring; tolua++'s own walk
  -- would never end there.
  for _ = 1, 64 do
    local v = rawget(mt, k)
    if v ~= nil then return v end
    local get = rawget(mt, ".get")
    if get ~= nil and type(get) == "table" and rawget(get, k) ~= nil then return full(o, k) end
    mt = getmetatable(mt)
    if mt == nil then return nil end
  end
  return nil
end
)LUA";
const char kQuickIndexEntry[] = R"LUA(
return function(o, k)
  if type(o) ~= "userdata" then return full(o, k) end
  -- A raw read: the table's metatable only makes its keys weak, and a plain
  -- read of a missing key would look there for "__index" on every lookup.
  local mark = rawget(special, o)
  if mark ~= nil then
    if mark == false then error(removed, 2) end
    return full(o, k)
  end
  if type(k) ~= "string" then return full(o, k) end
)LUA";
// One level; %d is its place in the chain, from 1.
const char kQuickIndexLevel[] = R"LUA(
  local v%d = rawget(m%d, k)
  if v%d ~= nil then return v%d end
)LUA";
// Levels written out at most: deeper chains take the walk.
constexpr int kQuickIndexLevels = 8;

// The source of the factory for a chain of `levels` metatables, or of the
// walk for 0.
std::string QuickIndexSource(int levels) {
    std::string names = "m1";
    char text[256];
    for (int i = 2; i <= levels; ++i) {
        std::snprintf(text, sizeof text, ", m%d", i);
        names += text;
    }
    std::snprintf(text, sizeof text, kQuickIndexHead, names.c_str());
    std::string chunk = text;
    if (levels == 0) chunk += kQuickIndexWalk;
    chunk += kQuickIndexEntry;
    if (levels == 0) {
        chunk += "  return walk(o, k, m1)\nend\n";
        return chunk;
    }
    for (int i = 1; i <= levels; ++i) {
        std::snprintf(text, sizeof text, kQuickIndexLevel, i, i, i, i);
        chunk += text;
    }
    chunk += "  return nil\nend\n";
    return chunk;
}

// Pushes the chain of the class metatable at `mt` (an array, its own first)
// and answers its length, or 0 when the chain has variables or is deeper
// than the written-out levels (the walk's case).
int PushClassChain(lua_State* L, int mt) {
    lua_newtable(L);
    const int chain = lua_gettop(L);
    bool variables = false;
    int levels = 0;
    lua_pushvalue(L, mt);
    // A ring of class tables (a hostile script's) is cut short and left to
    // the walk.
    for (int level = 1; level <= 64; ++level) {
        RawGetField(L, -1, ".get");
        variables = variables || !lua_isnil(L, -1);
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_rawseti(L, chain, level);
        levels = level;
        if (!lua_getmetatable(L, -1)) break;
        lua_remove(L, -2);
        if (level == 64) variables = true;
    }
    lua_settop(L, chain);
    return variables || levels > kQuickIndexLevels ? 0 : levels;
}

// Pushes the quick lookup of a class: compiled from its own source, so
// that every class has a function prototype of its own. The JIT then treats
// the lookup as one known function and folds its upvalues that hold
// functions into constants; with one prototype shared by every class it
// could only check the prototype and load each upvalue at every lookup,
// which costs as much as two levels of the chain. Upvalues of the caller
// (ClassIndexFirst): the full lookup, the chain, its length. Pushes the full
// lookup when the quick one cannot be made.
void PushClassQuickIndex(lua_State* L) {
    const int levels = static_cast<int>(lua_tointeger(L, lua_upvalueindex(3)));
    const std::string chunk = QuickIndexSource(levels);
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=class index") != 0) {
        CCLog(kLogError, "toluafix: quick member lookup not made: %s", lua_tostring(L, -1));
        lua_pop(L, 1);
        lua_pushvalue(L, lua_upvalueindex(1));
        return;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    PushRegistryTable(L, &kSpecialBoxes, true);
    lua_pushstring(L, kCppRemovedObjectError);
    const int count = levels == 0 ? 1 : levels;
    for (int i = 1; i <= count; ++i) lua_rawgeti(L, lua_upvalueindex(2), i);
    if (lua_pcall(L, 3 + count, 1, 0) != 0) {
        CCLog(kLogError, "toluafix: quick member lookup not made: %s", lua_tostring(L, -1));
        lua_pop(L, 1);
        lua_pushvalue(L, lua_upvalueindex(1));
    }
}

// The "__index" of a class until its first lookup, which puts the class's
// quick lookup in its place and answers through it. Made lazily because
// compiling a lookup per class costs tens of microseconds, and a state
// registers hundreds of classes of which a script uses a few.
int ClassIndexFirst(lua_State* L) {
    lua_settop(L, 2);
    PushClassQuickIndex(L);
    lua_rawgeti(L, lua_upvalueindex(2), 1);
    lua_pushvalue(L, -2);
    RawSetField(L, -2, "__index");
    lua_pop(L, 1);
    // Raised here rather than by the lookup, whose error would name this
    // function's place instead of the script line that used the box.
    if (IsRemovedBox(L, 1)) return luaL_error(L, "%s", kCppRemovedObjectError);
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

// Pushes the "__index" of the class metatable at `mt`, for tolua++'s event
// at the top (popped). `full` holds one full lookup per tolua++ event.
void PushQuickIndex(lua_State* L, int mt, int full) {
    lua_pushvalue(L, -1);
    lua_rawget(L, full);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, ClassIndexFull, 1);
        lua_pushvalue(L, -2);
        lua_pushvalue(L, -2);
        lua_rawset(L, full);
    }
    lua_remove(L, -2);
    const int levels = PushClassChain(L, mt);
    lua_pushinteger(L, levels);
    lua_pushcclosure(L, ClassIndexFirst, 3);
}

// "__newindex" (upvalue 1: tolua++'s).
int ClassNewIndex(lua_State* L) {
    if (IsRemovedBox(L, 1)) return luaL_error(L, "%s", kCppRemovedObjectError);
    if (lua_istable(L, 1)) {
        lua_pushvalue(L, 1);
        lua_rawget(L, LUA_REGISTRYINDEX);
        const bool classTable = lua_type(L, -1) == LUA_TSTRING;
        lua_pop(L, 1);
        if (classTable) {
            // `CCNode.foo = f` and `function CCNode:foo() end`: a member of
            // the class's own, as rawset would store it.
            ForgetOwnedClasses();
            lua_settop(L, 3);
            lua_rawset(L, 1);
            return 0;
        }
    }
    CallOriginal(L);
    NotePeer(L, 1);
    return 0;
}

// Whether tolua++ lists the value of the box at 1 as one Lua collects: only
// those are its collector's business.
bool ListedForCollection(lua_State* L) {
    if (!IsBox(L, 1)) return true;  // not a box of ours to judge: tolua++ decides
    void* value = *static_cast<void**>(lua_touserdata(L, 1));
    if (!value) return false;
    lua_pushliteral(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return true;
    }
    lua_pushlightuserdata(L, value);
    lua_rawget(L, -2);
    const bool listed = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return listed;
}

// "__gc" (upvalue 1: tolua++'s). A quick owned box goes to the collector it
// carries; a box whose value tolua++ lists for collection to tolua++. Every
// other box (an engine object's, a reference) owns nothing: a finalizer
// that returns at once, where calling tolua++'s would cost a call from
// native code into Lua and back for each box the collector finds dead.
int ClassGc(lua_State* L) {
    auto* box = static_cast<toluafix_OwnedBox*>(lua_touserdata(L, 1));
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) != sizeof(toluafix_OwnedBox) ||
        box->mark != &toluafix_owned_mark) {
        if (ListedForCollection(L)) CallOriginal(L);
        return 0;
    }
    if (!box->value || !box->collector) return 0;
    // The generated collectors are plain native functions that read only
    // argument 1, the box, which it already is here: called directly, a
    // finalizer costs one call into native code rather than two, and no
    // lookup of the collector in the class.
    box->collector(L);
    box->value = nullptr;
    return 0;
}

// tolua.takeownership (upvalue 1: tolua++'s). A quick owned box is Lua's
// already: listing its value with tolua++ as well would have tolua++'s table
// name an address that the box's own collector frees, and a later value at
// that address would never be collected.
int TakeOwnership(lua_State* L) {
    auto* box = static_cast<toluafix_OwnedBox*>(lua_touserdata(L, 1));
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_objlen(L, 1) == sizeof(toluafix_OwnedBox) &&
        box->mark == &toluafix_owned_mark) {
        lua_pushboolean(L, box->value != nullptr);
        return 1;
    }
    return CallOriginal(L);
}

// tolua.setpeer (upvalue 1: tolua++'s).
int SetPeer(lua_State* L) {
    const int results = CallOriginal(L);
    NotePeer(L, 1);
    return results;
}

// Replaces metatable[event] (metatable at the stack top) when it is still
// tolua++'s native event; the new value is made by `make` from the old one
// at the top. Answers 1 when replaced.
int ReplaceEvent(lua_State* L, const char* event, lua_CFunction mine, void (*make)(lua_State*)) {
    RawGetField(L, -1, event);
    if (!lua_iscfunction(L, -1) || lua_tocfunction(L, -1) == mine) {
        lua_pop(L, 1);
        return 0;
    }
    make(L);
    RawSetField(L, -2, event);
    return 1;
}

void MakeNewIndex(lua_State* L) { lua_pushcclosure(L, ClassNewIndex, 1); }

void MakeGc(lua_State* L) { lua_pushcclosure(L, ClassGc, 1); }

// Adds the metatable at `mt` to the accepted set of the name at `name`.
void Accept(lua_State* L, int sets, int name, int mt) {
    lua_pushvalue(L, name);
    lua_rawget(L, sets);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, sets);
    }
    lua_pushvalue(L, mt);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Exactly what tolua_isusertype accepts for a box: a metatable whose
// registry name is the type, or whose ancestry table lists it.
void FillAcceptedSets(lua_State* L) {
    const int top = lua_gettop(L);
    PushRegistryTable(L, &kAcceptedByName);
    const int sets = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_super");
    const int super = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        const int name = lua_gettop(L) - 1, mt = lua_gettop(L);
        if (lua_type(L, name) == LUA_TSTRING && lua_istable(L, mt)) {
            lua_pushvalue(L, mt);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const bool isClass = lua_type(L, -1) == LUA_TSTRING && lua_rawequal(L, -1, name);
            lua_pop(L, 1);
            if (isClass) {
                Accept(L, sets, name, mt);
                if (lua_istable(L, super)) {
                    lua_pushvalue(L, mt);
                    lua_rawget(L, super);
                    if (lua_istable(L, -1)) {
                        const int ancestors = lua_gettop(L);
                        lua_pushnil(L);
                        while (lua_next(L, ancestors)) {
                            if (lua_type(L, -2) == LUA_TSTRING && lua_toboolean(L, -1))
                                Accept(L, sets, lua_gettop(L) - 1, mt);
                            lua_pop(L, 1);
                        }
                    }
                    lua_pop(L, 1);
                }
            }
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

// Pushes the value under the address `type` in the address cache `cache`, or
// nil.
void PushCached(lua_State* L, const char* cache, const char* type) {
    lua_pushlightuserdata(L, const_cast<char*>(cache));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) return;
    lua_pushlightuserdata(L, const_cast<char*>(type));
    lua_rawget(L, -2);
    // Over the cache, without moving the stack as lua_remove would.
    lua_replace(L, -2);
}

void StoreCached(lua_State* L, const char* cache, const char* type) {
    PushRegistryTable(L, cache);
    lua_pushlightuserdata(L, const_cast<char*>(type));
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// ---- the classes of quick owned boxes, known without a registry read
// Scripts make value copies by the million (every ccp), and finding the
// class's metatable and collector by reads of the registry and the class
// (a light userdata's lookup, then a name's hashing) cost more than making
// the box. Each (state, class) found once is kept here: the metatable as a
// registry reference, read back by index, and the collector. Main thread
// only, as the counts of owned boxes are.
//
// A state is told apart by its allocator, which no two live states share
// (luaL_newstate gives each its own). A closing state drops its entries,
// through a sentinel whose collector runs at lua_close, so that a later
// state at the same addresses never sees them. A write to a class table
// (a script replacing a collector) has every class's collector read again
// at its next push; a script's raw write of one is not seen, and boxes keep
// the collector the class had before, which frees them as well.
struct OwnedClass {
    lua_Alloc alloc;
    void* allocData;
    const char* type;
    int ref;            // of the class metatable, in the state's registry
    const void* table;  // the metatable's address: a reference a script
                        // freed (luaL_unref on the registry) fails the check
    lua_CFunction collector;
    bool current;  // false once a class table was written
};
std::vector<OwnedClass> s_ownedClasses;
size_t s_lastOwned = 0;  // copies come in runs of one class
char kOwnedSentinel;

void ForgetOwnedClasses() {
    for (OwnedClass& known : s_ownedClasses) known.current = false;
}

// The sentinel's collector: drops the closing state's entries (the other
// states' references stay good).
int ForgetOwnedClassesAtClose(lua_State* L) {
    void* allocData = nullptr;
    const lua_Alloc alloc = lua_getallocf(L, &allocData);
    size_t kept = 0;
    for (const OwnedClass& known : s_ownedClasses) {
        if (known.alloc != alloc || known.allocData != allocData) s_ownedClasses[kept++] = known;
    }
    s_ownedClasses.resize(kept);
    s_lastOwned = 0;
    return 0;
}

// The entry of `type` in this state, or null.
OwnedClass* FindOwnedClass(lua_State* L, const char* type) {
    void* allocData = nullptr;
    const lua_Alloc alloc = lua_getallocf(L, &allocData);
    auto matches = [&](const OwnedClass& c) {
        return c.type == type && c.allocData == allocData && c.alloc == alloc;
    };
    if (s_lastOwned < s_ownedClasses.size() && matches(s_ownedClasses[s_lastOwned]))
        return &s_ownedClasses[s_lastOwned];
    for (size_t at = 0; at < s_ownedClasses.size(); ++at) {
        if (matches(s_ownedClasses[at])) {
            s_lastOwned = at;
            return &s_ownedClasses[at];
        }
    }
    return nullptr;
}

// Pushes the metatable kept for `type` in this state, with its collector;
// false, nothing pushed, when none is kept (or its collector must be read
// again), or when a script freed its reference, whose entry then goes.
bool PushKeptOwnedClass(lua_State* L, const char* type, lua_CFunction* collector) {
    OwnedClass* known = FindOwnedClass(L, type);
    if (!known || !known->current) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, known->ref);  // allocates nothing: `known` stays good
    if (lua_topointer(L, -1) == known->table) {
        *collector = known->collector;
        return true;
    }
    lua_pop(L, 1);
    s_ownedClasses.erase(s_ownedClasses.begin() + (known - s_ownedClasses.data()));
    s_lastOwned = 0;
    return false;
}

// Keeps the metatable at the top (left there) for PushKeptOwnedClass.
void RememberOwnedClass(lua_State* L, const char* type, lua_CFunction collector) {
    if (OwnedClass* known = FindOwnedClass(L, type)) {
        // The same reference again: a class's metatable never changes.
        if (lua_topointer(L, -1) == known->table) {
            known->collector = collector;
            known->current = true;
        }
        return;
    }
    lua_pushlightuserdata(L, &kOwnedSentinel);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool watched = lua_isuserdata(L, -1);
    lua_pop(L, 1);
    if (!watched) {
        lua_pushlightuserdata(L, &kOwnedSentinel);
        lua_newuserdata(L, 1);
        lua_newtable(L);
        lua_pushcfunction(L, ForgetOwnedClassesAtClose);
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    OwnedClass known;
    known.allocData = nullptr;
    known.alloc = lua_getallocf(L, &known.allocData);
    known.type = type;
    known.table = lua_topointer(L, -1);
    lua_pushvalue(L, -1);
    known.ref = luaL_ref(L, LUA_REGISTRYINDEX);
    known.collector = collector;
    known.current = true;
    s_ownedClasses.push_back(known);
    s_lastOwned = s_ownedClasses.size() - 1;
}

}  // namespace

void toluafix_open(lua_State* L) {
    for (const char* name : {kPtrMapping, kTypeMapping, kFunctionMapping, kTableMapping}) {
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(name));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_setfield(L, LUA_REGISTRYINDEX, name);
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
    lua_pushlightuserdata(L, ptr);
    lua_rawseti(L, -2, refid);
    lua_pop(L, 1);

    PushMapping(L, kTypeMapping);
    lua_pushstring(L, type);
    lua_rawseti(L, -2, refid);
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
    // The quick member lookup raises the removed-object error for it.
    lua_pushlightuserdata(L, &kSpecialBoxes);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_pushboolean(L, 0);
        lua_rawset(L, -3);
    }
    lua_pop(L, 2);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, top);
    return 0;
}

void toluafix_mark_removed_box(lua_State* L, int idx) {
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    if (!IsRemovedBox(L, idx)) return;
    lua_pushlightuserdata(L, &kSpecialBoxes);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, idx);
        lua_pushboolean(L, 0);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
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

int toluafix_count_entries(lua_State* L, const char* registryKey) {
    lua_getfield(L, LUA_REGISTRYINDEX, registryKey);
    int n = 0;
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            ++n;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return n;
}

int toluafix_live_refs(lua_State* L) {
    return toluafix_count_entries(L, kFunctionMapping) + toluafix_count_entries(L, kTableMapping);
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

const char toluafix_owned_mark = 0;

// Puts `wrapper` in place of tolua++'s function `name` in the "tolua" table
// at the top, with the original as its upvalue; once only, so a second
// registration does not wrap the wrapper.
static void WrapToluaFunction(lua_State* L, const char* name, lua_CFunction wrapper) {
    lua_getfield(L, -1, name);
    if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != wrapper) {
        lua_pushcclosure(L, wrapper, 1);
        lua_setfield(L, -2, name);
    } else {
        lua_pop(L, 1);
    }
}

int toluafix_guard_class_events(lua_State* L) {
    const int top = lua_gettop(L);
    // Every registry entry the walk below could need is made before it: a
    // walk must not add keys to the table it walks.
    PushRegistryTable(L, &kSpecialBoxes, true);
    PushRegistryTable(L, &kAcceptedByName);
    lua_settop(L, top);
    lua_newtable(L);
    const int full = lua_gettop(L);
    int replaced = 0;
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
                RawGetField(L, -1, "__index");
                const lua_CFunction index = lua_tocfunction(L, -1);
                if (index && index != ClassIndexFirst && index != ClassIndexFull) {
                    // The chain is read now: tolua++ links a class to its
                    // base and makes ".get" only while it registers the
                    // class, before its events are replaced here.
                    PushQuickIndex(L, lua_gettop(L) - 1, full);
                    RawSetField(L, -2, "__index");
                    ++replaced;
                } else {
                    lua_pop(L, 1);
                }
                replaced += ReplaceEvent(L, "__newindex", ClassNewIndex, MakeNewIndex);
                ReplaceEvent(L, "__gc", ClassGc, MakeGc);
            }
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    FillAcceptedSets(L);
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        WrapToluaFunction(L, "setpeer", SetPeer);
        WrapToluaFunction(L, "takeownership", TakeOwnership);
    }
    lua_settop(L, top);
    return replaced;
}

void toluafix_push_accepted_set(lua_State* L, const char* type) {
    PushCached(L, &kAcceptedByAddress, type);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    PushRegistryTable(L, &kAcceptedByName);
    lua_pushstring(L, type ? type : "");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, type ? type : "");
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    if (type) StoreCached(L, &kAcceptedByAddress, type);
}

bool toluafix_push_class_metatable(lua_State* L, const char* type) {
    if (!type) return false;
    PushCached(L, &kMetatableByAddress, type);
    // The text at an address can change when it is not a literal (a name
    // kept in an object); the name check catches that.
    if (lua_istable(L, -1) && MetatableNamed(L, lua_gettop(L), type)) return true;
    lua_pop(L, 1);
    luaL_getmetatable(L, type);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    StoreCached(L, &kMetatableByAddress, type);
    return true;
}

namespace {

// Pushes the metatable of `type` when its boxes may be quick owned values
// (the class events are in place and the class has a native collector),
// with that collector, and keeps both for toluafix_push_owned_box; false,
// nothing pushed, otherwise.
bool PushOwnedMetatableAndCollector(lua_State* L, const char* type, lua_CFunction* collector) {
    // Owned values are pushed under generated names only, literals whose
    // text never changes, so the name is not checked again; and only a class
    // whose collector is a native function takes the quick path, because
    // "__gc" calls it directly.
    PushCached(L, &kOwnedByAddress, type);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        if (!toluafix_push_class_metatable(L, type)) return false;
        RawGetField(L, -1, "__gc");
        const bool collects = lua_tocfunction(L, -1) == ClassGc;
        lua_pop(L, 1);
        if (!collects) {
            lua_pop(L, 1);
            return false;
        }
        StoreCached(L, &kOwnedByAddress, type);
    }
    // Read at every push rather than kept: a script may replace a class's
    // collector, and the box must carry the one in place when it was made.
    RawGetField(L, -1, ".collector");
    *collector = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (!*collector) {
        lua_pop(L, 1);
        return false;
    }
    RememberOwnedClass(L, type, *collector);
    return true;
}

}  // namespace

bool toluafix_push_owned_box(lua_State* L, void* value, const char* type) {
    if (!value || !type) return false;
    // The box first: the class's metatable is then set on it in place.
    auto* box = static_cast<toluafix_OwnedBox*>(lua_newuserdata(L, sizeof(toluafix_OwnedBox)));
    box->value = value;
    box->mark = &toluafix_owned_mark;
    box->collector = nullptr;
    lua_CFunction collector = nullptr;
    if (!PushKeptOwnedClass(L, type, &collector) && !PushOwnedMetatableAndCollector(L, type, &collector)) {
        lua_pop(L, 1);
        return false;
    }
    box->collector = collector;
    lua_setmetatable(L, -2);
    // No peer table yet, as tolua++ marks it.
    lua_pushvalue(L, TOLUA_NOPEER);
    lua_setfenv(L, -2);
    return true;
}

}  // namespace kite
