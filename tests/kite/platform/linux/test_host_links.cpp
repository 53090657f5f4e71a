/*
 * Tests two things: manifest texts ending in ".plist" get an install-address prefix, and
 * OpenAddress on Linux only writes to standard error and remembers the last accepted address.
 */
#include <gtest/gtest.h>

#include <string>

#include "kite/platform/linux/HostLinks.h"

namespace kite {
namespace {

// Only text ending in lower-case ".plist", with at least one character before it, gets the prefix.
// Bare ".plist", a trailing query, upper case, empty text and null all come back unchanged, and
// null comes back as "".
TEST(HostLinks, ManifestTextsBecomeInstallAddresses) {
    struct Case {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"a.plist", "itms-services://?action=download-manifest&url=a.plist"},  // 7 characters
        {"https://h/x y.plist", "itms-services://?action=download-manifest&url=https://h/x y.plist"},
        {".plist", ".plist"},  // too short
        {"a.plist?x=1", "a.plist?x=1"},
        {"a.PLIST", "a.PLIST"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(AppDownloadAddress(c.text), c.want);
    }
}

// The empty and null addresses are refused with a logged line. The kept address therefore stays
// the earlier accepted one.
TEST(HostLinks, AddressIsLoggedAndKeptNeverOpened) {
    ClearLastOpenedAddress();
    testing::internal::CaptureStderr();
    OpenAddress("https://example.org/a");
    OpenAddress("");
    OpenAddress(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("open URL https://example.org/a (not opened on Linux)"), std::string::npos);
    EXPECT_NE(err.find("open URL refused: empty address"), std::string::npos);
    EXPECT_EQ(LastOpenedAddress(), "https://example.org/a");
}

}  // namespace
}  // namespace kite
