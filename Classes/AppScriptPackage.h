// The application's part of the scripts' packages: opening it registers the
// channel adapter's front, which the bound PlatformAdapter class functions
// call. (ReconnectPlatfrom, ExitGame and SendLuaCmd are bound rows of the
// SystemExtension package, reaching the shared application object.) The
// launch opens it right after the engine has opened its binding packages.
// Main thread only.
#pragma once

#include "lua.hpp"

namespace kite {

int OpenAppScriptPackage(lua_State* L);

}  // namespace kite
