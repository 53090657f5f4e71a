/*
 * Forwards each of the scripts' PlatformAdapter class functions to the shared PlatFormAdapter
 * instance through a file-local object derived from PlatformAdapterFront. OpenAppScriptPackage
 * registers that object, so script calls reach the adapter only once the package has been opened.
 * The front keeps no state of its own. Each call looks up the shared instance when it runs, so it
 * reaches whatever instance exists at that moment.
 */
#include "Classes/AppScriptPackage.h"

#include "Classes/PlatFormAdapter.h"
#include "scripting/lua/kite_support/custom/PlatformAdapterFront.h"

namespace kite {

namespace {

// The scripts' PlatformAdapter class functions, each on the one adapter.
class AdapterFront final : public PlatformAdapterFront {
protected:
    void SetPayInfo(int chargeId, int amount, int price, int uid, int sid, int rid, const char* platformUserId,
                    const char* platformUserName, const char* serverName, const char* moneyName, float exchangeRate,
                    const char* roleName, const char* extra, const char* ext1, const char* ext2,
                    const char* ext3) override {
        // The arguments pass through unchanged and in the same order; nothing is checked or copied
        // here.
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

// Static storage lasts for the whole program, so the pointer handed to Register never dangles.
AdapterFront g_adapterFront;

}  // namespace

int OpenAppScriptPackage(lua_State*) {
    // Registering again on a later open hands over the same object.
    PlatformAdapterFront::Register(&g_adapterFront);
    // Zero means the package leaves no values on the Lua stack for its caller.
    return 0;
}

}  // namespace kite
