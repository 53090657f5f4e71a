// The root view controller's stand-ins for the system screens: orientation,
// the login throttle, the update dialog, the photo picker and the pay view.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Classes/PlatformSdk.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/HostLinks.h"
#include "kite/platform/linux/HostSystem.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/platform/linux/ImagePicker.h"
#include "linux/EventScript.h"
#include "linux/RootViewController.h"
#include "tests/kite/core/director_fixture.h"
#include "tests/support/recording_script_engine.h"
#include "tests/support/picture_files.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using test::ScriptArg;
using Calls = std::vector<std::string>;

// Counts occurrences of needle rather than lines. The search resumes one character past each
// match, so overlapping matches count too.
size_t Lines(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

// Only 6.0 and 6.1, including 6.1.3, give 30. 6.2, other versions, an empty string and null give
// 24.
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

// TearDown clears the state a test can leave behind: the registered root controller, the picker
// instance, the login clock and throttle, and HostSystem, before the base fixture's teardown.
class ShellScreensTest : public test::DirectorTest {
protected:
    void TearDown() override {
        CCApplication::setRootViewController(nullptr);
        ImagePicker::Free();
        RootViewController::SetLoginClock(nullptr);
        RootViewController::ResetLoginThrottle();
        HostSystem::reset();
        DirectorTest::TearDown();
    }
    // The controller is registered through its RootViewServices base, the type
    // setRootViewController takes.
    void Register(RootViewController* controller) {
        CCApplication::setRootViewController(static_cast<RootViewServices*>(controller));
    }
};

// Every push hands the controller to PlatformSdk, but the login view is shown only when at least 3
// s have passed since the last push that showed it. 0 shows; 2 is 2 s after 0 and is refused; 3
// shows; 5 is 2 s after 3 and is refused; 6 shows.
TEST_F(ShellScreensTest, LoginAtMostOnceEveryThreeSeconds) {
    int64_t t = 0;
    // t is captured by reference, so setting it moves the clock.
    RootViewController::SetLoginClock([&t] { return 1700000000 + t; });
    RootViewController controller(CCRectMake(0, 0, 320, 480));
    struct Case {
        int64_t t;
        bool shown;
    };
    // Measured from the last accepted request, not the last request.
    const Case cases[] = {{0, true}, {2, false}, {3, true}, {5, false}, {6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        t = c.t;
        const size_t mark = Mark();
        controller.pushLoginView();
        Calls want{"PlatformSdk::setRootViewController"};
        if (c.shown) want.push_back("PlatformSdk::_VtPushLogin");
        EXPECT_EQ(Since(mark, {"PlatformSdk"}), want);
    }
    EXPECT_EQ(PlatformSdk::sharedVtSdk()->rootViewController(), static_cast<void*>(&controller));
}

// The dialog waits until a button is pressed and prints its title, message and buttons to standard
// error. Button 1 opens the download address built from the given plist address; button 0 opens
// nothing.
TEST_F(ShellScreensTest, UpdateDialogOpensTheDownloadOnOkOnly) {
    RootViewController controller(CCRectMake(0, 0, 320, 480));
    Register(&controller);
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
        CCDevice::popUpdateMessage("New", "Update now", "OK", "Later", "https://h/app.plist");
        EXPECT_TRUE(controller.alertPending());
        EXPECT_EQ(LastOpenedAddress(), "") << "nothing before a button is pressed";
        EXPECT_TRUE(PressUpdateAlertButton(c.button));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("\"New\": Update now [Later] [OK]"), std::string::npos) << err;
        EXPECT_FALSE(controller.alertPending());
        EXPECT_EQ(LastOpenedAddress(), c.opened);
    }

    testing::internal::CaptureStderr();
    EXPECT_FALSE(PressUpdateAlertButton(1));  // nothing waits
    // Even with null texts an alert waits. Pressing button 2 is refused with "no button 2" and
    // leaves the alert waiting. With no controller registered, no button can be pressed.
    controller.popUpdateAlert(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(PressUpdateAlertButton(2));
    EXPECT_TRUE(controller.alertPending());
    CCApplication::setRootViewController(nullptr);
    EXPECT_FALSE(PressUpdateAlertButton(0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no button 2"), std::string::npos) << err;
    EXPECT_NE(err.find("no root view controller to press button 0 on"), std::string::npos) << err;
}

TEST_F(ShellScreensTest, TheEventsFilePressesTheDialogAtItsFrame) {
    RootViewController controller(CCRectMake(0, 0, 320, 480));
    Register(&controller);
    ClearLastOpenedAddress();
    testing::internal::CaptureStderr();
    CCDevice::popUpdateMessage("New", "Update now", "OK", "Later", "https://h/app.plist");
    EventScript script;
    // The script's alert verb presses button 1 at frame 3 and not before.
    ASSERT_TRUE(script.parse("3 alert 1\n"));
    script.post(2);
    EXPECT_TRUE(controller.alertPending());
    script.post(3);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(controller.alertPending());
    EXPECT_EQ(LastOpenedAddress(), "itms-services://?action=download-manifest&url=https://h/app.plist");
}

using test::PictureSize;
using test::WriteJpeg;

// On the iphone5 profile the director pauses while picking, but not on ipad. pumpPicker delivers
// the pick: it copies the source as imagepicker_<time>.jpg using the pump's time, calls
// OnPickFinish with true and that name, and unpauses.
TEST_F(ShellScreensTest, PickerCoversTheGameOnThePhoneOnly) {
    Start();
    AttachView();
    test::ScratchDir dir;
    WriteJpeg(dir / "source.jpg", 40, 30);
    test::ScopedRecordingEngine engine(1);
    struct Case {
        const char* device;
        bool pausedWhilePicking;
    };
    const Case cases[] = {{"iphone5", true}, {"ipad", false}};
    std::time_t now = 1700000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        HostSystem::setDevice(*FindDeviceProfile(c.device));
        RootViewController controller(CCRectMake(0, 0, 320, 480));
        controller.setPickerSource(dir / "source.jpg", dir.path());
        Register(&controller);
        engine->ClearCalls();

        EXPECT_TRUE(ImagePicker::Instance()->OpenPhotoLibrary(7));
        EXPECT_EQ(director->isPaused(), c.pausedWhilePicking);
        EXPECT_TRUE(engine->CallsTo("CallFunctionInStackTop").empty()) << "picked on the next frame";
        testing::internal::CaptureStderr();
        // ++now gives each round a new time and so a new file name.
        controller.pumpPicker(++now);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("didFinishPickingMediaWithInfo"), std::string::npos);
        EXPECT_FALSE(director->isPaused());

        const std::string name = "imagepicker_" + std::to_string(now) + ".jpg";
        const auto calls = engine->CallsTo("CallFunctionInStackTop");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "ImagePicker::OnPickFinish");
        EXPECT_EQ(calls[0].args, (std::vector<ScriptArg>{ScriptArg::Bool(true), ScriptArg::Text(name)}));
        EXPECT_EQ(PictureSize(dir / name), std::make_pair(40, 30));
        CCApplication::setRootViewController(nullptr);
    }
}

