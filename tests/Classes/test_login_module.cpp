// The login module on a launched application: which scene it builds for the
// two login modes and the automatic re-login, the one "enter_login" request,
// what a finished login leaves behind (the keys added to the login data, the
// scripts' LoginHelp, the "Common" cookie file a later scene reads back) and
// whom it calls, in order; the automatic re-login that ends by itself only
// when a login was stored; and the login message table.
#include <gtest/gtest.h>

#include "Classes/LanguageConfig.h"
#include "scripting/lua/lua_helper/CCookieManager.h"
#include "tests/Classes/login_fixture.h"

namespace kite {
namespace test {
namespace {

using Notes_t = std::vector<std::string>;

class LoginModuleTest : public LoginTest {};

TEST_F(LoginModuleTest, SceneChoiceFollowsTheAutoFlagThenEitherModeOne) {
    struct Case {
        int platMode, serverMode;
        bool autoRelogin;
        CCLoginMudule::SceneKind kind;
    } const cases[] = {
        {1, 0, false, CCLoginMudule::kBackgroupScene}, {0, 1, false, CCLoginMudule::kBackgroupScene},
        {0, 0, false, CCLoginMudule::kDefaultScene},   {2, 0, false, CCLoginMudule::kDefaultScene},
        {1, 1, true, CCLoginMudule::kAutoLoginScene},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.platMode << " " << c.serverMode << " " << c.autoRelogin);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        ASSERT_TRUE(LaunchForLogin(c.platMode, c.serverMode));
        const char* const enter = "/device_static.php?ac=enter%5Flogin";
        const size_t before = server.Targets(enter).size();
        CCLoginMudule* module = Module();
        module->SetLoinLinstner(new RecordingLoginListener(), c.autoRelogin, false);
        CCCLoginSceneBase* scene = module->GetLoginScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(module->GetSceneKind(), c.kind);
        EXPECT_EQ(dynamic_cast<CCLoginScene*>(scene) == nullptr, c.autoRelogin);
        EXPECT_EQ(module->GetLoginScene(), scene);
        // The statistics request goes out on the HTTP client's thread, its
        // data in key order.
        EXPECT_TRUE(FramesUntil([&] { return server.Targets(enter).size() > before; }));
        Frames(3);
        const std::vector<std::string> enters = server.Targets(enter);
        ASSERT_EQ(enters.size(), before + 1);
        EXPECT_EQ(enters.back(),
                  "/device_static.php?ac=enter%5Flogin&client%5Ftype=iPhone3%2C1&client%5Fuid=02FC00000001"
                  "&ditch%5Fname=test");
    }
}

TEST_F(LoginModuleTest, FinishedLoginAddsItsKeysWritesScriptsAndCookiesThenCallsTheListenerOnce) {
    const std::string on(1, '\x01');
    struct Case {
        bool reconnecting;
        const char* account;
    } const cases[] = {{false, ""}, {true, ""}, {false, "acc"}, {true, "acc"}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reconnecting << " '" << c.account << "'");
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        ASSERT_TRUE(LaunchForLogin());
        ASSERT_NE(TokenScene(c.reconnecting, c.account), nullptr);
        doubles::ClearRecord();
        LoginData data = {{"plat_user_name", "p1"}, {"ticket", "T1"}, {"time", "1700"}, {"cm", "c"}};
        Module()->LoginFinsh(data);

        LoginData wanted = {{"plat_user_name", "p1"}, {"ticket", "T1"}, {"time", "1700"}, {"cm", "c"},
                            {"input_name", "p1"}};
        if (c.reconnecting) wanted["connected_platfrom_sus"] = on;
        if (*c.account) wanted["ignore_select_server"] = on;
        EXPECT_EQ(data, wanted);
        // LoginHelp is exactly the login data.
        Run("local n = 0 for k, v in pairs(LoginHelp) do n = n + 1 end LoginHelpCount = n");
        EXPECT_EQ(Eval("LoginHelpCount"), std::to_string(wanted.size()));
        for (const auto& entry : wanted) EXPECT_EQ(Eval("LoginHelp." + entry.first), entry.second) << entry.first;
        EXPECT_EQ(Notes("listener "), (Notes_t{"listener LoginFinish", "listener Free"}));

        // A second finish writes again but calls nobody.
        LoginData again = {{"plat_user_name", "p2"}};
        Module()->LoginFinsh(again);
        EXPECT_EQ(Notes("listener "), (Notes_t{"listener LoginFinish", "listener Free"}));
        EXPECT_EQ(Eval("LoginHelp.input_name"), "p2");

        // The cookie file holds the second login: a table read afresh from it
        // (as the next login scene reads it) finds user name, ticket and time.
        Run("Cookies.Common = nil");
        CCCLoginSceneBase* next = CCCLoginSceneBase::create();
        EXPECT_EQ(next->GetAutoLoginInfo(), (LoginData{{"plat_user_name", "p2"},
                                                       {"ticket", ""},
                                                       {"time", ""},
                                                       {"ext1", ""},
                                                       {"ext2", ""},
                                                       {"ext3", ""}}));
        EXPECT_TRUE(next->IsAutionFinsh());
    }
}

TEST_F(LoginModuleTest, AutomaticReloginEndsInTheFirstFrameOnlyWithAStoredAccount) {
    ASSERT_TRUE(LaunchForLogin());
    // A first run: nothing stored, the base scene waits for ever.
    CCLoginMudule* module = Module();
    module->SetLoinLinstner(new RecordingLoginListener(), true, true);
    ASSERT_EQ(module->GetLoginScene()->IsAutionFinsh(), false);
    doubles::ClearRecord();
    Frames(5);
    EXPECT_EQ(Notes("listener "), Notes_t{});

    // Store a login, then a new module re-uses it on its first frame.
    LoginData stored = {{"plat_user_name", "p1"}, {"ticket", "T9"}, {"time", "77"}};
    module->LoginFinsh(stored);
    FreeModule();
    Run("LoginHelp = nil");
    doubles::ClearRecord();
    module = Module();
    module->SetLoinLinstner(new RecordingLoginListener(), true, true);
    ASSERT_EQ(module->GetSceneKind(), CCLoginMudule::kNoScene);
    module->GetLoginScene();
    EXPECT_EQ(module->GetSceneKind(), CCLoginMudule::kAutoLoginScene);
    Frame();
    EXPECT_EQ(Notes("listener "), (Notes_t{"listener LoginFinish", "listener Free"}));
    EXPECT_EQ(Eval("LoginHelp.input_name"), "p1");
    EXPECT_EQ(Eval("LoginHelp.ticket"), "T9");
    EXPECT_EQ(Eval("string.byte(LoginHelp.connected_platfrom_sus)"), "1");
    // Finished: unscheduled, so the frames after it call nobody.
    Frames(3);
    EXPECT_EQ(Notes("listener ").size(), 2u);
}

TEST(LoginMessageTableTest, LaterRowsWinAndUnknownKeysAddNothing) {
    LanguageConfig* texts = LanguageConfig::shareLanguageConfig();
    EXPECT_EQ(texts->GetString("CHECK_WIFI"), "文件下载失败，请检查网络 错误码");
    EXPECT_EQ(texts->GetString("ENTER_GAME"), "进入游戏中...");
    const size_t count = texts->GetCount();
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(texts->GetString("NO_SUCH_KEY"), "");
    EXPECT_EQ(texts->GetCount(), count);
}

}  // namespace
}  // namespace test
}  // namespace kite
