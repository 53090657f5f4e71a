// PlatFormAdapter: the engine-side front of the channel platform, the one
// object through which the login scenes, the loading manager, the
// application and the scripts (their PlatformAdapter table) reach the
// channel kit classes (PlatformSdk.h), and through which those report a
// login, a logout or a payment back.
//
// It keeps the background login scene waiting for a platform login (its
// parent scene), the last login data and the payment details the scripts set
// before they open the payment. It never talks to the channel kit itself:
// every request goes to the shared kit class object or to the shell's root
// view controller (the login screen, at most once every 3 seconds there).
//
// A scene that goes away takes itself off (ClearParentScene), so a login the
// kit reports later (a re-login from its user centre) is dropped with a log
// line instead of reaching a freed scene. The scripts' table reaches the
// adapter through the front the bindings declare (PlatformAdapterFront.h),
// registered here on first use. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace kite {

class CCBackgroupLoginScene;

typedef std::map<std::string, std::string> LoginData;

// What the adapter asks of the shell's root view controller, which the shell
// registers with CCApplication::setRootViewController.
class PlatformLoginViewHost {
public:
    // Shows the channel's login unless it was shown less than 3 s ago.
    virtual void pushLoginView() = 0;

protected:
    virtual ~PlatformLoginViewHost() {}
};

// The details of the next payment, in the order the scripts give them.
class PayInfo {
public:
    int32_t chargeId = 0;
    int32_t amount = 0;
    int32_t price = 0;
    float exchangeRate = 0;
    int32_t uid = 0;
    int32_t sid = 0;
    int32_t rid = 0;
    std::string platformUserId;
    std::string platformUserName;
    std::string serverName;
    std::string moneyName;
    std::string roleName;
    std::string extra;
    std::string ext1;
    std::string ext2;
    std::string ext3;
};

class PlatFormAdapter {
public:
    // The user centre opens at most once in this many whole seconds.
    static constexpr int64_t minPanelTimeClick = 3;

    // Made on first use (no parent scene, no login data).
    static PlatFormAdapter* sharedInstance();
    // The adapter when one was made, else null.
    static PlatFormAdapter* existingInstance();
    // Deletes the adapter and the payment details.
    static void Free();

    // The scene the next login result goes to; not owned.
    void InitParentScene(CCBackgroupLoginScene* scene);
    // Forgets the parent scene when it is `scene` (which is going away).
    void ClearParentScene(CCBackgroupLoginScene* scene);
    CCBackgroupLoginScene* GetParentScene() const { return m_parentScene; }

    // Asks the shell's root view controller for the platform's login.
    void OpenLogin();
    std::string getChannelId();
    std::string getPlatformAppId();
    // A platform login: the data (when given) replaces the adapter's, then
    // the parent scene hears of it; without a parent it is dropped (logged).
    // The three texts are not used.
    void LoginCallBack(int code, const char* userName, const char* userId, const char* token,
                       const LoginData* data);
    void Logout();
    // The player left the account from the platform: the game's BackLogin.
    void LogoutCallBack();
    void update() {}

    void setPayInfo(int chargeId, int amount, int price, int uid, int sid, int rid, const char* platformUserId,
                    const char* platformUserName, const char* serverName, const char* moneyName, float exchangeRate,
                    const char* roleName, const char* extra, const char* ext1, const char* ext2, const char* ext3);
    // The kit class's answer; "" (and code -3 to PayCallback) without
    // payment details.
    std::string OpenPay();
    void PayCallback(int code, const char* message);
    std::string SetUserInfo(int pid, int sid, int rid, const char* platformUserId, const char* platformUserName,
                            const char* serverName, const char* roleName, int roleLevel, const char* extraInfo);
    std::string OpenUserPanel();
    void SendStatistic(int code, const char* message) {
        (void)code;
        (void)message;
    }

    const LoginData& GetLoginData() const { return m_loginData; }
    // Null until the first setPayInfo.
    static const PayInfo* GetPayInfo();

    // Seconds since 1970 for the user centre's throttle; the system clock
    // when null.
    static void SetClockForTest(std::function<int64_t()> clock);

private:
    PlatFormAdapter() {}

    CCBackgroupLoginScene* m_parentScene = nullptr;
    LoginData m_loginData;
};

}  // namespace kite
