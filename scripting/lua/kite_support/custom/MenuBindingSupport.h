// Engine calls of the menu rows that must not reach the engine as they stand.
#pragma once

namespace kite {

// The grid layouts want an argument list no script can make: a call whose
// arguments passed the checks anyway (a box of that name made by hand) is
// logged, naming the member, and lays nothing out.
void LuaMenuWithoutArgumentList(const char* member);

}  // namespace kite
