// The update server's configuration reply: Lua source that defines the
// table MobileTable (addresses, update flags, login settings).
//
// The text comes from the network, so it never runs in the game's state: it
// runs in a Lua state of its own with no library opened (no os, io, string
// or debug), at most 1,000,000 instructions and 8 MiB of memory, and a
// precompiled chunk is refused unread. When it ends within those bounds and
// has set no global but MobileTable, a table of string and number keys and
// string, number, boolean and table values (8 levels, 4096 entries at
// most), that table is copied into the game's state as its MobileTable.
// Anything else leaves the game's state as it was.
//
// Main thread (the game's state).
#pragma once

#include <cstddef>
#include <string>

#include "lua.hpp"

namespace kite {

// True when the game's MobileTable now holds the reply's; false with *why
// saying what the reply did wrong, and the game's state untouched.
bool RunConfigurationReply(lua_State* game, const unsigned char* data, size_t length, std::string* why);

}  // namespace kite
