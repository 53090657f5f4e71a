#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kite
