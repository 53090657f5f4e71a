// The services of CCDevice that act: the push token for a script handler,
// opening links and the update dialog's way to the root view controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/HostLinks.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace {

using test::ScriptArg;
using Texts = std::vector<std::string>;

// Counts occurrences, not lines, and matches may overlap because the search resumes one past each
// match; for example "aa" occurs twice in "aaa".
size_t Lines(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

class DeviceTokenTest : public ::testing::Test {
protected:
    void SetUp() override {
        CCDevice::resetForTest();
        // Records the notification types each registration asks for.
        CCDevice::setRemoteNotificationRegistrar([this](int types) { m_registrations.push_back(types); });
    }
    void TearDown() override {
        // Cleared so no later call reaches a lambda that captured this destroyed fixture.
        CCDevice::setRemoteNotificationRegistrar(nullptr);
        CCDevice::resetForTest();
    }
    // Handler and token of every call the script engine made, in order.
    Texts Delivered() const {
        Texts calls;
        int pushed = 0;
        // Each call to the script function is paired with the handler most recently pushed, giving
        // "id:token", for example "5:7a1b2c3d".
        for (const test::ScriptCall& call : m_engine->Calls()) {
            if (call.slot == "pushFunction") pushed = int(call.args[0].i);
            if (call.slot != "CallFunctionInStackTop") continue;
            EXPECT_EQ(call.name, "CCDevice::getDeviceIdFinish");
            EXPECT_EQ(call.format, "s");
            calls.push_back(std::to_string(pushed) + ":" + call.args[0].s);
        }
        return calls;
    }
    std::vector<int64_t> Removed() const {
        std::vector<int64_t> ids;
        // The handler ids released, in order.
        for (const test::ScriptCall& call : m_engine->CallsTo("removeScriptHandler")) ids.push_back(call.args[0].i);
        return ids;
    }

    test::ScopedRecordingEngine m_engine{1};
    std::vector<int> m_registrations;
};

TEST_F(DeviceTokenTest, KnownTokenCompletesBeforeReturningEveryTime) {
    CCDevice::deviceToken = "7a1b2c3d";
    // A known token is delivered before getDeviceIdAsync returns. Each handler is then released,
    // the stored callback returns to 0, and nothing is registered.
    EXPECT_TRUE(CCDevice::getDeviceIdAsync(5));
    EXPECT_EQ(Delivered(), Texts{"5:7a1b2c3d"});
    EXPECT_TRUE(CCDevice::getDeviceIdAsync(6));
    EXPECT_EQ(Delivered(), (Texts{"5:7a1b2c3d", "6:7a1b2c3d"}));

    EXPECT_EQ(Removed(), (std::vector<int64_t>{5, 6})) << "each handler is called once, then released";
    EXPECT_EQ(CCDevice::m_sScriptCallback, 0);
    EXPECT_TRUE(CCDevice::isDeviceIdReady());
    EXPECT_TRUE(m_registrations.empty());
    EXPECT_TRUE(m_engine->Balanced()) << m_engine->Problems();
}

TEST_F(DeviceTokenTest, OnlyTheLastWaitingHandlerHearsTheToken) {
    CCDevice::getDeviceIdAsync(5);
    // Each request registers again, and the second one releases handler 5 without calling it.
    CCDevice::getDeviceIdAsync(6);
    EXPECT_EQ(m_registrations, (std::vector<int>{7, 7})) << "badge, sound and alert";
    EXPECT_EQ(Removed(), std::vector<int64_t>{5}) << "the first is released without a call";
    EXPECT_TRUE(Delivered().empty());
    EXPECT_FALSE(CCDevice::isDeviceIdReady());

    CCDevice::deviceToken = "abcd";  // as the shell's token entry point leaves it
    CCDevice::getDeviceIdFinish();
    // No handler waits after the first finish, so this one delivers nothing.
    CCDevice::getDeviceIdFinish();  // nobody waits any more
    EXPECT_EQ(Delivered(), Texts{"6:abcd"});
    EXPECT_EQ(Removed(), (std::vector<int64_t>{5, 6}));
    EXPECT_TRUE(CCDevice::isDeviceIdReady());
}

TEST_F(DeviceTokenTest, ReadyOnlyOnceAHandlerWasAnswered) {
    // A token (or a failure) with nobody waiting changes nothing.
    CCDevice::deviceToken = "abcd";
    CCDevice::getDeviceIdFinish();
    CCDevice::deviceToken = nullptr;
    // A null token with nobody waiting also changes nothing, and the state stays not ready.
    CCDevice::getDeviceIdFinish();
    EXPECT_FALSE(CCDevice::isDeviceIdReady());
    EXPECT_TRUE(Delivered().empty());

    // A failed registration answers "" and still counts as ready.
    CCDevice::getDeviceIdAsync(8);
    // The token is null here, so the handler receives an empty string.
    CCDevice::getDeviceIdFinish();
    EXPECT_EQ(Delivered(), Texts{"8:"});
    EXPECT_TRUE(CCDevice::isDeviceIdReady());
    // An empty token is no token: the next request registers again.
    CCDevice::deviceToken = "";
    CCDevice::getDeviceIdAsync(9);
    // Registrations from requests 8 and 9 make 2.
    EXPECT_EQ(m_registrations.size(), 2u);
}

TEST_F(DeviceTokenTest, WithoutAHostTheScriptHearsAtOnce) {
    CCDevice::setRemoteNotificationRegistrar(nullptr);
    testing::internal::CaptureStderr();
    // With no registrar, the handler is answered at once with "" and a single notice goes to
    // stderr.
    EXPECT_TRUE(CCDevice::getDeviceIdAsync(5));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err, "unavailable on Linux"), 1u) << err;
    EXPECT_EQ(Delivered(), Texts{"5:"});
    EXPECT_TRUE(CCDevice::isDeviceIdReady());
}

