// Faults of the login that a hostile login server, a changed cookie file or
// an impatient user would hit: values that would break out of a pasted Lua
// chunk arrive in LoginHelp byte for byte; values longer than their buffers
// are cut, never overflow; a reply after its scene was destroyed reaches
// nothing; a second tap while a request is pending sends nothing; and a
// reconnection asked for twice, ended by the real login module, leaves the
// game scene running with no loading scene left over.
#include <gtest/gtest.h>

#include <set>

#include "kite/CCDirector.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCCommon.h"
#include "tests/Classes/login_fixture.h"

namespace kite {
namespace test {
namespace {

using Notes_t = std::vector<std::string>;

class LoginFaultsTest : public LoginTest {};

TEST_F(LoginFaultsTest, ValuesThatWouldEscapeAQuotedChunkArriveByteForByte) {
    // JSON escapes: the ticket closes a quote and a table and calls os.exit;
    // the name holds a backslash, a quote and a line break.
    server.Set(kTicketPage, 200,
               "{\"status\":1,\"plat_user_name\":\"a\\\\b\\\"c\\nd\",\"ticket\":\"x\\\"}os.exit(3)--\"}");
    ASSERT_TRUE(LaunchForLogin());
    CCLoginScene* scene = TokenScene();
    Run("LoginHelp = { stale = 'previous login' }");
    LoginData data = {{"uid", "1"}};
    scene->OnLoginFinsh(1, "", data);
    ASSERT_TRUE(FramesUntil([&] { return Count("listener LoginFinish") == 1; }));
    EXPECT_EQ(Eval("LoginHelp.ticket"), "x\"}os.exit(3)--");
    EXPECT_EQ(Eval("LoginHelp.plat_user_name"), "a\\b\"c\nd");
    EXPECT_EQ(Eval("LoginHelp.input_name"), "a\\b\"c\nd");
    EXPECT_EQ(Eval("LoginHelp.stale"), "nil");
    EXPECT_EQ(StoredCookie("last_ticket"), "x\"}os.exit(3)--");
}

TEST_F(LoginFaultsTest, LongStoredValuesAreCutTo511Bytes) {
    ASSERT_TRUE(LaunchForLogin());
    TokenScene();
    LoginData data = {{"plat_user_name", std::string(600, 'u')}, {"ticket", std::string(512, 't')},
                      {"time", std::string(511, '9')}};
    Module()->LoginFinsh(data);
    EXPECT_EQ(StoredCookie("last_account").size(), 600u);
    Run("Cookies.Common = nil");
    CCCLoginSceneBase* next = CCCLoginSceneBase::create();
    const LoginData stored = next->GetAutoLoginInfo();
    EXPECT_EQ(stored.at("plat_user_name"), std::string(511, 'u'));
    EXPECT_EQ(stored.at("ticket"), std::string(511, 't'));
    EXPECT_EQ(stored.at("time"), std::string(511, '9'));
}

TEST_F(LoginFaultsTest, BadLoginServerAddressShowsTheBoxAndWritesNothing) {
    struct Case {
        const char* name;
        std::string platUrl;  // "-": MobileTable has none
        const char* logged;
    } const cases[] = {
        {"no plat_url", "-", "MobileTable.plat_url is missing"},
        {"300 characters", "", "plat_url[http://127.0.0.1:"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        std::string platUrl = c.platUrl;
        if (platUrl.empty()) platUrl = server.Base() + "/" + std::string(300 - server.Base().size() - 1, 'p');
        ASSERT_TRUE(LaunchForLogin(0, 0, platUrl));
        CCLoginScene* scene = TokenScene();
        log.Clear();
        LoginData data = {{"uid", "1"}};
        const size_t requests = server.Targets("/").size();
        scene->OnLoginFinsh(1, "", data);
        EXPECT_TRUE(FramesUntil([&] { return Boxes() == 1; }));
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_EQ(Count("listener LoginFinish"), 0u);
        EXPECT_EQ(Eval("LoginHelp"), "nil");
        EXPECT_EQ(scene->GetTokenRequest(), 0u);
        // The address reaching the server, if any, is the cut one.
        const std::vector<std::string> all = server.Targets("/");
        for (size_t i = requests; i < all.size(); ++i)
            EXPECT_LE(all[i].size() + server.Base().size(), 255u) << all[i];
    }
}

TEST_F(LoginFaultsTest, ReplyAfterItsSceneWasDestroyedReachesNothing) {
    server.Set(kTicketPage, 200, "{\"status\":1,\"plat_user_name\":\"late\"}", 1500);
    ASSERT_TRUE(LaunchForLogin());
    CCLoginScene* scene = TokenScene();
    LoginData data = {{"uid", "1"}};
    scene->OnLoginFinsh(1, "", data);
    ASSERT_TRUE(FramesUntil([&] { return server.Targets(kTicketPage).size() == 1; }, 5));
    // The module holds the only reference: freeing it destroys the scene
    // while the server still stalls.
    FreeModule();
    EXPECT_TRUE(log.Contains("CCLoginMudule: login scene default"));
    FramesUntil([] { return false; }, 3);
    EXPECT_EQ(Notes("listener "), Notes_t{"listener Free"});
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_EQ(Eval("LoginHelp"), "nil");
    EXPECT_FALSE(log.Contains("onGetLoginGameTokenFinish"));
}

TEST_F(LoginFaultsTest, SecondTapWhilePendingSendsNothingAndAFailureAllowsANewTry) {
    server.Set(kTicketPage, 200, "{\"status\":0}", 500);
    ASSERT_TRUE(LaunchForLogin());
    CCLoginScene* scene = TokenScene();
    LoginData data = {{"uid", "1"}};
    scene->OnLoginFinsh(1, "", data);
    scene->OnLoginFinsh(1, "", data);
    EXPECT_TRUE(log.Contains("still pending; ignored"));
    ASSERT_TRUE(FramesUntil([&] { return Boxes() == 1; }));
    FramesUntil([] { return false; }, 1);
    EXPECT_EQ(server.Targets(kTicketPage).size(), 1u);
    EXPECT_EQ(Boxes(), 1u);

    server.Set(kTicketPage, 200, "{\"status\":1,\"plat_user_name\":\"again\"}");
    scene->OnLoginFinsh(1, "", data);
    ASSERT_TRUE(FramesUntil([&] { return Count("listener LoginFinish") == 1; }));
    EXPECT_EQ(server.Targets(kTicketPage).size(), 2u);
    EXPECT_EQ(Eval("LoginHelp.input_name"), "again");
}

// A login server that accepts the request and never answers: each exchange
// ends at the request's own time-out (shortened here through the request
// record), the service's retries with it, and the scene shows its box; no
// answer could have ended the login meanwhile (the server stalls 30 s, the
// least an exchange that missed its time-out would take).
TEST_F(LoginFaultsTest, AStalledTokenRequestFailsWithinItsTimeOut) {
    const int kStallMs = 30000;
    server.Set(kTicketPage, 200, "{\"status\":1,\"plat_user_name\":\"late\"}", kStallMs);
    CCLoginScene::SetTokenTimeoutForTest(250);
    ASSERT_TRUE(LaunchForLogin());
    CCLoginScene* scene = TokenScene();
    LoginData data = {{"uid", "1"}};
    const auto start = std::chrono::steady_clock::now();
    scene->OnLoginFinsh(1, "", data);
    const bool failed = FramesUntil([&] { return Boxes() == 1; }, kStallMs / 1000);
    CCLoginScene::SetTokenTimeoutForTest(0);
    ASSERT_TRUE(failed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kStallMs));
    EXPECT_EQ(Count("listener LoginFinish"), 0u);
    // Four attempts (the first and three retries), each repeated once at once
    // after its time-out.
    EXPECT_EQ(server.Targets(kTicketPage).size(), 8u);
}

TEST_F(LoginFaultsTest, ReconnectionAskedTwiceEndsOnTheGameSceneWithoutAStaleLoadingScene) {
    server.Set(kTicketPage, 200, "{\"status\":1,\"plat_user_name\":\"tester\",\"ticket\":\"T1\",\"time\":\"5\"}");
    CCLoadingManager::SetNextResultForTest(true);
    ASSERT_TRUE(LaunchForLogin());
    // The first login: the token scene, granted by the server.
    for (int i = 0; i < 5 && Count("CCLoginMudule::SetLoinLinstner") == 0; ++i) Frame();
    CCLoginScene* scene = dynamic_cast<CCLoginScene*>(Module()->GetLoginScene());
    ASSERT_NE(scene, nullptr);
    LoginData data = {{"uid", "1"}};
    scene->OnLoginFinsh(1, "", data);
    ASSERT_TRUE(FramesUntil([&] { return app->IsScriptStarted(); }));
    EXPECT_EQ(Count("lua Start"), 1u);
    CCScene* game = CCScene::create();
    director->replaceScene(game);
    Frame();

    doubles::ClearRecord();
    // Every scene shown during the reconnection (loading and login scenes).
    std::set<CCScene*> shown;
    auto step = [&] {
        Frame();
        if (director->getRunningScene() != game) shown.insert(director->getRunningScene());
    };
    Run("ReconnectPlatfrom(true)");
    step();
    // Asked again while the first one runs (its loading scene is up).
    ASSERT_TRUE(app->IsReconnecting());
    Run("ReconnectPlatfrom(true)");
    step();
    ASSERT_TRUE(app->IsReconnecting());
    // The reconnection's login is the automatic one: the stored login ends it.
    for (int i = 0; i < 10 && app->IsReconnecting(); ++i) step();
    ASSERT_FALSE(app->IsReconnecting());
    Frames(2);
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(director->getRunningScene(), game);
    // The second one dropped the first one's login.
    EXPECT_EQ(Count("CCLoginMudule::SetLoinLinstner 1 1"), 2u);
    EXPECT_EQ(Count("CCLoginMudule::LoginFinish"), 1u);
    EXPECT_EQ(Eval("LoginHelp.input_name"), "tester");
    EXPECT_EQ(Eval("string.byte(LoginHelp.connected_platfrom_sus)"), "1");
    EXPECT_EQ(Count("lua Start"), 0u);
    EXPECT_GE(Count("lua Update"), 1u);
    // Nothing of the reconnection stays under the game either: popping it
    // shows what was there before (or ends the director).
    director->popScene();
    Frame();
    if (director) {
        EXPECT_EQ(shown.count(director->getRunningScene()), 0u);
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
