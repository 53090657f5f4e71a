// What the shim alone needs of the class events: marking a box whose pointer
// was cleared as a removed object's (for its clearing of a service
// singleton's boxes), and the layout of the quick Lua-owned boxes that it
// makes and the class's "__gc" collects. Kept out of tolua_fix.h.
#pragma once

#include "lua.hpp"

namespace kite {

// A quick Lua-owned box, as PushOwned makes it: the value first, where
// tolua++ and every wrapper read a box's pointer, then the mark that the
// class's "__gc" recognises and the collector that it calls.
struct toluafix_OwnedBox {
    void* value;
    const void* mark;
    lua_CFunction collector;
};

// Pushes a quick owned box of `value` under the class `type`, carrying the
// class's native collector; false, nothing pushed, for a class whose class
// events are not in place or that has no native collector (the caller then
// takes tolua++'s general path) or for null.
bool toluafix_push_owned_box(lua_State* L, void* value, const char* type);

// Marks the box at `idx`, whose pointer was cleared, as a removed object's:
// member lookups through it raise kCppRemovedObjectError.
void toluafix_mark_removed_box(lua_State* L, int idx);

}  // namespace kite
