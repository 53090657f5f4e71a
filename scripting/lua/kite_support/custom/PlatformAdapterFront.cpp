/*
 * The static entry points forward each script call to the one front the application registered,
 * held in a file-level pointer that Register replaces and Registered reads. Each entry first asks
 * Front for that pointer; with none registered Front logs a warning naming the function, and the
 * entry does nothing or returns an empty string. Register must come before scripts call in for
 * their calls to reach the adapter, and a later Register, null included, redirects every call
 * after it.
 */
#include "scripting/lua/kite_support/custom/PlatformAdapterFront.h"

#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Shared by every entry point; null until the application registers a front.
PlatformAdapterFront* g_front = nullptr;

PlatformAdapterFront* Front(const char* name) {
    // Logged on every call made while nothing is registered, not only the first.
    if (!g_front) CCLog(kLogWarning, "PlatformAdapter.%s: no channel adapter in this host; nothing done", name);
    return g_front;
}

}  // namespace

void PlatformAdapterFront::Register(PlatformAdapterFront* front) { g_front = front; }

PlatformAdapterFront* PlatformAdapterFront::Registered() { return g_front; }

void PlatformAdapterFront::setPayInfo(int chargeId, int amount, int price, int uid, int sid, int rid,
                                      const char* platformUserId, const char* platformUserName,
                                      const char* serverName, const char* moneyName, float exchangeRate,
                                      const char* roleName, const char* extra, const char* ext1, const char* ext2,
                                      const char* ext3) {
    if (PlatformAdapterFront* front = Front("setPayInfo"))
        front->SetPayInfo(chargeId, amount, price, uid, sid, rid, platformUserId, platformUserName, serverName,
                          moneyName, exchangeRate, roleName, extra, ext1, ext2, ext3);
}

void PlatformAdapterFront::setUserInfo(int pid, int sid, int rid, const char* platformUserId,
                                       const char* platformUserName, const char* serverName, const char* roleName,
                                       int roleLevel, const char* extraInfo) {
    if (PlatformAdapterFront* front = Front("setUserInfo"))
        front->SetUserInfo(pid, sid, rid, platformUserId, platformUserName, serverName, roleName, roleLevel,
                           extraInfo);
}

std::string PlatformAdapterFront::openPay() {
    PlatformAdapterFront* front = Front("openPay");
    // Example: with no front, openPay answers an empty string rather than failing, so a caller can
    // always read the result.
    return front ? front->OpenPay() : std::string();
}

std::string PlatformAdapterFront::openUserPanel() {
    PlatformAdapterFront* front = Front("openUserPanel");
    return front ? front->OpenUserPanel() : std::string();
}

std::string PlatformAdapterFront::getPlatformAppId() {
    PlatformAdapterFront* front = Front("getPlatformAppId");
    return front ? front->GetPlatformAppId() : std::string();
}

std::string PlatformAdapterFront::getChannelId() {
    PlatformAdapterFront* front = Front("getChannelId");
    return front ? front->GetChannelId() : std::string();
}

void PlatformAdapterFront::sendStatistic(int code, const char* message) {
    if (PlatformAdapterFront* front = Front("sendStatistic")) front->SendStatistic(code, message);
}

}  // namespace kite
