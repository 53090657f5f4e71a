// The host's answer to a push registration: the token given on the command
// line, or the failure Linux has, on the frame after the engine asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kite/platform/linux/CCDevice.h"
#include "linux/AppController.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace {

TEST(PushRegistration, AnsweredOnTheNextFrame) {
    const std::string hex64 = "7a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9";
    struct Case {
        const char* what;
        std::string hostToken;  // kite --device-token
        std::string delivered;  // to the waiting script handler
        std::string said;       // on standard error
    };
    const Case cases[] = {
        {"with a host token", hex64, hex64,
         "devicetoken : <7a1b2c3d 4e5f6071 8293a4b5 c6d7e8f9 0a1b2c3d 4e5f6071 8293a4b5 c6d7e8f9>"},
        {"odd-sized host token", "abc", "abc", "devicetoken : <abc>"},
        {"without one", "", "", "Error register for notification: remote notifications unavailable on Linux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCDevice::resetForTest();
        test::ScopedRecordingEngine engine(1);
        AppController controller;
        controller.setHostDeviceToken(c.hostToken);

        CCDevice::getDeviceIdAsync(5);
        EXPECT_TRUE(controller.registrationPending());
        EXPECT_TRUE(engine->CallsTo("CallFunctionInStackTop").empty()) << "not before the next frame";
        testing::internal::CaptureStderr();
        controller.pumpRemoteNotifications();
        controller.pumpRemoteNotifications();  // one answer a registration
        const std::string err = testing::internal::GetCapturedStderr();

        const auto calls = engine->CallsTo("CallFunctionInStackTop");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args, std::vector<test::ScriptArg>{test::ScriptArg::Text(c.delivered)});
        EXPECT_TRUE(CCDevice::isDeviceIdReady());
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        size_t unavailable = 0;
        for (size_t at = err.find("unavailable on Linux"); at != std::string::npos;
             at = err.find("unavailable on Linux", at + 1))
            ++unavailable;
        EXPECT_EQ(unavailable, c.hostToken.empty() ? 1u : 0u) << err;

        // A known token answers the next request at once, without the host.
        if (!c.hostToken.empty()) {
            CCDevice::getDeviceIdAsync(6);
            EXPECT_EQ(engine->CallsTo("CallFunctionInStackTop").size(), 2u);
            EXPECT_FALSE(controller.registrationPending());
        }
    }
    CCDevice::resetForTest();
}

TEST(PushRegistration, TheNewestControllerKeepsAnswering) {
    CCDevice::resetForTest();
    auto first = std::make_unique<AppController>();
    AppController second;
    first.reset();  // an older controller going away leaves the newer one registered
    CCDevice::getDeviceIdAsync(5);
    EXPECT_TRUE(second.registrationPending());
    CCDevice::resetForTest();
}

}  // namespace
}  // namespace kite