// Without a picker source, the library reports one "unavailable on Linux" line naming
// --picker-source, and the camera reports exactly its three lines. Handler 8 is still stored, and
// handler 7 is removed once. The pump then delivers nothing and leaves the director running. The
// pay view prints one "not shown" line.
TEST_F(ShellScreensTest, WithoutAPictureSourceNothingIsShown) {
    Start();
    AttachView();
    test::ScopedRecordingEngine engine(1);
    RootViewController controller(CCRectMake(0, 0, 320, 480));
    Register(&controller);
    ImagePicker* picker = ImagePicker::Instance();

    testing::internal::CaptureStderr();
    EXPECT_FALSE(picker->OpenPhotoLibrary(7));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err, "unavailable on Linux"), 1u) << err;
    EXPECT_NE(err.find("--picker-source"), std::string::npos) << "names the missing source: " << err;

    testing::internal::CaptureStderr();
    EXPECT_FALSE(picker->OpenCamera(8));
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "openCamera begin\ncamera unavailable on Linux\nopenCamera end\n");

    EXPECT_EQ(picker->scriptHandler(), 8) << "stored all the same";
    const auto removed = engine->CallsTo("removeScriptHandler");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].args, std::vector<ScriptArg>{ScriptArg::Int(7)});
    controller.pumpPicker(5);
    EXPECT_TRUE(engine->CallsTo("CallFunctionInStackTop").empty());
    EXPECT_FALSE(director->isPaused());

    testing::internal::CaptureStderr();
    controller.pushPay(nullptr);
    EXPECT_EQ(Lines(testing::internal::GetCapturedStderr(), "pay view not shown"), 1u);
}

}  // namespace
}  // namespace kite
