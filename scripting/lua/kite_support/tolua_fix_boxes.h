// Marking a box whose pointer was cleared as a removed object's, for the
// shim's clearing of a service singleton's boxes. Kept out of tolua_fix.h:
// only the shim needs it.
#pragma once

struct lua_State;

namespace kite {

// Marks the box at `idx`, whose pointer was cleared, as a removed object's:
// member lookups through it raise kCppRemovedObjectError.
void toluafix_mark_removed_box(lua_State* L, int idx);

}  // namespace kite
