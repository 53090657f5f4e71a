/*
 * Implements the kit class's message interface twice. PlatformSdkAbstract's defaults only log and
 * note the message name, returning false or empty strings. PlatformSdk forwards to
 * ChannelKit::Shared and listens to the kit's notifications. All state lives in one file-scope
 * ModuleState shared by every caller, so the three login flags and the saved login persist between
 * requests. A login flows from the kit's notification to SNSLoginResult, which saves it with
 * lazyLoginSave, and then to lazyLogin, which hands a copy to PlatFormAdapter::LoginCallBack.
 * _VtInit has to run first, since it registers the observers.
 */
#include "Classes/PlatformSdk.h"

#include <cstdio>
#include <string>

#include "Classes/PlatFormAdapter.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/StandInRecord.h"

namespace kite {

// Passed to the kit in ChannelKitConfig by _VtInit.
const char* const PlatformSdk::kChannelAppKey = "05eb1d5b0778d3085cb379b750884add0c7be411ea658bb8";

namespace {

// The kit's numbers for this game: no version check, landscape (3).
constexpr int kVersionCheckLevel = 0;
constexpr int kOrientation = 3;
// The kit's error of a login the user cancelled or left.
constexpr int kErrorCancelled = -12;

// The defaults are the header's start row. sdkIsLogin starts true, so a lazyLogin before any
// platform login hands over the empty saved data with code 1.
struct ModuleState {
    bool sdkIsLogin = true;
    bool isUserLogin = false;
    // Set only by a cancelled login that followed a game login; while set, a platform login is
    // saved but not handed over, and _VtPushLogin does not show the kit's screen.
    bool isFromUserCenterLogout = false;
    LoginData savedDict;
    std::string savedUserName;
    std::string savedUserId;
    std::string savedTokenId;
};
// Replaced wholesale by ResetForTest.
ModuleState g_state;
// Created by sharedVtSdk and never deleted in this file.
PlatformSdk* sPlatformSdk = nullptr;

// `detail` follows the message's name, after a blank.
void Said(const char* message, const std::string& detail = std::string()) {
    // Example: Said("_VtSendStatistic", "-3 ") logs "PlatformSdk: _VtSendStatistic -3 " because
    // the detail is not empty.
    const std::string text = detail.empty() ? std::string(message) : std::string(message) + " " + detail;
    CCLog(kLogInfo, "PlatformSdk: %s", text.c_str());
    // The note is made only while doubles is recording, so ordinary runs only log.
    if (doubles::IsRecording()) doubles::Note("PlatformSdk::" + text);
}

// The kit, or null after a log line naming what could not be asked of it.
ChannelKit* Kit(const char* what) {
    ChannelKit* kit = ChannelKit::Shared();
    if (!kit) CCLog(kLogWarning, "channel kit missing: %s not sent", what);
    return kit;
}

}  // namespace

// ---------------------------------------------------------------------------
// The interface's defaults.

void PlatformSdkAbstract::_VtInit() { Said("_VtInit"); }
void PlatformSdkAbstract::_VtPushLogin() { Said("_VtPushLogin"); }
void PlatformSdkAbstract::_VtLoginWithUsername(const std::string&, const std::string&, const LoginData*) {
    Said("_VtLoginWithUsername");
}
void PlatformSdkAbstract::_VtLogout(const std::string&) { Said("_VtLogout"); }
// The four queries return false or empty and, unlike the other defaults, log nothing.
bool PlatformSdkAbstract::_VtGetLoginState(const std::string&) {
    return false;
}
std::string PlatformSdkAbstract::_VtGetChannelId() {
    return std::string();
}
std::string PlatformSdkAbstract::_VtGetPlatformAppId() {
    return std::string();
}
std::string PlatformSdkAbstract::_VtGetError(const std::string&) {
    return std::string();
}
std::string PlatformSdkAbstract::_VtPayWithAmount(int, int, int, int, int, int, const std::string&,
                                                  const std::string&, const std::string&, const std::string&, float,
                                                  const std::string&, const std::string&, const std::string&,
                                                  const std::string&, const std::string&, const LoginData*) {
    Said("_VtPayWithAmount");
    return std::string();
}
std::string PlatformSdkAbstract::_VtOpenPay() {
    Said("_VtOpenPay");
    return std::string();
}
void PlatformSdkAbstract::_VtSendStatistic(int code, const std::string& message) {
    Said("_VtSendStatistic", std::to_string(code) + " " + message);
}
void PlatformSdkAbstract::_VtOpenUserPanel() { Said("_VtOpenUserPanel"); }
void PlatformSdkAbstract::_VtSetUserInfoWithPid(int, int, int, const std::string&, const std::string&,
                                                const std::string&, const std::string&, int, const std::string&) {
    Said("_VtSetUserInfoWithPid");
}
void PlatformSdkAbstract::_VtPayCallback(int, const std::string&) { Said("_VtPayCallback"); }
void PlatformSdkAbstract::_VtResume() { Said("_VtResume"); }
void PlatformSdkAbstract::_VtPause() { Said("_VtPause"); }
void PlatformSdkAbstract::_VtWillEnterForeground() { Said("_VtWillEnterForeground"); }
void PlatformSdkAbstract::_VtDidEnterBackground() { Said("_VtDidEnterBackground"); }

// ---------------------------------------------------------------------------
// The channel kit class.

PlatformSdk* PlatformSdk::sharedVtSdk() {
    // Kept for the rest of the run; ResetForTest does not delete it and only clears its observers
    // and controller.
    if (!sPlatformSdk) {
        sPlatformSdk = new PlatformSdk();
        sPlatformSdk->m_rootViewController = nullptr;
    }
    return sPlatformSdk;
}

void PlatformSdk::ResetForTest() {
    // The flags return to the start row (sdkIsLogin true, the others false) and the saved login is
    // emptied.
    g_state = ModuleState();
    if (sPlatformSdk) {
        // Without observers no SNS handler fires until _VtInit runs again.
        KitNotificationCenter::defaultCenter().removeObserver(sPlatformSdk);
        sPlatformSdk->m_rootViewController = nullptr;
    }
}

void PlatformSdk::_VtInit() {
    Said("_VtInit");
    // A missing kit skips initialisation, but the observers below are still registered.
    if (ChannelKit* kit = Kit("initialise")) {
        ChannelKitConfig config;
        config.appId = kChannelAppId;
        config.appKey = kChannelAppKey;
        config.versionCheckLevel = kVersionCheckLevel;
        config.orientation = kOrientation;
        kit->initialise(config);
    }
    // One registration each, however often the kit is initialised: a second
    // would hand every login over twice.
    KitNotificationCenter& center = KitNotificationCenter::defaultCenter();
    center.removeObserver(this);
    center.addObserver(this, kKitInitNotification, [this](const KitNotification& n) { SNSInitResult(n); });
    center.addObserver(this, kKitLoginNotification, [this](const KitNotification& n) { SNSLoginResult(n); });
    center.addObserver(this, kKitSessionInvalidNotification,
                       [this](const KitNotification& n) { SNSSessionInvalid(n); });
    center.addObserver(this, kKitLeaveNotification, [this](const KitNotification& n) { SNSleavePlatform(n); });
    center.addObserver(this, kKitPauseClosedNotification, [this](const KitNotification& n) { SNSPauseExist(n); });
    center.addObserver(this, kKitBuyNotification, [this](const KitNotification& n) { SNSBuyResult(n); });
}

void PlatformSdk::_VtPushLogin() {
    Said("_VtPushLogin");
    // After a user-centre logout (fromUC true) this takes lazyLogin, which hands nothing over
    // because sdkIsLogin is false but clears fromUC, so the next request shows the kit's login.
    // With a game login already made (isUserLogin true) lazyLogin hands the saved login over
    // again.
    if (!getIsCanShowLoginView()) {
        lazyLogin();
        return;
    }
    if (ChannelKit* kit = Kit("showLogin")) {
        kit->showLogin(0);
        kit->showToolbar(1);
    }
}

void PlatformSdk::_VtLoginWithUsername(const std::string&, const std::string&, const LoginData*) {
    Said("_VtLoginWithUsername");
}

void PlatformSdk::_VtLogout(const std::string&) {
    Said("_VtLogout");
    // The kit is asked to log out only after a game login; the flag is cleared either way, so a
    // second call sends nothing to the kit.
    if (getLoginFlag()) {
        if (ChannelKit* kit = Kit("logout")) kit->logout(1);
    }
    setLoginFlag(false);
}

bool PlatformSdk::_VtGetLoginState(const std::string&) {
    return false;
}

std::string PlatformSdk::_VtGetChannelId() {
    return std::string();
}

std::string PlatformSdk::_VtGetPlatformAppId() {
    return std::string();
}

std::string PlatformSdk::_VtGetError(const std::string&) {
    return std::string();
}

// Only amount, chargeId, price, moneyName and extra reach the kit; the user, server and role
// details and the exchange rate are dropped.
std::string PlatformSdk::_VtPayWithAmount(int amount, int chargeId, int price, int, int, int, const std::string&,
                                          const std::string&, const std::string&, const std::string& moneyName,
                                          float, const std::string&, const std::string& extra, const std::string&,
                                          const std::string&, const std::string&, const LoginData*) {
    Said("_VtPayWithAmount");
    ChannelBuyInfo info;
    info.cooOrderSerial = extra;
    info.productId = std::to_string(chargeId);
    // Example: amount 60 and moneyName "gold" give productName "60gold", with no separator.
    info.productName = std::to_string(amount) + moneyName;
    // The price is sent unchanged as both the current and the original price, converted to float.
    info.productPrice = static_cast<float>(price);
    info.productOrignalPrice = static_cast<float>(price);
    info.productCount = 1;
    if (ChannelKit* kit = Kit("buyAsync")) kit->buyAsync(info);
    // The purchase outcome arrives later through SNSBuyResult; the return value is always empty.
    return std::string();
}

void PlatformSdk::_VtSetUserInfoWithPid(int, int, int, const std::string&, const std::string&, const std::string&,
                                        const std::string&, int, const std::string&) {
    Said("_VtSetUserInfoWithPid");
}

void PlatformSdk::_VtPayCallback(int code, const std::string& extra) {
    Said("_VtPayCallback");
    // The adapter sends the code on as a statistic with the stored payment's extra; the extra
    // passed here is not used.
    PlatFormAdapter::sharedInstance()->PayCallback(code, extra.c_str());
}

void PlatformSdk::_VtResume() { Said("_VtResume"); }
void PlatformSdk::_VtPause() { Said("_VtPause"); }

void PlatformSdk::_VtWillEnterForeground() {
    Said("_VtWillEnterForeground");
    // Shown each time the application returns to the foreground, as long as the kit exists.
    if (ChannelKit* kit = Kit("showPausePage")) kit->showPausePage();
}

void PlatformSdk::_VtDidEnterBackground() { Said("_VtDidEnterBackground"); }

void PlatformSdk::SNSInitResult(const KitNotification&) {}

void PlatformSdk::SNSSessionInvalid(const KitNotification&) {}

// Leaving the platform only clears the user-centre flag, so with no game login the next
// _VtPushLogin shows the kit's login again.
void PlatformSdk::SNSleavePlatform(const KitNotification&) { setFromUserCenterLogoutFlag(false); }

void PlatformSdk::SNSPauseExist(const KitNotification&) {
    // Goes to standard error only; nothing in the game reacts to the page closing.
    std::fprintf(stderr, "游戏暂停页已关闭，可以继续游戏了\n");
}

void PlatformSdk::SNSLoginResult(const KitNotification& notification) {
    // A login counts only when the notification's result holds and the kit itself reports being
    // logged in.
    const bool success = notification.Bool("result");
    ChannelKit* kit = ChannelKit::Shared();
    if (kit && kit->isLogined() && success) {
        const std::string userId = kit->loginUin();
        const std::string tokenId = kit->sessionId();
        const std::string userName = kit->nickName();
        LoginData data;
        data["userName"] = userName;
        data["userId"] = userId;
        data["tokenId"] = tokenId;
        // AppId is the decimal text of kChannelAppId.
        data["AppId"] = std::to_string(kChannelAppId);
        // The flag the login server tests for: one byte of code 1.
        data["error_code"] = std::string(1, '\x01');
        // The login is saved before the server check. When fromUC blocks the hand-over now, the
        // next _VtPushLogin falls through to lazyLogin, and there sdkIsLogin is true, so this
        // login is handed over.
        lazyLoginSave(&data, userName, userId, tokenId);
        setSDKIsLogin(true);
        if (getIsCanLoginServer()) lazyLogin();
        return;
    }
    const int error = notification.Int("error");
    CCLog(kLogInfo, "PlatformSdk.SNSLoginResult: no login (result %d, error %d)", success ? 1 : 0, error);
    // Only error -12 while the kit reports login state 0 changes the flags; any other failure
    // leaves just the log line.
    if (error != kErrorCancelled || !kit || kit->currentLoginState() != 0) return;
    if (getLoginFlag()) {
        // The player left the account from the kit's user centre while in
        // the game: the game goes back to its login.
        PlatFormAdapter::sharedInstance()->LogoutCallBack();
        // The flags change only after BackLogin returns, so anything BackLogin asks of this class
        // still sees the earlier flags.
        setLoginFlag(false);
        setFromUserCenterLogoutFlag(true);
        setSDKIsLogin(false);
    } else {
        setFromUserCenterLogoutFlag(false);
        setSDKIsLogin(false);
    }
}

std::string PlatformSdk::BuyResultText(bool success, int error, const ChannelBuyInfo& info) {
    // Error codes without a case of their own get the general failure reason; a success has no
    // reason line.
    std::string text = success ? "购买成功" : "购买失败";
    if (!success) {
        const char* reason = "购买过程发生错误";
        switch (error) {
            case -12: reason = "用户取消操作"; break;
            case -10: reason = "服务端处理失败"; break;
            case -2: reason = "网络连接错误"; break;
            case -4004: reason = "支付订单已提交"; break;
            default: break;
        }
        text += "\n";
        text += reason;
    }
    // The product line is added for success and failure alike, taken from the notification's
    // purchase info.
    text += "\n<productId = " + info.productId + ", productCount = " + std::to_string(info.productCount) +
            ", cooOrderSerial = " + info.cooOrderSerial + ">";
    return text;
}

void PlatformSdk::SNSBuyResult(const KitNotification& notification) {
    const std::string text =
        BuyResultText(notification.Bool("result"), notification.Int("error"), notification.buyInfo);
    // The result reaches only standard error; the adapter is not told.
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Both ignore their argument and return empty.
std::string PlatformSdk::beginPay(const std::string&) { return std::string(); }
std::string PlatformSdk::finishPay(const std::string&) { return std::string(); }

void PlatformSdk::lazyLoginSave(const LoginData* data, const std::string& userName, const std::string& userId,
                                const std::string& tokenId) {
    // Null data clears the saved dictionary rather than keeping the old one.
    g_state.savedDict = data ? *data : LoginData();
    g_state.savedUserName = userName;
    g_state.savedUserId = userId;
    g_state.savedTokenId = tokenId;
}

void PlatformSdk::lazyLogin() {
    // Hands over only while sdkIsLogin holds, and always with code 1.
    if (getSDKIsLogin()) {
        // Set before the hand-over, so a _VtLogout that follows asks the kit to log out.
        setLoginFlag(true);
        // A copy: handing the login over may lead to a new platform login,
        // which replaces the saved one.
        LoginData data = g_state.savedDict;
        const std::string userName = g_state.savedUserName;
        const std::string userId = g_state.savedUserId;
        const std::string tokenId = g_state.savedTokenId;
        PlatFormAdapter::sharedInstance()->LoginCallBack(1, userName.c_str(), userId.c_str(), tokenId.c_str(), &data);
    }
    // Cleared even when nothing was handed over, which ends the user-centre logout state.
    setFromUserCenterLogoutFlag(false);
}

void PlatformSdk::setSDKIsLogin(bool on) { g_state.sdkIsLogin = on; }
bool PlatformSdk::getSDKIsLogin() const { return g_state.sdkIsLogin; }
void PlatformSdk::setLoginFlag(bool on) { g_state.isUserLogin = on; }
bool PlatformSdk::getLoginFlag() const { return g_state.isUserLogin; }
void PlatformSdk::setFromUserCenterLogoutFlag(bool on) { g_state.isFromUserCenterLogout = on; }
bool PlatformSdk::getFromUserCenterLogoutFlag() const { return g_state.isFromUserCenterLogout; }
bool PlatformSdk::getIsCanLoginServer() const { return !g_state.isFromUserCenterLogout; }
// False after a game login or a user-centre logout; _VtPushLogin then reuses the saved login
// instead of showing the kit's screen.
bool PlatformSdk::getIsCanShowLoginView() const { return !g_state.isFromUserCenterLogout && !g_state.isUserLogin; }

void PlatformSdk::setRootViewController(void* controller) {
    // Only stored; in this file nothing besides rootViewController reads it.
    m_rootViewController = controller;
    Said("setRootViewController");
}

}  // namespace kite
