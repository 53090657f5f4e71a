/*
 * Builds the channel fixture on the login fixture. SetUp clears the platform SDK, the adapter and
 * the login throttle, then points both clocks at `now`. LaunchChannel launches for login,
 * registers a root view controller, creates the kit, runs _VtInit and plays one frame. TearDown
 * runs the login fixture's teardown first, then unregisters the controller, drops the kit, and
 * resets the same singletons and clocks.
 */
#include "tests/Classes/channel_fixture.h"

#include "kite/platform/linux/CCApplication.h"

namespace kite {
namespace test {

void ChannelTest::SetUp() {
    LoginTest::SetUp();
    PlatformSdk::ResetForTest();
    PlatFormAdapter::Free();
    RootViewController::ResetLoginThrottle();
    // The clocks capture this fixture, so TearDown sets them back to null.
    RootViewController::SetLoginClock([this] { return now; });
    PlatFormAdapter::SetClockForTest([this] { return now; });
}

void ChannelTest::TearDown() {
    LoginTest::TearDown();
    // The controller is unregistered before it is destroyed, so the application never holds a
    // freed pointer.
    CCApplication::setRootViewController(nullptr);
    root.reset();
    kit.reset();
    PlatformSdk::ResetForTest();
    PlatFormAdapter::Free();
    PlatFormAdapter::SetClockForTest(nullptr);
    RootViewController::SetLoginClock(nullptr);
    RootViewController::ResetLoginThrottle();
}

void ChannelTest::Frame() {
    // The kit is pumped before the tick, as the host's run loop does between ticks.
    if (kit) kit->pump();
    LoginTest::Frame();
}

bool ChannelTest::LaunchChannel(int platMode, int serverMode, const KitScript& script) {
    if (!LaunchForLogin(platMode, serverMode)) return false;
    root.reset(new RootViewController(CCRectMake(0, 0, 320, 480)));
    CCApplication::setRootViewController(static_cast<RootViewServices*>(root.get()));
    kit.reset(new HostChannelKit(script));
    Sdk()->_VtInit();
    Frame();
    return true;
}

std::vector<std::string> ChannelTest::Journal(size_t from) const {
    // The result is empty with no kit, or when `from` is at or past the end (for example 3 of 3
    // lines).
    if (!kit || from >= kit->journal().size()) return {};
    return std::vector<std::string>(kit->journal().begin() + static_cast<std::ptrdiff_t>(from), kit->journal().end());
}

size_t ChannelTest::Logged(const std::string& needle) const {
    size_t count = 0;
    for (const auto& line : log.Lines())
        if (line.text.find(needle) != std::string::npos) ++count;
    return count;
}

// For example "100" when the SDK is logged in but neither of the other flags is set.
std::string ChannelTest::Flags() {
    PlatformSdk* sdk = Sdk();
    return std::string(sdk->getSDKIsLogin() ? "1" : "0") + (sdk->getLoginFlag() ? "1" : "0") +
           (sdk->getFromUserCenterLogoutFlag() ? "1" : "0");
}

}  // namespace test
}  // namespace kite
