#include "Classes/AppScriptPackage.h"

#include "kite/platform/CCApplicationProtocol.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

int ReconnectPlatfrom(lua_State* L) {
    if (CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication())
        app->ReconnectPlatfrom(lua_toboolean(L, 1) != 0);
    return 0;
}

int ExitGame(lua_State*) {
    if (CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication()) app->ExitGame();
    return 0;
}

int SendLuaCmd(lua_State* L) {
    // Anything but a text reaches the application as no command.
    const char* command = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    if (CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication()) app->SendLuaCmd(command);
    return 0;
}

// The adapter's functions have no channel behind them yet.
int AdapterCall(lua_State* L) {
    CCLog(kLogInfo, "PlatformAdapter.%s: no channel platform on Linux", lua_tostring(L, lua_upvalueindex(1)));
    lua_pushstring(L, "");
    return 1;
}

}  // namespace

int OpenAppScriptPackage(lua_State* L) {
    lua_pushcfunction(L, ReconnectPlatfrom);
    lua_setglobal(L, "ReconnectPlatfrom");
    lua_pushcfunction(L, ExitGame);
    lua_setglobal(L, "ExitGame");
    lua_pushcfunction(L, SendLuaCmd);
    lua_setglobal(L, "SendLuaCmd");

    lua_newtable(L);
    for (const char* name : {"setPayInfo", "setUserInfo", "openPay", "openUserPanel", "getPlatformAppId",
                             "getChannelId", "sendStatistic"}) {
        lua_pushstring(L, name);
        lua_pushcclosure(L, AdapterCall, 1);
        lua_setfield(L, -2, name);
    }
    lua_setglobal(L, "PlatformAdapter");
    return 0;
}

}  // namespace kite
