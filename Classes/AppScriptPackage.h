// The application's own script functions: the globals ReconnectPlatfrom(b),
// ExitGame() and SendLuaCmd(s), which reach the shared application object;
// opening it also registers the channel adapter's front, which the bound
// PlatformAdapter class functions call. The launch opens this package right
// after the engine has opened its binding packages, so these win over any
// stub of the same name there. Main thread only.
#pragma once

#include "lua.hpp"

namespace kite {

int OpenAppScriptPackage(lua_State* L);

}  // namespace kite
