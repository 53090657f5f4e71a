/*
 * Keeps one global list of registrations, guarded by one mutex; each has a token, a notification
 * name, a handler and a serial. Posting copies the matching registrations under the lock and then
 * calls them outside it. A registration removed in the meantime is skipped, found by its serial.
 * Handlers added during a post wait for the next post.
 */
#include "KiteAudio/linux/CDNotifications.h"

#include <mutex>
#include <vector>

#include "KiteAudio/linux/CDConfig.h"

const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";
const char* const kCDN_BadAlContext = "kCDN_BadAlContext";
const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";
const char* const UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

namespace {

struct Registration {
    const void* token;
    std::string name;
    CDNotificationCenter::Handler handler;
    // Unique for each addObserver call, so a registration that was removed and added again is not
    // taken for the old one.
    unsigned serial;
};

// The buffer loader posts from its own thread, so the list is locked; the
// lock is never held while a handler runs, because handlers add and remove.
std::mutex g_mutex;
std::vector<Registration> g_observers;
unsigned g_nextSerial = 1;

bool stillRegistered(unsigned serial) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Registration& r : g_observers)
        if (r.serial == serial) return true;
    return false;
}

}  // namespace

void CDNotificationCenter::addObserver(const void* token, const std::string& name, Handler handler) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_observers.push_back({token, name, std::move(handler), g_nextSerial++});
}

void CDNotificationCenter::removeObserver(const void* token) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Walks backwards so that erasing an entry does not shift the entries still to be checked.
    for (size_t i = g_observers.size(); i-- > 0;)
        if (g_observers[i].token == token) g_observers.erase(g_observers.begin() + i);
}

void CDNotificationCenter::postNotification(const std::string& name) {
    std::vector<Registration> matching;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const Registration& r : g_observers)
            if (r.name == name) matching.push_back(r);
    }
    for (const Registration& r : matching)
        if (stillRegistered(r.serial)) r.handler();
}
