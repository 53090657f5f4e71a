// The host's application main around the launch: what the launch handler's
// scripts do to the shell's services is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/HostSystem.h"
#include "kite/platform/linux/NotificationService.h"
#include "linux/HostMain.h"
#include "linux/HostOptions.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

// A launch handler that cancels one stored notification, schedules another
// and then fails, so the host returns before its frame loop.
class SchedulingApplication : public CCApplication {
public:
    bool applicationDidFinishLaunching() override {
        cancelled = NotificationService::unscheduleNotification(7);
        NotificationService::scheduleNotification(42, 5, "", "come back", 0);
        return false;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    bool cancelled = false;
};

std::vector<int> StoredIds(const std::string& store) {
    NotificationService::SetStoreFile(store);
    std::vector<int> ids;
    for (const LocalNotification& n : NotificationService::Scheduled()) ids.push_back(n.id);
    NotificationService::SetStoreFile("");
    return ids;
}

TEST(HostMain, NotificationsTheLaunchHandlerChangesAreStored) {
    test::ScratchDir dir;
    std::filesystem::create_directories(dir / "Caches");
    HostSystem::setCachesFolder(dir / "Caches");
    const std::string store = dir / "Caches/local_notifications";
    // An earlier run left notifications 7 and 8.
    NotificationService::SetStoreFile(store);
    NotificationService::scheduleNotification(7, 1, "", "seven", 0);
    NotificationService::scheduleNotification(8, 1, "", "eight", 0);
    NotificationService::SetStoreFile("");
    NotificationService::unscheduleAllNotifications();  // a new process: nothing in memory

    SchedulingApplication app;
    testing::internal::CaptureStderr();
    EXPECT_EQ(HostMain(HostOptions()), 1);
    testing::internal::GetCapturedStderr();

    EXPECT_TRUE(app.cancelled) << "the stored notification was there to cancel";
    EXPECT_EQ(StoredIds(store), (std::vector<int>{8, 42}));
    NotificationService::unscheduleAllNotifications();
    HostSystem::reset();
}

}  // namespace
}  // namespace kite
