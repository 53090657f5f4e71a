// The host stand-in: the application's animation interval reaches the frame
// driver in display refreshes; the data folder gives both paths.
#include <gtest/gtest.h>

#include "linux/CCApplication.h"
#include "linux/CCDirectorCaller.h"

namespace kite {
namespace {

// The cases fit 60 refreshes a second: 0.25 s gives 15 and 1/30 s gives 2. 1/45 s, 1/120 s and 0
// all give 1, never fewer. Each setting also leaves the shared caller running.
TEST(HostStandIn, AnimationIntervalInDisplayRefreshes) {
    struct Case {
        double seconds;
        int refreshes;
    };
    const Case cases[] = {{1.0 / 60, 1}, {1.0 / 45, 1}, {1.0 / 30, 2}, {0.25, 15}, {1.0 / 120, 1}, {0, 1}};
    for (const Case& c : cases) {
        CCApplication::sharedApplication()->setAnimationInterval(c.seconds);
        EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->getInterval(), c.refreshes) << c.seconds;
        EXPECT_TRUE(CCDirectorCaller::sharedDirectorCaller()->isRunning());
    }
    // Stops the shared caller so it is not left running for later tests.
    CCDirectorCaller::sharedDirectorCaller()->stop();
    EXPECT_FALSE(CCDirectorCaller::sharedDirectorCaller()->isRunning());
}

// Trailing slashes are dropped from the root. The cache path is the root plus "/Caches", and a
// relative folder stays relative.
TEST(HostStandIn, PathsFromTheDataFolder) {
    struct Case {
        const char* folder;
        const char* root;
        const char* cache;
    };
    const Case cases[] = {{"/tmp/kite", "/tmp/kite", "/tmp/kite/Caches"},
                          {"/tmp/kite//", "/tmp/kite", "/tmp/kite/Caches"},
                          {"data", "data", "data/Caches"}};
    for (const Case& c : cases) {
        CCApplication::sharedApplication()->setDataFolder(c.folder);
        EXPECT_EQ(CCApplication::sharedApplication()->getResourceRootPath(), c.root) << c.folder;
        EXPECT_EQ(CCApplication::sharedApplication()->getCachePath(), c.cache) << c.folder;
    }
}

}  // namespace
}  // namespace kite
