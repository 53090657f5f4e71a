// The user defaults over a settings file of their own: a scratch caches
// folder per suite (the file path is formed once per process, so the folder
// is too) and a store that starts from no file in each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/support/CCUserDefault.h"

namespace kite {
namespace test {

class UserDefaultFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/kite_userdefault_XXXXXX";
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

    static inline std::string s_dir;
};

}  // namespace test
}  // namespace kite
