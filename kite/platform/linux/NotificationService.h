// NotificationService: local notifications scheduled by numeric id. Linux has
// no notification centre, so the host keeps them in an in-process list that
// is saved to a store file (set by the host, in the cache folder) after every
// change and read back when the store is set, so they outlive the process as
// on a device. They are never shown; each schedule says so on standard error.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace kite {

enum class RepeatInterval { kNever = 0, kHour, kDay, kWeek, kMonth, kYear };

// The interval a repeat of `repeatMinutes` stands for.
RepeatInterval RepeatIntervalForMinutes(int repeatMinutes);

struct LocalNotification {
    int id = 0;                // the user-info "id"
    std::time_t fireTime = 0;  // seconds since 1970
    std::string body;
    int badge = 1;
    RepeatInterval repeat = RepeatInterval::kNever;
};

class NotificationService {
public:
    // Always true; `text` has no use here.
    static bool scheduleNotification(int id, int delayMinutes, const char* text, const char* body,
                                     int repeatMinutes);
    // True when a notification with that id was cancelled.
    static bool unscheduleNotification(int id);
    static bool unscheduleAllNotifications();
    static bool readyForNotificationService() { return true; }
    static bool setPushPollRequestUrlString(const char*, const char*, int, int, int, int) {
        return true;
    }

    // ---- host ----
    // Where the list lives; replaces the list in memory by the file's (empty
    // when there is none). An empty path keeps the list in memory only.
    static void SetStoreFile(const std::string& path);
    static const std::vector<LocalNotification>& Scheduled();
    // Seconds since 1970; the system clock when none is set.
    static void SetClock(std::function<std::time_t()> clock);
};

}  // namespace kite