TEST_F(DeviceTokenTest, HandlerZeroIsReportedAndNeverCalled) {
    CCDevice::getDeviceIdAsync(5);
    CCDevice::deviceToken = "abcd";
    testing::internal::CaptureStderr();
    // Handler 0 releases the waiting 5 and is never called; although a token is set, nothing is
    // delivered and the state is not ready.
    EXPECT_TRUE(CCDevice::getDeviceIdAsync(0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no script handler given"), std::string::npos);
    EXPECT_EQ(Removed(), std::vector<int64_t>{5});
    EXPECT_TRUE(Delivered().empty());
    EXPECT_FALSE(CCDevice::isDeviceIdReady());

    // The same reference handed in again stays usable.
    CCDevice::deviceToken = nullptr;
    CCDevice::getDeviceIdAsync(7);
    // Replacing a handler with the same reference does not release it, so 5 stays the only id
    // removed.
    CCDevice::getDeviceIdAsync(7);
    EXPECT_EQ(Removed(), std::vector<int64_t>{5});
    CCDevice::getDeviceIdFinish();
    EXPECT_EQ(Delivered(), Texts{"7:"});
}

TEST(DeviceLinks, AddressesOpenedThroughTheHost) {
    using Jump = void (*)(const char*);
    struct Case {
        const char* what;
        Jump jump;
        const char* text;
        const char* opened;
    };
    // A download link ending in ".plist" with text before the suffix gets the itms-services
    // prefix. ".plist" alone, or text after the suffix, opens as given, and null counts as empty.
    const Case cases[] = {
        {"manifest of 7 characters", CCDevice::jumpToAppDownloadLink, "a.plist",
         "itms-services://?action=download-manifest&url=a.plist"},
        {"suffix alone", CCDevice::jumpToAppDownloadLink, ".plist", ".plist"},
        {"text after the suffix", CCDevice::jumpToAppDownloadLink, "a.plist?x=1", "a.plist?x=1"},
        {"plain link", CCDevice::jumpToLink, "https://h/a.plist", "https://h/a.plist"},
        {"empty link", CCDevice::jumpToLink, "", ""},
        {"empty download link", CCDevice::jumpToAppDownloadLink, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLastOpenedAddress();
        testing::internal::CaptureStderr();
        c.jump(c.text);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(LastOpenedAddress(), c.opened);
        // Each attempt logs exactly one line; an empty address is refused with its own message and
        // leaves the last opened address empty.
        const std::string said = *c.opened ? std::string("open URL ") + c.opened + " (not opened on Linux)"
                                           : std::string("open URL refused: empty address");
        EXPECT_EQ(Lines(err, said), 1u) << err;
    }
}

// Records the dialogs it is asked to show.
class DialogRoot : public RootViewServices {
public:
    bool openPhotoLibrary() override { return false; }
    bool openCamera() override { return false; }
    void popUpdateAlert(const char* title, const char* message, const char* okText, const char* cancelText,
                        const char* url) override {
        // Joins the five texts with '|' so one string shows every argument and its order.
        shown.push_back(std::string(title) + "|" + message + "|" + okText + "|" + cancelText + "|" + url);
    }
    Texts shown;
};

TEST(DeviceUpdateDialog, ShownOnTheRegisteredRootViewOnly) {
    testing::internal::CaptureStderr();
    CCApplication::setRootViewController(nullptr);
    // With no root view controller, the dialog is not shown and stderr names its title.
    CCDevice::popUpdateMessage("New", "Update", "OK", "Later", "https://h/app.plist");
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "popUpdateMessage: no root view controller registered, update dialog \"New\" not shown"),
              std::string::npos);

    DialogRoot root;
    // Registered through its RootViewServices base and cleared before the check, so no later test
    // sees this stack object.
    CCApplication::setRootViewController(static_cast<RootViewServices*>(&root));
    CCDevice::popUpdateMessage("New", "Update", "OK", "Later", "https://h/app.plist");
    CCApplication::setRootViewController(nullptr);
    EXPECT_EQ(root.shown, Texts{"New|Update|OK|Later|https://h/app.plist"});
}

}  // namespace
}  // namespace kite
