// The channel kit classes: the one road between the engine's adapter
// (PlatFormAdapter.h) and the shell on one side and the channel platform's
// kit (ChannelKit.h) on the other.
//
// PlatformSdkAbstract is the message interface the adapter and the shell
// send, one virtual member per message, each with a harmless default.
// PlatformSdk implements it for the channel kit: it initialises the kit and
// listens to its six notifications, turns a finished platform login into
// login data for the adapter and keeps that login so a later request reuses
// it without showing the kit's screen, logs out, shows the pause page when
// the application comes back and starts purchases.
//
// Three flags decide what a login request does (module state, shared by
// every caller):
//
//   situation                              sdkIsLogin isUserLogin fromUC  next _VtPushLogin
//   start                                  true       false       false   kit login + toolbar
//   platform login handed to the game      true       true        false   hands it over again
//   user-centre logout after a game login  false      false       true    only clears fromUC
//   after that request                     false      false       false   kit login + toolbar
//   cancelled without a game login         false      false       false   kit login + toolbar
//
// Every message but the four queries (_VtGet...) logs "PlatformSdk:
// <message>" and notes "PlatformSdk::<message>" in the stand-ins' record,
// where the shell's tests read the order of its calls. The channel's answers only reach the system
// log, standing in as standard error: the pause page's close and the
// purchase results. Main thread only.
#pragma once

#include <map>
#include <string>

#include "Classes/ChannelKit.h"

namespace kite {

typedef std::map<std::string, std::string> LoginData;

class PlatformSdkAbstract {
public:
    virtual ~PlatformSdkAbstract() {}

    virtual void _VtInit();
    virtual void _VtPushLogin();
    virtual void _VtLoginWithUsername(const std::string& username, const std::string& password,
                                      const LoginData* param);
    virtual void _VtLogout(const std::string& text);
    virtual bool _VtGetLoginState(const std::string& text);
    virtual std::string _VtGetChannelId();
    virtual std::string _VtGetPlatformAppId();
    virtual std::string _VtGetError(const std::string& text);
    virtual std::string _VtPayWithAmount(int amount, int chargeId, int price, int uid, int sid, int rid,
                                         const std::string& platformUserId, const std::string& platformUserName,
                                         const std::string& serverName, const std::string& moneyName,
                                         float exchangeRate, const std::string& roleName, const std::string& extra,
                                         const std::string& ext1, const std::string& ext2, const std::string& ext3,
                                         const LoginData* dict);
    virtual std::string _VtOpenPay();
    virtual void _VtSendStatistic(int code, const std::string& message);
    virtual void _VtOpenUserPanel();
    virtual void _VtSetUserInfoWithPid(int pid, int sid, int rid, const std::string& platformUserId,
                                       const std::string& platformUserName, const std::string& serverName,
                                       const std::string& roleName, int roleLevel, const std::string& extraInfo);
    virtual void _VtPayCallback(int code, const std::string& extra);
    virtual void _VtResume();
    virtual void _VtPause();
    virtual void _VtWillEnterForeground();
    virtual void _VtDidEnterBackground();
};

class PlatformSdk : public PlatformSdkAbstract {
public:
    // The numbers the channel gave this game: the kit is initialised with
    // them and the login data carries the id as "AppId".
    static constexpr int kChannelAppId = 100001;
    static const char* const kChannelAppKey;  // 48 lower-case hex digits

    // The shared instance, made on the first call.
    static PlatformSdk* sharedVtSdk();

    void _VtInit() override;
    void _VtPushLogin() override;
    void _VtLoginWithUsername(const std::string& username, const std::string& password,
                              const LoginData* param) override;
    void _VtLogout(const std::string& text) override;
    bool _VtGetLoginState(const std::string& text) override;
    std::string _VtGetChannelId() override;
    std::string _VtGetPlatformAppId() override;
    std::string _VtGetError(const std::string& text) override;
    std::string _VtPayWithAmount(int amount, int chargeId, int price, int uid, int sid, int rid,
                                 const std::string& platformUserId, const std::string& platformUserName,
                                 const std::string& serverName, const std::string& moneyName, float exchangeRate,
                                 const std::string& roleName, const std::string& extra, const std::string& ext1,
                                 const std::string& ext2, const std::string& ext3, const LoginData* dict) override;
    void _VtSetUserInfoWithPid(int pid, int sid, int rid, const std::string& platformUserId,
                               const std::string& platformUserName, const std::string& serverName,
                               const std::string& roleName, int roleLevel, const std::string& extraInfo) override;
    void _VtPayCallback(int code, const std::string& extra) override;
    void _VtResume() override;
    void _VtPause() override;
    void _VtWillEnterForeground() override;
    void _VtDidEnterBackground() override;

    // The kit's notifications.
    void SNSInitResult(const KitNotification& notification);
    void SNSLoginResult(const KitNotification& notification);
    void SNSSessionInvalid(const KitNotification& notification);
    void SNSleavePlatform(const KitNotification& notification);
    void SNSPauseExist(const KitNotification& notification);
    void SNSBuyResult(const KitNotification& notification);

    std::string beginPay(const std::string& text);
    std::string finishPay(const std::string& text);
    // Keeps the login for a later request.
    void lazyLoginSave(const LoginData* data, const std::string& userName, const std::string& userId,
                       const std::string& tokenId);
    // Hands the kept login to the adapter when there is one; clears the
    // user-centre flag in any case.
    void lazyLogin();

    void setSDKIsLogin(bool on);
    bool getSDKIsLogin() const;
    void setLoginFlag(bool on);
    bool getLoginFlag() const;
    void setFromUserCenterLogoutFlag(bool on);
    bool getFromUserCenterLogoutFlag() const;
    bool getIsCanLoginServer() const;
    bool getIsCanShowLoginView() const;

    // The view controller the kit's screens are shown on (the shell's root
    // view controller); not owned, null until the shell sets it.
    void* rootViewController() const { return m_rootViewController; }
    void setRootViewController(void* controller);

    // What a purchase result says: "购买成功", or "购买失败", a line break and
    // the reason for the error; then the purchase's product, count and order.
    static std::string BuyResultText(bool success, int error, const ChannelBuyInfo& info);

    // The module state as at start, no observers and no view controller.
    static void ResetForTest();

private:
    PlatformSdk() {}
    void* m_rootViewController = nullptr;
};

}  // namespace kite
