// The channel platform on a launched application: the login fixture's
// application and loopback login server, with the shell's root view
// controller registered and the host's channel kit standing in for the
// platform's. The kit is initialised as the shell does it after the launch,
// and every frame first pumps the kit, as the host's run loop does between
// ticks. The throttles of the login screen and the user centre read `now`
// (seconds since 1970), which only the tests move.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Classes/PlatFormAdapter.h"
#include "Classes/PlatformSdk.h"
#include "linux/HostChannelKit.h"
#include "linux/RootViewController.h"
#include "tests/Classes/login_fixture.h"

namespace kite {
namespace test {

class ChannelTest : public LoginTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void Frame() override;

    // LaunchForLogin with the modes, then the kit with `script` and the
    // shell's _VtInit, and one frame (the kit's init is posted).
    bool LaunchChannel(int platMode = 0, int serverMode = 0, const KitScript& script = KitScript());
    PlatformSdk* Sdk() { return PlatformSdk::sharedVtSdk(); }
    PlatFormAdapter* Adapter() { return PlatFormAdapter::sharedInstance(); }
    // The kit's journal from line `from` on.
    std::vector<std::string> Journal(size_t from = 0) const;
    size_t JournalSize() const { return kit ? kit->journal().size() : 0; }
    // Log lines holding `needle`.
    size_t Logged(const std::string& needle) const;
    // "sdk user fromUC" as 0/1 digits, e.g. "110".
    std::string Flags();

    int64_t now = 1700000000;
    std::unique_ptr<HostChannelKit> kit;
    std::unique_ptr<RootViewController> root;
};

}  // namespace test
}  // namespace kite
