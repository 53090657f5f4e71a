// The channel adapter between the game and the kit classes: a platform
// login traded for a ticket at the loopback login server (the login data in
// the request, in byte order), a login the kit reports after its scene is
// gone, logouts, the scripts' payment and user centre through the bound
// PlatformAdapter class functions, and the user centre's logout after the
// game has exited.
#include <gtest/gtest.h>

#include "Classes/CCBackgroupLoginScene.h"
#include "kite/CCDirector.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "tests/Classes/channel_fixture.h"

namespace kite {
namespace test {
namespace {

using Lines = std::vector<std::string>;

// Fixture on ChannelTest whose tests drive the kit through Sdk() and kit, run frames, and then
// check what the fixture recorded: the journal, log lines, notes, counts and Flags().
class PlatformAdapter : public ChannelTest {
protected:
    // The background scene, run by the director, logs in through the kit
    // and the login server; true once the listener heard the end.
    bool LogInThroughTheKit() {
        // The ticket page answers with status 1 and user name "tester"; the first test finds that
        // name again in LoginHelp.input_name.
        server.Set(kTicketPage, 200, "{\"status\":1,\"plat_user_name\":\"tester\",\"ticket\":\"T1\",\"time\":\"9\"}");
        if (!LaunchChannel(1, 0)) return false;
        // The recording listener is what makes "listener LoginFinish" and "listener Free" appear
        // in the notes that FramesUntil waits on.
        Module()->SetLoinLinstner(new RecordingLoginListener(), false, false);
        // The dynamic_cast yields null when the module's login scene is not a
        // CCBackgroupLoginScene, so the helper returns false instead of running a wrong scene.
        scene = dynamic_cast<CCBackgroupLoginScene*>(Module()->GetLoginScene());
        if (!scene) return false;
        director->replaceScene(scene);
        // Frames run until exactly one LoginFinish has been heard; a second one would also end the
        // wait with false.
        return FramesUntil([&] { return Count("listener LoginFinish") == 1; });
    }
    std::string Lua(const std::string& expression) { return Eval(expression); }
    // pcall of the chunk: "ok" or the error text.
    std::string Try(const std::string& chunk) {
        // The chunk is wrapped in a function so pcall catches its error, and the outcome goes into
        // the global TryResult because Run gives nothing back; Eval then reads it.
        Run("local ok, e = pcall(function() " + chunk + " end) TryResult = ok and 'ok' or tostring(e)");
        return Eval("TryResult");
    }

