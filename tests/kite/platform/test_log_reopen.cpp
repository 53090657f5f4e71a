// Opening the client log again for the same module in another folder moves
// both categories there: later lines reach the new file, none the old one.
#include <gtest/gtest.h>

#include <string>

#include "enginesrc/log/_logmodule.h"
#include "kite/platform/CCCommon.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

TEST(ClientLogReopen, SecondFolderGetsTheLaterLines) {
    test::ScratchDir first, second;
    LogModule module;
    module.Init();
    module.SetLogLevel(5);
    CCOpenLog(&module, first.path().c_str());
    CCLog(kLogInfo, "before the move");
    CCLuaLog(kLogInfo, "lua before the move");
    CCOpenLog(&module, second.path().c_str());
    CCLog(kLogInfo, "after the move");
    CCLuaLog(kLogInfo, "lua after the move");
    module.Release();
    CCCloseLog();

    const std::string old = test::ScratchDir::ReadAll(first / "client.log");
    const std::string now = test::ScratchDir::ReadAll(second / "client.log");
    EXPECT_NE(old.find("engine (Info): before the move"), std::string::npos) << old;
    EXPECT_NE(old.find("lua (Info): lua before the move"), std::string::npos) << old;
    EXPECT_EQ(old.find("after the move"), std::string::npos) << old;
    EXPECT_NE(now.find("engine (Info): after the move"), std::string::npos) << now;
    EXPECT_NE(now.find("lua (Info): lua after the move"), std::string::npos) << now;
    EXPECT_EQ(now.find("before the move"), std::string::npos) << now;
}

}  // namespace
}  // namespace kite
