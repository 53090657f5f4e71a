// Clearing the boxes of a service singleton that is no engine object, so a
// script holding one gets the removed-object error once the service is gone
// instead of reaching freed memory. Kept out of kite_luabind.h: only the few
// wrappers of such singletons include it.
#pragma once

struct lua_State;

namespace kite {
namespace luabind {

// Clears every box of the type (their pointers become null, each marked
// removed), for a singleton about to be destroyed; the next push of the
// type makes a fresh box.
void ClearBoxesOfType(lua_State* L, const char* type);

}  // namespace luabind
}  // namespace kite
