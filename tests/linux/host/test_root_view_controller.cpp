#include <gtest/gtest.h>

#include <string>

#include "kite/platform/linux/HostLinks.h"
#include "linux/RootViewController.h"

namespace kite {
namespace {

TEST(RootViewController, AllOrientationsOnlyOnSystemSix) {
    struct Case {
        const char* version;
        int mask;
    };
    const Case cases[] = {
        {"6.0", 30}, {"6.1", 30}, {"6.1.3", 30}, {"5.1", 24},
        {"7.0", 24}, {"6.2", 24}, {"", 24},      {nullptr, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(null)");
        EXPECT_EQ(RootViewController::OrientationMaskForSystemVersion(c.version), c.mask);
    }
}

TEST(RootViewController, UpdateDialogOpensTheDownloadOnOkOnly) {
    RootViewController controller(CCRectMake(0, 0, 320, 480));
    struct Case {
        int button;
        const char* opened;
    };
    const Case cases[] = {
        {1, "itms-services://?action=download-manifest&url=https://h/app.plist"},
        {0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ClearLastOpenedAddress();
        testing::internal::CaptureStderr();
        controller.popUpdateAlert("New", "Update now", "OK", "Later", "https://h/app.plist");
        EXPECT_TRUE(controller.alertPending());
        EXPECT_TRUE(controller.pressAlertButton(c.button));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("\"New\": Update now [Later] [OK]"), std::string::npos) << err;
        EXPECT_FALSE(controller.alertPending());
        EXPECT_EQ(LastOpenedAddress(), c.opened);
    }

    testing::internal::CaptureStderr();
    EXPECT_FALSE(controller.pressAlertButton(1));  // nothing waits
    controller.popUpdateAlert(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(controller.pressAlertButton(2));
    EXPECT_TRUE(controller.alertPending());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no button 2"), std::string::npos);
}

}  // namespace
}  // namespace kite
