// The script module "memory" (heap snapshots).
//
// This build registers the module as an empty global table; the snapshot
// walk takes its place when it lands.
#pragma once

#include "lua.hpp"

namespace kite {

// Registers the global table "memory" and leaves it on the stack; returns 1.
int luaopen_snapshot(lua_State* L);

}  // namespace kite
