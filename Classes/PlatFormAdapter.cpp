/*
 * Implements the adapter as a singleton created on first use and held in file-scope pointers. The
 * payment details and the user-centre throttle time are kept the same way, and Free resets all of
 * them. Requests from scenes and scripts go straight to the shared PlatformSdk object, or, for the
 * login screen, to the root view controller cast to PlatformLoginViewHost. The kit's answers come
 * back through LoginCallBack, LogoutCallBack and PayCallback. A login result reaches a scene only
 * between InitParentScene and ClearParentScene for that scene, and OpenPay needs an earlier
 * setPayInfo.
 */
#include "Classes/PlatFormAdapter.h"

#include <ctime>
#include <utility>

#include "Classes/CCBackgroupLoginScene.h"
#include "Classes/PlatformSdk.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCDevice.h"

namespace kite {

namespace {

// Owned by this file: created by sharedInstance and deleted only by Free.
PlatFormAdapter* sPlatFormAdapter = nullptr;
// Heap copy of the last setPayInfo call; each call deletes and replaces it, so a pointer from
// GetPayInfo goes stale after the next setPayInfo or Free.
PayInfo* s_pPayInfo = nullptr;
// Seconds since 1970 of the last user-centre request that was let through.
int64_t lastPanelClickTime = 0;
// Empty unless SetClockForTest installed one; NowSeconds then uses it instead of the system time.
std::function<int64_t()> g_clock;

int64_t NowSeconds() { return g_clock ? g_clock() : static_cast<int64_t>(std::time(nullptr)); }

// Turns a null C string into an empty std::string, because building std::string from a null
// pointer is undefined behaviour.
std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

// After a Free the next call makes a fresh adapter with no parent scene and empty login data.
PlatFormAdapter* PlatFormAdapter::sharedInstance() {
    if (!sPlatFormAdapter) sPlatFormAdapter = new PlatFormAdapter();
    return sPlatFormAdapter;
}

PlatFormAdapter* PlatFormAdapter::existingInstance() { return sPlatFormAdapter; }

// Also resets the throttle, so the first OpenUserPanel after a Free opens at once; the parent
// scene is not owned and is not touched.
void PlatFormAdapter::Free() {
    delete sPlatFormAdapter;
    sPlatFormAdapter = nullptr;
    delete s_pPayInfo;
    s_pPayInfo = nullptr;
    lastPanelClickTime = 0;
}

void PlatFormAdapter::SetClockForTest(std::function<int64_t()> clock) { g_clock = std::move(clock); }

const PayInfo* PlatFormAdapter::GetPayInfo() { return s_pPayInfo; }

void PlatFormAdapter::InitParentScene(CCBackgroupLoginScene* scene) { m_parentScene = scene; }

// Compares before clearing, so a scene going away cannot unregister a newer scene that has since
// called InitParentScene.
void PlatFormAdapter::ClearParentScene(CCBackgroupLoginScene* scene) {
    if (m_parentScene == scene) m_parentScene = nullptr;
}

void PlatFormAdapter::OpenLogin() {
    // The shell registers its controller as the engine's root view services;
    // the login screen is the part of it the adapter knows.
    auto* services = static_cast<RootViewServices*>(CCApplication::getRootViewController());
    // dynamic_cast yields null when the registered controller is not a PlatformLoginViewHost,
    // which ends in the same warning as a missing controller.
    auto* host = services ? dynamic_cast<PlatformLoginViewHost*>(services) : nullptr;
    if (!host) {
        CCLog(kLogWarning, "PlatFormAdapter::OpenLogin: no root view controller to show the login on");
        return;
    }
    host->pushLoginView();
}

std::string PlatFormAdapter::getChannelId() { return PlatformSdk::sharedVtSdk()->_VtGetChannelId(); }

std::string PlatFormAdapter::getPlatformAppId() { return PlatformSdk::sharedVtSdk()->_VtGetPlatformAppId(); }

void PlatFormAdapter::LoginCallBack(int code, const char*, const char*, const char*, const LoginData* data) {
    CCLog(kLogInfo, "PlatFormAdapter::LoginCallBack %d", code);
    // Checked before the copy, so a dropped login leaves the earlier m_loginData as it was.
    if (!m_parentScene) {
        CCLog(kLogWarning, "PlatFormAdapter::LoginCallBack: no login scene waits; login result %d dropped", code);
        return;
    }
    // Null data keeps the earlier login data, which the scene then receives again.
    if (data) m_loginData = *data;
    // The scene may send the login on; it works on the adapter's own copy.
    m_parentScene->OnLoginFinsh(code, "", m_loginData);
}

void PlatFormAdapter::Logout() { PlatformSdk::sharedVtSdk()->_VtLogout(""); }

void PlatFormAdapter::LogoutCallBack() {
    CCApplication* app = CCApplication::sharedApplication();
    if (!app) {
        CCLog(kLogWarning, "PlatFormAdapter::LogoutCallBack: no application to go back to the login");
        return;
    }
    app->BackLogin();
}

void PlatFormAdapter::setPayInfo(int chargeId, int amount, int price, int uid, int sid, int rid,
                                 const char* platformUserId, const char* platformUserName, const char* serverName,
                                 const char* moneyName, float exchangeRate, const char* roleName, const char* extra,
                                 const char* ext1, const char* ext2, const char* ext3) {
    // Every field comes from this call, and null texts become empty strings.
    delete s_pPayInfo;
    s_pPayInfo = new PayInfo();
    PayInfo& info = *s_pPayInfo;
    info.chargeId = chargeId;
    info.amount = amount;
    info.price = price;
    info.exchangeRate = exchangeRate;
    info.uid = uid;
    info.sid = sid;
    info.rid = rid;
    info.platformUserId = Text(platformUserId);
    info.platformUserName = Text(platformUserName);
    info.serverName = Text(serverName);
    info.moneyName = Text(moneyName);
    info.roleName = Text(roleName);
    info.extra = Text(extra);
    info.ext1 = Text(ext1);
    info.ext2 = Text(ext2);
    info.ext3 = Text(ext3);
}

std::string PlatFormAdapter::OpenPay() {
    if (!s_pPayInfo) {
        // Code -3 goes through PayCallback, so the statistic is sent with an empty extra because
        // there are no stored details.
        PayCallback(-3, "");
        return std::string();
    }
    // A copy: the details may be replaced while the kit class works.
    const PayInfo p = *s_pPayInfo;
    // The kit's argument order differs: amount comes before chargeId, and exchangeRate follows
    // moneyName; the trailing dictionary is null.
    return PlatformSdk::sharedVtSdk()->_VtPayWithAmount(p.amount, p.chargeId, p.price, p.uid, p.sid, p.rid,
                                                        p.platformUserId, p.platformUserName, p.serverName,
                                                        p.moneyName, p.exchangeRate, p.roleName, p.extra, p.ext1,
                                                        p.ext2, p.ext3, nullptr);
}

void PlatFormAdapter::PayCallback(int code, const char*) {
    // Without stored details there is no order to name.
    const std::string extra = s_pPayInfo ? s_pPayInfo->extra : std::string();
    PlatformSdk::sharedVtSdk()->_VtSendStatistic(code, extra);
}

std::string PlatFormAdapter::SetUserInfo(int pid, int sid, int rid, const char* platformUserId,
                                         const char* platformUserName, const char* serverName, const char* roleName,
                                         int roleLevel, const char* extraInfo) {
    // Null texts become empty strings; the return value is always empty.
    PlatformSdk::sharedVtSdk()->_VtSetUserInfoWithPid(pid, sid, rid, Text(platformUserId), Text(platformUserName),
                                                      Text(serverName), Text(roleName), roleLevel, Text(extraInfo));
    return std::string();
}

std::string PlatFormAdapter::OpenUserPanel() {
    // Example with minPanelTimeClick 3 and the last request let through at 100: calls at 101 and
    // 102 are ignored and do not move the mark, while a call at 103 opens the panel and moves the
    // mark to 103. The mark starts at 0, so with the system clock the first call passes.
    const int64_t now = NowSeconds();
    if (now - lastPanelClickTime >= minPanelTimeClick) {
        lastPanelClickTime = now;
        PlatformSdk::sharedVtSdk()->_VtOpenUserPanel();
    }
    return std::string();
}

}  // namespace kite
