// PlatformAdapterFront: what the scripts' PlatformAdapter class functions
// call. The channel adapter lives in the application, a layer above the
// bindings, so the application registers its front here when it opens its
// script functions; the generated functions call the static members below.
// With no front registered (a script host without the application, such as
// the Lua test runner) each call logs that and answers the empty result.
// Texts arrive as the scripts gave them; a nil text is null. Main thread
// only.
#pragma once

#include <string>

namespace kite {

class PlatformAdapterFront {
public:
    virtual ~PlatformAdapterFront() {}

    // Null forgets it. Not owned.
    static void Register(PlatformAdapterFront* front);
    static PlatformAdapterFront* Registered();

    // What the generated functions call, one a Lua name.
    static void setPayInfo(int chargeId, int amount, int price, int uid, int sid, int rid, const char* platformUserId,
                           const char* platformUserName, const char* serverName, const char* moneyName,
                           float exchangeRate, const char* roleName, const char* extra, const char* ext1,
                           const char* ext2, const char* ext3);
    static void setUserInfo(int pid, int sid, int rid, const char* platformUserId, const char* platformUserName,
                            const char* serverName, const char* roleName, int roleLevel, const char* extraInfo);
    static std::string openPay();
    static std::string openUserPanel();
    static std::string getPlatformAppId();
    static std::string getChannelId();
    static void sendStatistic(int code, const char* message);

protected:
    virtual void SetPayInfo(int chargeId, int amount, int price, int uid, int sid, int rid,
                            const char* platformUserId, const char* platformUserName, const char* serverName,
                            const char* moneyName, float exchangeRate, const char* roleName, const char* extra,
                            const char* ext1, const char* ext2, const char* ext3) = 0;
    virtual void SetUserInfo(int pid, int sid, int rid, const char* platformUserId, const char* platformUserName,
                             const char* serverName, const char* roleName, int roleLevel,
                             const char* extraInfo) = 0;
    virtual std::string OpenPay() = 0;
    virtual std::string OpenUserPanel() = 0;
    virtual std::string GetPlatformAppId() = 0;
    virtual std::string GetChannelId() = 0;
    virtual void SendStatistic(int code, const char* message) = 0;
};

}  // namespace kite
