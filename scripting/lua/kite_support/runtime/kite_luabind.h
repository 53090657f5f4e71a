// The wrappers' shim: what every generated binding calls between the Lua
// stack and the engine.
//
// The wrappers check arguments with tolua++'s own checks and raise its
// argument error, after a quick test that answers the common cases without
// tolua++'s lookups by name; this header adds what tolua++ leaves to each
// binding:
// number conversions with saturation, texts, value copies owned by Lua with
// their collectors, engine-object pushes through the script host's object
// registry, references that keep their holder alive, stubs for members not
// bound yet, and the one place where a C++ exception is caught before it can
// reach Lua.
//
// Main thread only, like the Lua state itself. Nothing here keeps state
// between calls except the live counts of Lua-owned values, which tests read,
// and lookup caches in the state's registry (class metatables and the
// accepted-class sets by the address of a type name's text, which therefore
// must be a string of static storage, as every generated name is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

#include "lua.hpp"
#include "tolua++.h"

namespace kite {

class CCObject;

namespace luabind {

// ---- numbers: every integer form truncates toward zero and saturates; NaN
// has no integer value, so it gives 0 rather than an undefined cast.
int32_t ToInt(double v);
uint32_t ToUInt(double v);
// The signed rule, then the low bits: 300 gives 44, -1 gives 255.
uint8_t ToU8(double v);
uint16_t ToU16(double v);
// The signed rule, then the low 16 bits as a signed short: 40000 gives -25536.
int16_t ToI16(double v);

inline double NumberArg(lua_State* L, int idx, double def) { return tolua_tonumber(L, idx, def); }
// A number parameter without a default, once its check has passed: it is
// there, so the count of arguments need not be asked again.
inline double RequiredNumberArg(lua_State* L, int idx) { return lua_tonumber(L, idx); }
// tolua_isnumber, answered without a call into tolua++ for a number.
inline bool IsNumberArg(lua_State* L, int idx, int def, tolua_Error* err) {
    return lua_type(L, idx) == LUA_TNUMBER || tolua_isnumber(L, idx, def, err);
}
inline bool BoolArg(lua_State* L, int idx, int def) { return tolua_toboolean(L, idx, def) != 0; }
// nil (or an absent argument) gives null.
const char* CStrArg(lua_State* L, int idx, const char* def);
// nil gives "" (a std::string parameter never sees null).
const char* StdStrArg(lua_State* L, int idx, const char* def);
// A light userdata's address or a box's pointer; null otherwise.
void* VoidpArg(lua_State* L, int idx);

// ---- errors. Both raise a Lua error and do not return.
[[noreturn]] void SelfError(lua_State* L, const char* member);
[[noreturn]] void ArgError(lua_State* L, const char* member, tolua_Error* err);

// ---- pushes
// An engine object, recorded in the object-id tables at its first push.
// `type` names a registered type; when it is not registered (the engine
// records a few names no package declares) the `declared` type is used.
void PushObject(lua_State* L, CCObject* obj, const char* type, const char* declared);
// The box of `ptr` under the class metatable at the top, which it replaces:
// the one in tolua++'s box table, or a new one put there. `type` names that
// class (tolua++ moves an existing box down the class tree to it).
void PushBoxUnder(lua_State* L, void* ptr, const char* type);
// A box that owns nothing; nil for null.
void PushRef(lua_State* L, void* ptr, const char* type);
// A reference into a value or object held by the box at `holderIdx`: the
// reference keeps its holder reachable for as long as Lua holds the reference.
void PushFieldRef(lua_State* L, void* ptr, const char* type, int holderIdx);
// A reference into an engine object: the object is retained for as long as
// Lua holds the reference, so the reference never outlives what it points into.
void PushHeldRef(lua_State* L, void* ptr, const char* type, CCObject* holder);
// A reference into storage that `holder` may move or free (an atlas's quad
// array): it holds the holder as PushHeldRef does, and WithdrawStorageRefs
// clears it before the storage moves, so that it, and every field reference
// taken through it, raises the removed-object error instead of writing into
// freed memory.
void PushStorageRef(lua_State* L, void* ptr, const char* type, CCObject* holder);
// Clears the storage references of `holder` (see above) in the state.
void WithdrawStorageRefs(lua_State* L, const void* holder);

// Pushes the weak-keyed table the registry keeps under `key`, made on first
// use: the bindings' side tables of boxes, which must not keep a box alive.
void PushWeakKeyedTable(lua_State* L, const char* key);
// A light userdata, nil for null.
void PushVoidp(lua_State* L, void* ptr);
void PushCStr(lua_State* L, const char* text);
// The whole pointer as a number: exact in a double for every user-space
// address, so two live objects never share a number.
void PushAddress(lua_State* L, const void* ptr);

// Lua-owned values. Counts of those alive per collected class (tests use it to see
// that a collected copy really went back).
//
// Every copy is counted when pushed and when collected, and copies come in
// runs of one class: the count of the class counted last is kept at hand,
// found by the address of its name (every caller passes a name of static
// storage), inline. Main thread only.
extern const char* g_lastOwnedType;
extern int* g_lastOwnedCount;
void NoteOwnedSlow(const char* type, int delta);
inline void NoteOwned(const char* type, int delta) {
    if (type == g_lastOwnedType && g_lastOwnedCount) *g_lastOwnedCount += delta;
    else NoteOwnedSlow(type, delta);
}
int OwnedCount(const char* type);
// Of every class together.
int OwnedTotal();

// Pushes `value` (already made with new, so a pooled class comes from its
// pool) as a box of `type` and hands it to the class's collector, which the
// generator writes per class and which calls NoteOwned(type, -1).
//
// Once the state's class events are in place (toluafix_guard_class_events)
// the box is a plain full userdata of three words, the value, a mark that
// the class's "__gc" recognises and the collector it calls: no pointer
// table, no collector table, one allocation. Before that, or for a type
// without a collector, it takes tolua++'s general path (a pointer-keyed box
// registered for collection).
void PushOwned(lua_State* L, void* value, const char* type);
// As PushOwned, under the const twin `constType` ("const " + `type`, both
// literals): the twin has no collector of its own, so the first push gives
// it the class's. Counted under `type`, whose collector counts it back.
void PushConstOwned(lua_State* L, void* value, const char* type, const char* constType);
// For a script's delete of a plain record: the pointer the box at `idx`
// holds, after taking the box out of collection and clearing it (the count
// of `type` goes down by one). A second delete, or the collector, then finds
// a cleared box and frees nothing. Null for a cleared box or nil.
void* TakeBoxForDelete(lua_State* L, int idx, const char* type);
// ---- the script's own references (CCObject::scriptReferenceCount)
// A script gives up only references it holds: those it took with retain and
// those a row handed it to own (a `new` that leaves the object to the
// script, a copy). Every other reference is some holder's the script cannot
// see: a parent, an action manager, a cache, an array, the director, an
// autorelease pool's entry, Lua's collector. Giving one of those up would
// free the object while its holder still lists it.
//
// A reference a row hands the script to own; null does nothing.
void HandToScript(CCObject* obj);
// A script's retain: one reference more, the script's.
void ScriptRetain(CCObject* self);
// A script's release of the object whose box is argument 1: one of its own
// references given up. Beyond them, or where the pool entries and Lua's
// collector hold every reference left, it is refused with a log line naming
// the class and changes nothing. A release that frees an object the script
// host never recorded (a value made with new) empties its box, which the
// host would not.
void ScriptRelease(lua_State* L, CCObject* self);
// A script's autorelease: the same rule, the reference going to the current
// autorelease pool instead. Answers self, refused or not.
CCObject* ScriptAutorelease(lua_State* L, CCObject* self);
template <class T>
void PushCopy(lua_State* L, const T& value, const char* type) {
    PushOwned(L, new T(value), type);
}

// ---- the quick type checks
// Every type name has a set of the class metatables whose boxes tolua++
// accepts as that type (toluafix_push_accepted_set); a quick check looks a
// box's metatable up in it. The sets are filled when the state's class events
// are put in place; until then a quick check answers false, which only
// means "ask tolua++".
//
// Registers `fn` in the current module as `name`, a closure whose upvalues
// are the metatable of `type`, the accepted set of `type` and the derived
// class metatable the member last accepted (the class's own at first).
void RegisterMember(lua_State* L, const char* name, lua_CFunction fn, const char* type);
// The set lookup of IsOwnClass for a metatable (at the top) that is not the
// class's own nor the one remembered; remembers it when accepted.
bool IsDerivedClass(lua_State* L);
// Whether argument 1 is a box of the class whose members the running member
// belongs to (RegisterMember), or of a class derived from it: one comparison
// with the class this member accepted last (a call site mostly sees one
// class, and an inherited member mostly boxes of one derived class), a second
// with the class itself, one lookup of the box's metatable in the set for
// another derived class, instead of tolua++'s lookups by name. A class once
// accepted stays accepted, so what is remembered never goes stale. False
// says nothing; the full check decides, and gives its error.
inline bool IsOwnClass(lua_State* L) {
    if (!lua_getmetatable(L, 1)) return false;
    const bool accepted = lua_rawequal(L, -1, lua_upvalueindex(3)) != 0 ||
                          lua_rawequal(L, -1, lua_upvalueindex(1)) != 0 || IsDerivedClass(L);
    lua_pop(L, 1);
    return accepted;
}
// Whether argument 1 is the class table of the class whose members the
// running member belongs to (RegisterMember): tolua++ keeps a class's table
// and its metatable as one table, so this is tolua_isusertable's answer
// without its lookup by name. A derived class's table does not pass, as
// there. False says nothing; the full check decides, and gives its error.
inline bool IsOwnTable(lua_State* L) {
    return lua_istable(L, 1) && lua_rawequal(L, 1, lua_upvalueindex(1)) != 0;
}
// The same for any argument against any type: whether the value at `idx` is
// a box that tolua++ accepts as `type` (a name of static storage). False
// says nothing.
bool IsBoxOf(lua_State* L, int idx, const char* type);

// tolua_isnoobj with the top taken once: true when nothing is at `index`.
inline bool IsNoObj(int top, int index, tolua_Error* err) {
    if (top < index) return true;
    err->index = index;
    err->array = 0;
    err->type = "[no object]";
    return false;
}
// A handler position that must be written and holds nil or a function
// (nil gives the id 0). A missing position fails as a wrong value does.
inline bool IsHandlerOrNil(lua_State* L, int index, int top, tolua_Error* err) {
    if (top >= index && (lua_isnil(L, index) || lua_isfunction(L, index))) return true;
    err->index = index;
    err->array = 0;
    err->type = "[not function]";
    return false;
}
// Whether the argument at `index` holds a live object: a box whose object
// the engine removed holds null, and a parameter that refuses nil refuses
// it too (the argument error expects "value"). An absent argument passes:
// its default decides.
inline bool IsLiveBox(lua_State* L, int index, tolua_Error* err) {
    if (lua_gettop(L) < index || tolua_tousertype(L, index, nullptr)) return true;
    err->index = index;
    err->array = 0;
    err->type = "value";
    return false;
}
// The pointer a self argument holds once the checks have passed (a box, or
// nil for null): tolua_tousertype without its second look at the type.
inline void* SelfPointer(lua_State* L) {
    void** box = static_cast<void**>(lua_touserdata(L, 1));
    return box ? *box : nullptr;
}

// A row whose checks failed hands the whole call on to the member `member`
// of the class `owner` (both names of static storage), as a script reaching
// it through that class would: every argument, every result, its errors.
int CallFallback(lua_State* L, const char* owner, const char* member);

// ---- registration helpers
// What the packages need of the runtime beyond tolua_open: tolua.isnull,
// which tells a removed object's box (or nil) from a live one. Safe to run
// again; each package's open does.
void OpenRuntime(lua_State* L);
// Registers `name` in the current module as a member that raises
// "'name' of Class is not bound yet".
void RegisterStub(lua_State* L, const char* name, const char* owner);
// Each name of a null-terminated list, as RegisterStub.
void RegisterStubs(lua_State* L, const char* const* names, const char* owner);
// ---- the exception barrier: every wrapper's engine call runs inside it.
// A C++ exception becomes the Lua error "<member>: <what>" raised after the
// handler has been left.
template <class F>
void Guarded(lua_State* L, const char* member, F&& call);
[[noreturn]] void RaiseCaught(lua_State* L, const char* member, const char* what);

template <class F>
void Guarded(lua_State* L, const char* member, F&& call) {
    char what[256];
    what[0] = 0;
    bool failed = false;
    try {
        call();
    } catch (const std::exception& e) {
        failed = true;
        const char* text = e.what();
        size_t n = 0;
        for (; text[n] && n + 1 < sizeof what; ++n) what[n] = text[n];
        what[n] = 0;
    } catch (...) {
        failed = true;
    }
    if (failed) RaiseCaught(L, member, what[0] ? what : "unknown exception");
}

// The debug check that a wrapper returns exactly what it pushed.
#ifndef NDEBUG
void CheckPushed(lua_State* L, int top, int pushed, const char* member);
#define KITE_LB_RETURN(L, top, n, member) \
    return (::kite::luabind::CheckPushed((L), (top), (n), (member)), (n))
#else
#define KITE_LB_RETURN(L, top, n, member) return ((void)(top), (n))
#endif

}  // namespace luabind
}  // namespace kite
