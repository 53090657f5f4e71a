/*
 * Keeps the scheduled notifications in one in-process list in insertion order. After each change
 * the whole list is written to the store file, and when a store is set the list is replaced by
 * that file's contents. Scheduling replaces by id: an earlier notification with the same id is
 * removed first. Fire times come from Now, so a host or test can set the clock.
 */
#include "kite/platform/linux/NotificationService.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "kite/platform/linux/ImageCodec.h"

namespace kite {

namespace {

std::vector<LocalNotification> s_scheduled;
std::string s_storeFile;
std::function<std::time_t()> s_clock;

// An empty function object counts as no clock.
std::time_t Now() { return s_clock ? s_clock() : std::time(nullptr); }

// One record a notification: "id fireTime repeat badge bodyLength\n" and the
// body's bytes, so a body may hold any text, line breaks included.
void Save() {
    // With no store file the list lives in memory only. A failed write is logged, and the list in
    // memory is kept as it is.
    if (s_storeFile.empty()) return;
    std::ostringstream out;
    for (const LocalNotification& n : s_scheduled)
        out << n.id << ' ' << static_cast<long long>(n.fireTime) << ' ' << int(n.repeat) << ' '
            << n.badge << ' ' << n.body.size() << '\n'
            << n.body;
    const std::string bytes = out.str();
    if (!WriteFileAtomically(s_storeFile, bytes.data(), bytes.size()))
        std::fprintf(stderr, "local notifications cannot be saved to %s\n", s_storeFile.c_str());
}

void Load() {
    s_scheduled.clear();
    std::ifstream in(s_storeFile, std::ios::binary);
    if (!in) return;
    for (;;) {
        LocalNotification n;
        long long fire = 0;
        int repeat = 0;
        size_t length = 0;
        // Reading stops at the first record that does not parse, and every record read before it
        // is kept. The end of the file also ends the loop here.
        if (!(in >> n.id >> fire >> repeat >> n.badge >> length)) break;
        // The byte right after the length must be the line break. The repeat must lie in 0..5. The
        // body is capped at 1 MiB (1 << 20), so a damaged length cannot ask for a huge allocation.
        if (in.get() != '\n' || repeat < 0 || repeat > int(RepeatInterval::kYear) ||
            length > (1u << 20)) {
            std::fprintf(stderr, "local notification store %s is damaged\n", s_storeFile.c_str());
            break;
        }
        n.body.resize(length);
        if (length && !in.read(&n.body[0], std::streamsize(length))) {
            std::fprintf(stderr, "local notification store %s is cut short\n", s_storeFile.c_str());
            break;
        }
        n.fireTime = std::time_t(fire);
        n.repeat = RepeatInterval(repeat);
        s_scheduled.push_back(std::move(n));
    }
}

}  // namespace

RepeatInterval RepeatIntervalForMinutes(int repeatMinutes) {
    // Each threshold is the next interval's length in minutes. For example, 90 gives kHour and
    // 1440 gives kDay. Anything below 60, zero and negatives included, gives kNever.
    if (repeatMinutes < 60) return RepeatInterval::kNever;
    if (repeatMinutes < 1440) return RepeatInterval::kHour;
    if (repeatMinutes < 10080) return RepeatInterval::kDay;
    if (repeatMinutes < 43200) return RepeatInterval::kWeek;
    if (repeatMinutes < 525600) return RepeatInterval::kMonth;
    return RepeatInterval::kYear;
}

bool NotificationService::scheduleNotification(int id, int delayMinutes, const char*,
                                               const char* body, int repeatMinutes) {
    // Removing the old notification first means scheduling keeps at most one per id. That removal
    // also saves, so the store may be written twice.
    unscheduleNotification(id);
    LocalNotification n;
    n.id = id;
    // A negative delay fires now. A delay of 5 gives Now() + 300 seconds.
    n.fireTime = Now() + std::time_t(delayMinutes < 0 ? 0 : delayMinutes) * 60;
    n.body = body ? body : "";
    n.repeat = RepeatIntervalForMinutes(repeatMinutes);
    s_scheduled.push_back(std::move(n));
    Save();
    std::fprintf(stderr, "local notification %d scheduled (not shown on Linux)\n", id);
    return true;
}

bool NotificationService::unscheduleNotification(int id) {
    for (auto it = s_scheduled.begin(); it != s_scheduled.end(); ++it) {
        if (it->id != id) continue;
        // Only the first match is erased. Returning at once avoids stepping an iterator that erase
        // has invalidated.
        s_scheduled.erase(it);
        Save();
        return true;
    }
    return false;
}

bool NotificationService::unscheduleAllNotifications() {
    s_scheduled.clear();
    Save();
    return true;
}

void NotificationService::SetStoreFile(const std::string& path) {
    s_storeFile = path;
    // An empty path leaves the current list untouched, and later saves are skipped.
    if (path.empty()) return;
    Load();
}

const std::vector<LocalNotification>& NotificationService::Scheduled() { return s_scheduled; }

void NotificationService::SetClock(std::function<std::time_t()> clock) { s_clock = std::move(clock); }

}  // namespace kite
