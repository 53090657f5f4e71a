// The application's own script functions: the globals ReconnectPlatfrom(b),
// ExitGame() and SendLuaCmd(s), which reach the shared application object,
// and the PlatformAdapter table, whose functions log their call and answer
// "" until the channel adapter exists. The launch opens this package right
// after the engine has opened its binding packages, so these win over any
// stub of the same name there. Main thread only.
#pragma once

#include "lua.hpp"

namespace kite {

int OpenAppScriptPackage(lua_State* L);

}  // namespace kite