    // Set by LogInThroughTheKit; the second test compares it with the adapter's parent scene
    // before the scene is destroyed.
    CCBackgroupLoginScene* scene = nullptr;
};

TEST_F(PlatformAdapter, APlatformLoginIsTradedForATicketWithItsLoginData) {
    ASSERT_TRUE(LogInThroughTheKit());
    // The query carries the login data's keys in the order GetLoginData lists them, and the
    // one-byte error code travels percent-encoded as %01.
    EXPECT_EQ(server.Targets(kTicketPage),
              Lines{"/login/ticket/test.php?ditch_name=test&AppId=100001&error_code=%01&tokenId=S1&userId=1001"
                    "&userName=tester"});
    // The stored login data keeps that byte raw, not encoded.
    EXPECT_EQ(Adapter()->GetLoginData(), (LoginData{{"AppId", "100001"},
                                                    {"error_code", std::string(1, '\x01')},
                                                    {"tokenId", "S1"},
                                                    {"userId", "1001"},
                                                    {"userName", "tester"}}));
    EXPECT_EQ(Journal(), (Lines{"initialise appid=100001 check=0 orientation=3", "post init", "showLogin 0",
                                "showToolbar 1", "post login result=1 error=0"}));
    EXPECT_EQ(Notes("listener "), (Lines{"listener LoginFinish", "listener Free"}));
    EXPECT_EQ(Eval("LoginHelp.input_name"), "tester");
    EXPECT_EQ(Flags(), "110");
}

TEST_F(PlatformAdapter, ALoginAfterItsSceneIsGoneIsDropped) {
    ASSERT_TRUE(LogInThroughTheKit());
    // While the login scene lives, the adapter points at it as its parent scene.
    EXPECT_EQ(Adapter()->GetParentScene(), scene);
    // The game goes on: the login scene is replaced and destroyed.
    director->replaceScene(CCScene::create());
    // After FreeModule, two frames pass before the adapter is expected to have forgotten the
    // scene.
    FreeModule();
    Frames(2);
    EXPECT_EQ(Adapter()->GetParentScene(), nullptr);

    // The kit's user centre logs in again: handed on, and dropped.
    log.Clear();
    kit->relogin();
    Frames(3);
    // Journal(5) skips the five entries of the first login, so only the relogin's result is left.
    EXPECT_EQ(Journal(5), Lines{"post login result=1 error=0"});
    EXPECT_EQ(Logged("PlatFormAdapter::LoginCallBack 1"), 1u);
    EXPECT_EQ(Logged("no login scene waits; login result 1 dropped"), 1u);
    // The dropped result never reaches the login server: the target list still holds the single
    // request made by the first login.
    EXPECT_EQ(server.Targets(kTicketPage).size(), 1u) << "no second ticket request";
    EXPECT_EQ(Notes("listener "), (Lines{"listener LoginFinish", "listener Free"}));
}

TEST_F(PlatformAdapter, LogoutReachesTheKitOnlyAfterAGameLogin) {
    ASSERT_TRUE(LaunchChannel());
    size_t journal = JournalSize();
    // Before any game login, Logout calls the SDK's _VtLogout once but sends nothing to the kit's
    // journal.
    Adapter()->Logout();
    EXPECT_EQ(Journal(journal), Lines{}) << "no game login yet";
    EXPECT_EQ(Count("PlatformSdk::_VtLogout"), 1u);

    struct Case {
        bool keepLogin;
        Lines journal;
    } const cases[] = {{false, {"logout 1"}}, {true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keepLogin);
        // Each case first pushes a login and runs a frame, so the SDK's login flag is set before
        // ReconnectPlatfrom runs.
        Sdk()->_VtPushLogin();
        Frame();
        ASSERT_TRUE(Sdk()->getLoginFlag());
        journal = JournalSize();
        Run(c.keepLogin ? "ReconnectPlatfrom(true)" : "ReconnectPlatfrom(false)");
        Frame();
        EXPECT_EQ(Journal(journal), c.journal);
        EXPECT_EQ(kit->isLogined(), c.keepLogin);
        EXPECT_EQ(Sdk()->getLoginFlag(), c.keepLogin);
    }
}

TEST_F(PlatformAdapter, ScriptsPayWithTheLastDetailsTheySet) {
    ASSERT_TRUE(LaunchChannel());
    // Without details: nothing bought, -3 reported with no order.
    EXPECT_EQ(Lua("PlatformAdapter:openPay()"), "");
    EXPECT_EQ(Notes("PlatformSdk::_VtSendStatistic"), Lines{"PlatformSdk::_VtSendStatistic -3 "});
    EXPECT_EQ(Count("PlatformSdk::_VtPayWithAmount"), 0u);

    Run("PlatformAdapter:setPayInfo(1, 2, 3, 4, 5, 6, 'a', 'b', 'c', 'd', 0.5, 'e', 'ORD0', 'x', 'y', 'z')");
    // This call replaces the one above; reading the fields back: chargeId 7 is argument 1, amount
    // 60 argument 2, uid 1 argument 4, rid 3 argument 6, then 'pn', '元宝', 1.0, 'role', 'ORD1', and
    // ext3 is the last argument, ''.
    Run("PlatformAdapter:setPayInfo(7, 60, 6, 1, 2, 3, 'pu', 'pn', 's1', '元宝', 1.0, 'role', 'ORD1', '', '', '')");
    const PayInfo* info = PlatFormAdapter::GetPayInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::to_string(info->chargeId) + " " + std::to_string(info->amount) + " " + std::to_string(info->uid) +
                  " " + std::to_string(info->rid) + " " + info->platformUserName + " " + info->moneyName + " " +
                  std::to_string(info->exchangeRate) + " " + info->roleName + " " + info->extra + " [" +
                  info->ext3 + "]",
              "7 60 1 3 pn 元宝 1.000000 role ORD1 []");
    const size_t journal = JournalSize();
    EXPECT_EQ(Lua("PlatformAdapter:openPay()"), "");
    // The purchase takes its serial from extra (ORD1) and its product from chargeId 7, and its
    // name joins the amount 60 with the money name.
    EXPECT_EQ(Journal(journal), Lines{"purchase serial=ORD1 product=7 name=60元宝 price=6 original=6 count=1"});
    Frame();
    // The kit's buy result is posted one frame later.
    EXPECT_EQ(Journal(journal + 1), Lines{"post buy result=1 error=0"});
}

TEST_F(PlatformAdapter, ScriptArgumentsAreCheckedBeforeAnythingIsStored) {
    ASSERT_TRUE(LaunchChannel());
    struct Case {
        const char* chunk;
        const char* error;
    } const cases[] = {
        {"PlatformAdapter:setPayInfo(7, 'sixty', 6, 1, 2, 3, 'pu', 'pn', 's1', 'm', 1.0, 'r', 'o', '', '', '')",
         "error in function 'setPayInfo'.\n     argument #3 is 'string'; 'number' expected."},
        {"PlatformAdapter:setPayInfo(7, 60, 6)",
         "error in function 'setPayInfo'.\n     argument #5 is '[no object]'; 'number' expected."},
        {"PlatformAdapter.openPay()", "error in function 'openPay'."},
        {"PlatformAdapter:sendStatistic('x', 'm')",
         "error in function 'sendStatistic'.\n     argument #2 is 'string'; 'number' expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        // Try is run again in the failure message only, to show the text that did not match.
        EXPECT_NE(Try(c.chunk).find(c.error), std::string::npos) << Try(c.chunk);
    }
    // No failed setPayInfo left details behind.
    EXPECT_EQ(PlatFormAdapter::GetPayInfo(), nullptr);
    EXPECT_EQ(Try("PlatformAdapter:setUserInfo(1, 2, 3, 'u', 'n', 's', 'r', 9, 'x')"), "ok");
    EXPECT_EQ(Count("PlatformSdk::_VtSetUserInfoWithPid"), 1u);
    // After this launch both ids come back as empty strings.
    EXPECT_EQ(Lua("PlatformAdapter:getChannelId() .. '|' .. PlatformAdapter:getPlatformAppId()"), "|");
}

TEST_F(PlatformAdapter, UserCentreOpensOncePerThreeWholeSeconds) {
    ASSERT_TRUE(LaunchChannel());
    struct Case {
        int64_t at;
        size_t opened;
    } const cases[] = {{100, 1}, {101, 1}, {103, 2}, {105, 2}, {106, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // now is the fixture's clock, which the panel's timing reads.
        now = c.at;
        EXPECT_EQ(Lua("PlatformAdapter:openUserPanel()"), "");
        EXPECT_EQ(Count("PlatformSdk::_VtOpenUserPanel"), c.opened);
    }
}

TEST_F(PlatformAdapter, ALoginResultWithNoSceneIsDroppedAndKeepsTheData) {
    ASSERT_TRUE(LaunchChannel());
    const LoginData data = {{"userId", "5"}};
    // With no login scene waiting, a success is logged and dropped, and its login data is not
    // stored.
    Adapter()->LoginCallBack(1, "n", "5", "t", &data);
    EXPECT_EQ(Logged("no login scene waits; login result 1 dropped"), 1u);
    EXPECT_TRUE(Adapter()->GetLoginData().empty());
    // A failed result with every pointer null is accepted and also only logged.
    Adapter()->LoginCallBack(-1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Logged("login result -1 dropped"), 1u);
}

TEST_F(PlatformAdapter, TheGamesBackLoginMayCallTheAdapterFromInsideTheKitsNotification) {
    ASSERT_TRUE(LaunchChannel());
    // BackLogin calls back into the adapter while the kit's logout notification is still running;
    // openUserPanel's empty result shows as "panel []".
    Run("function BackLogin() Note('BackLogin') Note('panel [' .. PlatformAdapter:openUserPanel() .. ']') end");
    Sdk()->_VtPushLogin();
    Frame();
    kit->userLogout();
    Frame();
    EXPECT_EQ(Notes("lua "), (Lines{"lua BackLogin", "lua panel []"}));
    EXPECT_EQ(Count("PlatformSdk::_VtOpenUserPanel"), 1u);
    // Flags() reads "110" after a pushed login and "001" after the user centre's logout.
    EXPECT_EQ(Flags(), "001");
}

TEST_F(PlatformAdapter, AUserCentreLogoutAfterTheGameExitedCallsNoScript) {
    ASSERT_TRUE(LaunchChannel());
    Run("function BackLogin() Note('BackLogin') end");
    Sdk()->_VtPushLogin();
    Frame();
    ASSERT_EQ(Flags(), "110");
    // Once ExitGame has run and a frame has passed, the director is gone, and a later logout still
    // updates the flags but runs no script.
    app->ExitGame();
    Frame();
    ASSERT_EQ(director, nullptr);
    kit->userLogout();
    Frame();
    EXPECT_EQ(Flags(), "001");
    EXPECT_EQ(Count("lua BackLogin"), 0u);
    EXPECT_EQ(Logged("AppDelegate::BackLogin: the game has exited; ignored"), 1u);
}

}  // namespace
}  // namespace test
}  // namespace kite
