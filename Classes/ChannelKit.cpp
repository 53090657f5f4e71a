/*
 * Keeps the kit's notification names, its default notification centre and the registered kit
 * pointer. The centre stores observers in one list, giving each entry a rising id. Post walks a
 * copy of that list and checks each id against the live list, so handlers may add or remove
 * observers while a post runs.
 */
#include "Classes/ChannelKit.h"

#include <climits>
#include <utility>

namespace kite {

const char* const kKitInitNotification = "init";
const char* const kKitLoginNotification = "login";
const char* const kKitSessionInvalidNotification = "session-invalid";
const char* const kKitLeaveNotification = "leave";
const char* const kKitPauseClosedNotification = "pause-closed";
const char* const kKitBuyNotification = "buy";

namespace {
ChannelKit* g_sharedKit = nullptr;
}

// A missing key and a value outside int range both read as 0, so 3000000000 gives 0 and Bool of it
// gives false.
int KitNotification::Int(const std::string& key) const {
    auto found = entries.find(key);
    if (found == entries.end()) return 0;
    // An integer entry read as an int, as the platform's number would be.
    if (found->second > INT_MAX || found->second < INT_MIN) return 0;
    return static_cast<int>(found->second);
}

KitNotificationCenter& KitNotificationCenter::defaultCenter() {
    static KitNotificationCenter center;
    return center;
}

void KitNotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler) {
    // Duplicates are kept: an observer added twice for one name is called twice per post.
    m_entries.push_back({m_nextId++, observer, name, std::move(handler)});
}

// Rebuilds the list without the observer's entries and leaves the others in their order.
void KitNotificationCenter::removeObserver(const void* observer) {
    std::vector<Entry> kept;
    for (Entry& entry : m_entries)
        if (entry.observer != observer) kept.push_back(std::move(entry));
    m_entries.swap(kept);
}

void KitNotificationCenter::post(const KitNotification& notification) {
    // Observers may add or remove observers while they are called: walk a
    // copy, and skip those gone by the time their turn comes.
    const std::vector<Entry> entries = m_entries;
    for (const Entry& entry : entries) {
        if (entry.name != notification.name) continue;
        bool live = false;
        // An observer added during this post is not in the copy, so it is first called by the next
        // post.
        for (const Entry& current : m_entries) live = live || current.id == entry.id;
        if (live) entry.handler(notification);
    }
}

std::vector<std::string> KitNotificationCenter::namesObservedBy(const void* observer) const {
    std::vector<std::string> names;
    for (const Entry& entry : m_entries)
        if (entry.observer == observer) names.push_back(entry.name);
    return names;
}

ChannelKit* ChannelKit::Shared() { return g_sharedKit; }

void ChannelKit::SetShared(ChannelKit* kit) { g_sharedKit = kit; }

}  // namespace kite
