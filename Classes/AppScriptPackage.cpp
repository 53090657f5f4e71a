#include "Classes/AppScriptPackage.h"

#include "Classes/PlatFormAdapter.h"
#include "kite/platform/CCApplicationProtocol.h"
#include "scripting/lua/kite_support/custom/PlatformAdapterFront.h"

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

// The scripts' PlatformAdapter class functions, each on the one adapter.
class AdapterFront final : public PlatformAdapterFront {
protected:
    void SetPayInfo(int chargeId, int amount, int price, int uid, int sid, int rid, const char* platformUserId,
                    const char* platformUserName, const char* serverName, const char* moneyName, float exchangeRate,
                    const char* roleName, const char* extra, const char* ext1, const char* ext2,
                    const char* ext3) override {
        PlatFormAdapter::sharedInstance()->setPayInfo(chargeId, amount, price, uid, sid, rid, platformUserId,
                                                      platformUserName, serverName, moneyName, exchangeRate,
                                                      roleName, extra, ext1, ext2, ext3);
    }
    void SetUserInfo(int pid, int sid, int rid, const char* platformUserId, const char* platformUserName,
                     const char* serverName, const char* roleName, int roleLevel, const char* extraInfo) override {
        PlatFormAdapter::sharedInstance()->SetUserInfo(pid, sid, rid, platformUserId, platformUserName, serverName,
                                                       roleName, roleLevel, extraInfo);
    }
    std::string OpenPay() override { return PlatFormAdapter::sharedInstance()->OpenPay(); }
    std::string OpenUserPanel() override { return PlatFormAdapter::sharedInstance()->OpenUserPanel(); }
    std::string GetPlatformAppId() override { return PlatFormAdapter::sharedInstance()->getPlatformAppId(); }
    std::string GetChannelId() override { return PlatFormAdapter::sharedInstance()->getChannelId(); }
    void SendStatistic(int code, const char* message) override {
        PlatFormAdapter::sharedInstance()->SendStatistic(code, message);
    }
};

AdapterFront g_adapterFront;

}  // namespace

int OpenAppScriptPackage(lua_State* L) {
    lua_pushcfunction(L, ReconnectPlatfrom);
    lua_setglobal(L, "ReconnectPlatfrom");
    lua_pushcfunction(L, ExitGame);
    lua_setglobal(L, "ExitGame");
    lua_pushcfunction(L, SendLuaCmd);
    lua_setglobal(L, "SendLuaCmd");

    PlatformAdapterFront::Register(&g_adapterFront);
    return 0;
}

}  // namespace kite
