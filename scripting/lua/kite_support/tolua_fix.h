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
// does not check for that itself: `toluafix_guard_class_events` wraps the
// "__index" and "__newindex" events of every registered class to do it.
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

// Prints the Lua stack to standard output (a diagnostic).
void toluafix_stack_dump(lua_State* L, const char* label);

// Pushes `ptr` as a userdata of `type` without registering it. Pushes exactly
// one value: nil for a null pointer or an unregistered type (logged). Answers
// whether the userdata was pushed.
bool toluafix_pushusertype_checked(lua_State* L, void* ptr, const char* type);

// Wraps "__index" and "__newindex" of every class metatable in the registry
// ("T" and "const T") so that a userdata whose object pointer is null raises
// kCppRemovedObjectError; every other use reaches the original event, kept
// as an upvalue. Run after each set of binding packages; events already
// wrapped are left alone. Answers the number of events wrapped now.
int toluafix_guard_class_events(lua_State* L);

}  // namespace kite
