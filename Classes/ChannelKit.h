// ChannelKit: the channel platform's kit as the channel kit classes
// (PlatformSdk.h) see it: account login with its toolbar, logout, the pause
// page and asynchronous purchases, with results coming back as notifications
// on the kit's default notification centre.
//
// There is no channel kit on Linux: the host registers a stand-in of its own
// (linux/HostChannelKit.h) with SetShared; until one is registered Shared()
// answers null and the kit classes log and do nothing. The kit posts its
// notifications from the host's run loop between frames, never from inside
// one of its operations, so an observer may call the kit again.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kite {

// What the kit is initialised with: the channel's numbers for this game.
struct ChannelKitConfig {
    int appId = 0;
    std::string appKey;
    int versionCheckLevel = 0;
    int orientation = 0;
};

// One purchase, as the kit takes it and hands it back with its result.
struct ChannelBuyInfo {
    std::string cooOrderSerial;
    std::string productId;
    std::string productName;
    float productPrice = 0;
    float productOrignalPrice = 0;
    int productCount = 0;
};

// The kit's notifications.
extern const char* const kKitInitNotification;            // "init": no entries
extern const char* const kKitLoginNotification;           // "login": "result", "error"
extern const char* const kKitSessionInvalidNotification;  // "session-invalid": no entries
extern const char* const kKitLeaveNotification;           // "leave": no entries
extern const char* const kKitPauseClosedNotification;     // "pause-closed": no entries
extern const char* const kKitBuyNotification;             // "buy": "result", "error", buy info

// A notification with its user information. Entries are numbers; one that
// is missing reads as false or 0, as an empty dictionary's would.
struct KitNotification {
    std::string name;
    std::map<std::string, int64_t> entries;
    bool hasBuyInfo = false;
    ChannelBuyInfo buyInfo;

    bool Bool(const std::string& key) const { return Int(key) != 0; }
    int Int(const std::string& key) const;
};

// The kit's default notification centre: observers by notification name,
// called in the order they were added.
class KitNotificationCenter {
public:
    using Handler = std::function<void(const KitNotification&)>;

    static KitNotificationCenter& defaultCenter();

    void addObserver(const void* observer, const std::string& name, Handler handler);
    // Every registration of the observer.
    void removeObserver(const void* observer);
    // Calls the observers of the notification's name. An observer removed by
    // an earlier one of the same post is not called.
    void post(const KitNotification& notification);
    // The names the observer is registered for, in registration order.
    std::vector<std::string> namesObservedBy(const void* observer) const;

private:
    struct Entry {
        uint64_t id;
        const void* observer;
        std::string name;
        Handler handler;
    };
    std::vector<Entry> m_entries;
    uint64_t m_nextId = 1;
};

class ChannelKit {
public:
    virtual ~ChannelKit() {}

    // The registered kit, null when the host registered none.
    static ChannelKit* Shared();
    // Null forgets it. Not owned.
    static void SetShared(ChannelKit* kit);

    virtual void initialise(const ChannelKitConfig& config) = 0;
    // Shows the login screen; its outcome arrives as the login notification.
    virtual void showLogin(int flag) = 0;
    virtual void showToolbar(int place) = 0;
    virtual void logout(int flag) = 0;
    // Closing the page posts the pause-closed notification.
    virtual void showPausePage() = 0;
    virtual bool isLogined() const = 0;
    virtual std::string loginUin() const = 0;
    virtual std::string sessionId() const = 0;
    virtual std::string nickName() const = 0;
    // 0: not logged in.
    virtual int currentLoginState() const = 0;
    // The result arrives as the buy notification.
    virtual int buyAsync(const ChannelBuyInfo& info) = 0;
};

}  // namespace kite
