// Reference tables: how native code names Lua values.
//
// Native code cannot hold Lua values, so it holds small integer ids that name
// them in four tables of the Lua registry:
//
//   "toluafix_refid_ptr_mapping"       object id → object address (light userdata)
//   "toluafix_refid_type_mapping"      object id → binding type name
//   "toluafix_refid_function_mapping"  handler id → Lua function
//   "toluafix_refid_table_mapping"     table handle → Lua table
//
// An engine object pushed to Lua is registered under its object id, which is
// also written into its script id field (0 = not registered). When the object
// dies, `toluafix_remove_ccobject_by_refid` clears the pointer inside its
// tolua++ userdata, so that later use from Lua fails with "Attempt to call a
// cpp-removed object(NULL)." instead of touching freed memory. tolua++ 1.0.93
// does not check for that itself: `toluafix_guard_class_events` puts events
// of this engine's own on every registered class to do it.
//
// Handler ids and table handles count up from 1 for the life of the process
// and are never reused. Main thread only; no function raises a Lua error, and
// each leaves the stack as it found it except where it says it pushes.
#pragma once

#include "tolua++.h"

namespace kite {

// "Attempt to call a cpp-removed object(NULL).": what Lua code gets when it
// uses an object whose native side is gone.
extern const char* const kCppRemovedObjectError;

void toluafix_open(lua_State* L);

// -1 when the object or the id field is null (nothing stored), 0 otherwise
// (also when already registered: the id field is not 0).
int toluafix_register_ccobject(lua_State* L, int refid, int* p_refid, void* ptr,
                               const char* type);
// Registers, then pushes the object as a typed userdata of `type`. Pushes
// exactly one value: nil for a null object, and nil (with a log line naming
// the type, answer -1) when `type` is not a registered binding type.
int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* p_refid, void* ptr,
                                   const char* type);
// 0 done; -1 id 0 or a broken entry (printed); -2 never registered; -3 no
// userdata alive for it.
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid);

// The new handler id, or 0 (no id used) when the value is not a function.
int toluafix_ref_function(lua_State* L, int lo, int def);
// Pushes the function of the id, or nil.
void toluafix_get_function_by_refid(lua_State* L, int refid);
void toluafix_remove_function_by_refid(lua_State* L, int refid);
int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

// The same three for tables (table handles).
int toluafix_ref_table(lua_State* L, int lo, int def);
void toluafix_get_table_by_refid(lua_State* L, int refid);
void toluafix_remove_table_by_refid(lua_State* L, int refid);
int toluafix_istable(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
// The table stays where it is: answers `lo`.
int toluafix_totable(lua_State* L, int lo, int def);

// The entries of one of the tables above (by its registry key), 0 when it
// is not there.
int toluafix_count_entries(lua_State* L, const char* registryKey);
// The handler ids and table handles held now: what a long run watches to see
// that every holder gave its handler back.
int toluafix_live_refs(lua_State* L);

// Prints the Lua stack to standard output (a diagnostic).
void toluafix_stack_dump(lua_State* L, const char* label);

// Pushes `ptr` as a userdata of `type` without registering it. Pushes exactly
// one value: nil for a null pointer or an unregistered type (logged). Answers
// whether the userdata was pushed.
bool toluafix_pushusertype_checked(lua_State* L, void* ptr, const char* type);

// Puts this engine's events on every class metatable in the registry ("T"
// and "const T"), after each set of binding packages; events already in
// place are left alone. Answers the number of "__index" and "__newindex"
// events replaced now.
//
//   "__index"     a member lookup, one per class, that reads the class's
//                 chain of class tables with raw reads (a Lua function, so
//                 the JIT compiles it into the calling trace; the chain is
//                 fixed when the event is put in place, the tables' contents
//                 are read at every lookup); a removed object's box raises
//                 kCppRemovedObjectError. Boxes with a peer table, variables,
//                 arrays, keys that are not texts and lookups on class tables
//                 go to tolua++'s own event, which keeps its answers.
//                 Nothing is cached, so a member stored into any class table,
//                 also with rawset, is found at once.
//   "__newindex"  the removed-object error, tolua++'s event for boxes; on a
//                 class table a plain store (tolua++'s event would call itself
//                 through the base class until the stack overflows).
//   "__gc"        collects the boxes of quick Lua-owned values (PushOwned),
//                 and hands every other box to tolua++'s event.
//
// It also fills the accepted-class sets from tolua++'s ancestry tables,
// makes tolua.setpeer note the boxes that get a peer table, and makes
// tolua.takeownership leave the quick Lua-owned boxes to their own "__gc".
int toluafix_guard_class_events(lua_State* L);

// ---- caches keyed by the address of a type name's text (a string of static
// storage, or at least one whose text never changes while the state lives).
//
// Pushes the set of class metatables whose boxes tolua++ accepts as `type`
// (keys: metatables, values: true). Empty until the class events are in
// place; made on first use.
void toluafix_push_accepted_set(lua_State* L, const char* type);
// Pushes the class metatable registered as `type` and answers true; pushes
// nothing and answers false when `type` is not registered.
bool toluafix_push_class_metatable(lua_State* L, const char* type);
// The second word of a quick Lua-owned box (the first is the value).
extern const char toluafix_owned_mark;

}  // namespace kite
