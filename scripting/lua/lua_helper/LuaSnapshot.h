// The script module "memory": memory.snapshot() walks every table, function,
// userdata and thread reachable from the registry (the main thread and its
// stack included) and returns a table keyed by each object's address (a
// light userdata) whose value says what the object is and who refers to it:
//
//     table                         first line: "table", "userdata", a Lua
//     0x55d0c3a0 : players          function's "source:line", "cfunction",
//     0x55d0c4f8 : [metatable]      or a thread's stack; then one line per
//                                   referrer: "<address> : <how>"
//
// Comparing two snapshots finds what leaked. Access is raw throughout (no
// metamethod runs) and weak references are not followed. Native functions
// without upvalues are left out. The bookkeeping lives in a private state
// closed after each walk; objects waiting to be walked sit in a work list of
// the script state, so nesting depth costs neither C nor Lua stack.
// Main thread only: opening the module from a coroutine raises an error.
#pragma once

#include "lua.hpp"

namespace kite {

// Stores the main thread in the registry under "mainthread", registers the
// global table "memory" with its function "snapshot" and leaves it on the
// stack; returns 1.
int luaopen_snapshot(lua_State* L);

}  // namespace kite
