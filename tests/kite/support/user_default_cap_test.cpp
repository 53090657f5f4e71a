// A value that would make the settings file larger than its reader takes
// back is refused when it is set: once saved, the reader would drop the
// whole file at the next start and every setting with it (one 9 MiB string
// did). The value at the cap is kept; one byte past it is refused with a
// log line, leaving every other setting, and the file, as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/support/CCUserDefault.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

class UserDefaultCapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/kite_userdefault_cap_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        s_dir = tmpl;
        PlatformPaths::SetCachesPath(s_dir);
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + s_dir + "'").c_str()); }
    void SetUp() override {
        CCUserDefault::purgeSharedUserDefault();
        std::remove(FilePath().c_str());
    }
    void TearDown() override {
        CCUserDefault::purgeSharedUserDefault();
        CCPoolManager::sharedPoolManager()->pop();
    }
    static std::string FilePath() { return s_dir + "/UserDefault.xml"; }
    static long long FileBytes() {
        std::ifstream in(FilePath(), std::ios::binary | std::ios::ate);
        return in ? static_cast<long long>(in.tellg()) : -1;
    }
    // Saves, lets the store go and reads the file again, as a restart does.
    static CCUserDefault* Reopened() {
        CCUserDefault::sharedUserDefault()->flush();
        CCUserDefault::purgeSharedUserDefault();
        return CCUserDefault::sharedUserDefault();
    }

    static std::string s_dir;
};

std::string UserDefaultCapTest::s_dir;

TEST_F(UserDefaultCapTest, TheValueAtTheCapIsKeptAndOneBytePastIsRefused) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_TRUE(ud->setIntegerForKey("level", 42));
    ASSERT_TRUE(ud->setStringForKey("big", "x"));
    ud->flush();
    // The value length that makes the file exactly as large as the reader takes.
    const long long room = CCUserDefault::kMaxFileBytes - FileBytes();
    const std::string atCap(static_cast<size_t>(1 + room), 'a');
    EXPECT_TRUE(ud->setStringForKey("big", atCap));
    ud = Reopened();
    ASSERT_NE(ud, nullptr);
    EXPECT_EQ(FileBytes(), CCUserDefault::kMaxFileBytes);
    EXPECT_EQ(ud->getIntegerForKey("level"), 42);
    EXPECT_EQ(ud->getStringForKey("big").size(), atCap.size());

    test::LogCapture log;
    EXPECT_FALSE(ud->setStringForKey("big", atCap + "a"));
    EXPECT_TRUE(log.Contains("past the 8388608 its reader takes; not stored"));
    EXPECT_EQ(ud->getStringForKey("big").size(), atCap.size());
    // A new key that does not fit is not added at all.
    EXPECT_FALSE(ud->setBoolForKey("sound", true));
    EXPECT_TRUE(ud->setStringForKey("big", "small again"));
    EXPECT_TRUE(ud->setIntegerForKey("level", 43));
    ud = Reopened();
    EXPECT_EQ(ud->getIntegerForKey("level"), 43);
    EXPECT_EQ(ud->getStringForKey("big"), "small again");
    EXPECT_FALSE(ud->getBoolForKey("sound"));
    EXPECT_LT(FileBytes(), 4096);
}

// The cap is on the saved bytes: escaped text counts as written, and many
// values that each fit must not add up past it either.
TEST_F(UserDefaultCapTest, EscapedTextAndManyValuesCountAsSaved) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_TRUE(ud->setIntegerForKey("level", 7));
    test::LogCapture log;
    // Two MiB of "&" is ten MiB saved.
    EXPECT_FALSE(ud->setStringForKey("amps", std::string(2 << 20, '&')));
    const std::string mib(1 << 20, 'm');
    int kept = 0;
    for (int i = 0; i < 10; ++i) {
        if (ud->setStringForKey(("k" + std::to_string(i)).c_str(), mib)) ++kept;
    }
    EXPECT_EQ(kept, 7);
    ud = Reopened();
    ASSERT_NE(ud, nullptr);
    EXPECT_LE(FileBytes(), CCUserDefault::kMaxFileBytes);
    EXPECT_EQ(ud->getIntegerForKey("level"), 7);
    EXPECT_EQ(ud->getStringForKey("amps"), "");
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ud->getStringForKey(("k" + std::to_string(i)).c_str()).size(), i < kept ? mib.size() : 0u);
    }
}

}  // namespace
}  // namespace kite
