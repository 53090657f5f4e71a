/*
 * Tests the Linux notification service with its clock fixed at 1000000 and its store in a scratch
 * file. It checks how a repeat time in minutes picks an interval, how scheduling replaces and
 * cancels by id, how the list is read back after a reload, and what a damaged store keeps. An
 * empty store name detaches the file, after which the list changes in memory only. stderr is
 * captured through each test and collected in TearDown.
 */
#include <gtest/gtest.h>

#include <string>

#include "kite/platform/linux/NotificationService.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fire times are this value plus the delay in minutes times 60.
        NotificationService::SetClock([] { return std::time_t(1000000); });
        NotificationService::SetStoreFile(m_dir / "notifications");
        testing::internal::CaptureStderr();
    }
    void TearDown() override {
        m_stderr = testing::internal::GetCapturedStderr();
        // The file is detached before the list is cleared, so clearing leaves the store file
        // untouched.
        NotificationService::SetStoreFile("");
        NotificationService::unscheduleAllNotifications();
        NotificationService::SetClock(nullptr);
    }
    test::ScratchDir m_dir;
    std::string m_stderr;
};

TEST_F(NotificationTest, RepeatMinutesPickTheFirstMatchingInterval) {
    struct Case {
        int minutes;
        RepeatInterval want;
    };
    // The thresholds are the minutes in an hour (60), a day (1440), a week (10080), 30 days
    // (43200) and 365 days (525600); anything below 60, negatives included, never repeats.
    const Case cases[] = {
        {-5, RepeatInterval::kNever},     {59, RepeatInterval::kNever},
        {60, RepeatInterval::kHour},      {1439, RepeatInterval::kHour},
        {1440, RepeatInterval::kDay},     {10079, RepeatInterval::kDay},
        {10080, RepeatInterval::kWeek},   {43199, RepeatInterval::kWeek},
        {43200, RepeatInterval::kMonth},  {525599, RepeatInterval::kMonth},
        {525600, RepeatInterval::kYear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(RepeatIntervalForMinutes(c.minutes), c.want);
    }
}

TEST_F(NotificationTest, ScheduleReplacesTheSameIdAndCancelsById) {
    EXPECT_TRUE(NotificationService::scheduleNotification(1, 10, "t", "first", 0));
    EXPECT_TRUE(NotificationService::scheduleNotification(2, -3, "t", "now", 60));
    // Id 1 again: its first entry is replaced rather than joined by a second, so two entries
    // remain.
    EXPECT_TRUE(NotificationService::scheduleNotification(1, 20, "t", "later", 1440));

    const auto& list = NotificationService::Scheduled();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 2);
    EXPECT_EQ(list[0].fireTime, 1000000);  // a negative delay fires at once
    EXPECT_EQ(list[1].id, 1);
    EXPECT_EQ(list[1].body, "later");
    // A 20-minute delay lands 1200 seconds after the fixed clock.
    EXPECT_EQ(list[1].fireTime, 1000000 + 20 * 60);
    EXPECT_EQ(list[1].repeat, RepeatInterval::kDay);
    EXPECT_EQ(list[1].badge, 1);

    // Cancelling an unknown id, or one already cancelled, returns false.
    EXPECT_FALSE(NotificationService::unscheduleNotification(3));
    EXPECT_TRUE(NotificationService::unscheduleNotification(1));
    EXPECT_FALSE(NotificationService::unscheduleNotification(1));
    EXPECT_EQ(NotificationService::Scheduled().size(), 1u);
}

TEST_F(NotificationTest, StoreSurvivesAReload) {
    const std::string longBody(8000, 'x');
    NotificationService::scheduleNotification(5, 1, "t", "two\nlines", 60);
    // 600000 minutes is past the year's 525600, so this entry repeats yearly.
    NotificationService::scheduleNotification(6, 2, "t", longBody.c_str(), 600000);
    NotificationService::scheduleNotification(7, 2, "t", "", 0);

    // Detaching and clearing empties memory but not the file, so reattaching reads the three
    // entries back from disk.
    NotificationService::SetStoreFile("");
    NotificationService::unscheduleAllNotifications();  // memory only, the file stays
    NotificationService::SetStoreFile(m_dir / "notifications");

    const auto& list = NotificationService::Scheduled();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].body, "two\nlines");
    EXPECT_EQ(list[0].repeat, RepeatInterval::kHour);
    EXPECT_EQ(list[1].body, longBody);
    EXPECT_EQ(list[1].repeat, RepeatInterval::kYear);
    EXPECT_EQ(list[2].body, "");
    EXPECT_EQ(list[2].fireTime, 1000000 + 120);
}

TEST_F(NotificationTest, DamagedStoreKeepsTheWholeRecordsAndSaysSo) {
    NotificationService::scheduleNotification(5, 1, "t", "kept", 0);
    NotificationService::SetStoreFile("");
    // A partial record is appended after the one whole record.
    m_dir.Write("notifications", test::ScratchDir::ReadAll(m_dir / "notifications") +
                                     "6 100 0 1 50\ncut");
    NotificationService::SetStoreFile(m_dir / "notifications");
    ASSERT_EQ(NotificationService::Scheduled().size(), 1u);
    EXPECT_EQ(NotificationService::Scheduled()[0].body, "kept");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cut short"), std::string::npos);
    EXPECT_NE(err.find("not shown on Linux"), std::string::npos);
    // TearDown reads the captured stderr, so a capture must be running again when it does.
    testing::internal::CaptureStderr();
}

}  // namespace
}  // namespace kite
