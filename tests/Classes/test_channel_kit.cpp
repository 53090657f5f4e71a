// The channel kit classes against the host's kit: what _VtInit registers,
// the three login flags as the kit's answers move them (the table of
// situations, step by step: what the kit is asked, the flags after, the
// logins handed to the adapter and the game's BackLogin calls),
// notifications missing their entries, the purchase results' texts, the
// pause page, the kit's script and its input-file verb.
#include <gtest/gtest.h>

#include "linux/EventScript.h"
#include "tests/Classes/channel_fixture.h"

namespace kite {
namespace test {
namespace {

using Lines = std::vector<std::string>;

// Empty subclass that groups these tests on the channel fixture, which provides the kit, its
// journal and the login flags.
class ChannelKit : public ChannelTest {};

TEST_F(ChannelKit, InitialisesTheKitAndObservesItsSixNotificationsInOrder) {
    ASSERT_TRUE(LaunchChannel());
    // The journal records each call the app makes to the kit and each notification the kit posts,
    // in order; the launch initialises with app id 100001 and then init is posted.
    EXPECT_EQ(Journal(), (Lines{"initialise appid=100001 check=0 orientation=3", "post init"}));
    const Lines names{"init", "login", "session-invalid", "leave", "pause-closed", "buy"};
    // Lists the notification names the platform object observes, in the order it registered them.
    EXPECT_EQ(KitNotificationCenter::defaultCenter().namesObservedBy(Sdk()), names);
    // Initialised again (a shell that sends it twice), it still hears each
    // notification once.
    Sdk()->_VtInit();
    EXPECT_EQ(KitNotificationCenter::defaultCenter().namesObservedBy(Sdk()), names);
    // Only the key's form is checked, 48 lowercase hex characters; its value is not.
    EXPECT_EQ(std::string(PlatformSdk::kChannelAppKey).size(), 48u);
    EXPECT_EQ(std::string(PlatformSdk::kChannelAppKey).find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(ChannelKit, LoginFlagsFollowTheKitsAnswers) {
    // push: the game asks for a login; relogin, userlogout: the kit's user
    // centre. Each step is followed by one frame, which delivers what the
    // kit answered.
    struct Step {
        const char* action;
        Lines journal;        // what the step added to the kit's journal
        const char* flags;    // sdkIsLogin, isUserLogin, isFromUserCenterLogout
        int handed;           // logins handed to the adapter by the step
        int backLogins;       // the game's BackLogin calls by the step
    };
    struct Case {
        const char* name;
        KitScript::Login login;
        std::vector<Step> steps;
    };
    // A push that finds no login opens the login screen, shows the toolbar and posts a successful
    // login.
    const Lines shownOk{"showLogin 0", "showToolbar 1", "post login result=1 error=0"};
    // A user-centre logout posts a failed login with error -12.
    const Lines left{"post login result=0 error=-12"};
    // Flags are sdkIsLogin, isUserLogin and isFromUserCenterLogout. In case one, a second push
    // while logged in hands another login with no kit call, and after a logout one push only
    // clears the flag ("000") before the next push shows the screen. A cancel leaves "000" on
    // every push. A relogin while the logout flag is set gives "101", and the login is handed only
    // at the next push.
    const Case cases[] = {
        {"login, reuse, user-centre logout, then the screen again",
         KitScript::kLoginOk,
         {{"start", {}, "100", 0, 0},
          {"push", shownOk, "110", 1, 0},
          {"push", {}, "110", 1, 0},
          {"userlogout", left, "001", 0, 1},
          {"push", {}, "000", 0, 0},
          {"push", shownOk, "110", 1, 0}}},
        {"a cancel without a game login",
         KitScript::kLoginCancel,
         {{"push", {"showLogin 0", "showToolbar 1", "post login result=0 error=-12"}, "000", 0, 0},
          {"push", {"showLogin 0", "showToolbar 1", "post login result=0 error=-12"}, "000", 0, 0}}},
        {"a login while the user-centre flag is set waits for the next push",
         KitScript::kLoginOk,
         {{"push", shownOk, "110", 1, 0},
          {"userlogout", left, "001", 0, 1},
          {"relogin", {"post login result=1 error=0"}, "101", 0, 0},
          {"push", {}, "110", 1, 0}}},
    };
    // The first case runs on the fixture's own SetUp; later cases reset it first.
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        KitScript script;
        script.login = c.login;
        ASSERT_TRUE(LaunchChannel(0, 0, script));
        // Defines a Lua BackLogin that notes its call, so the game's BackLogin calls can be
        // counted.
        Run("function BackLogin() Note('BackLogin') end");
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i << " " << step.action);
            // Snapshots taken before each step, so that each expectation is that step's
            // difference.
            const size_t journal = JournalSize();
            const size_t handed = Logged("PlatFormAdapter::LoginCallBack 1");
            const size_t backLogins = Count("lua BackLogin");
            const std::string action = step.action;
            if (action == "push") Sdk()->_VtPushLogin();
            if (action == "userlogout") kit->userLogout();
            if (action == "relogin") kit->relogin();
            // The "start" step takes no action and no frame; it only checks the flags the launch
            // left.
            if (action != "start") Frame();
            EXPECT_EQ(Journal(journal), step.journal);
            EXPECT_EQ(Flags(), step.flags);
            EXPECT_EQ(Logged("PlatFormAdapter::LoginCallBack 1") - handed, static_cast<size_t>(step.handed));
            EXPECT_EQ(Count("lua BackLogin") - backLogins, static_cast<size_t>(step.backLogins));
        }
    }
}

TEST_F(ChannelKit, NotificationsMissingTheirEntriesReadAsFalseAndZero) {
    ASSERT_TRUE(LaunchChannel());
    Sdk()->_VtPushLogin();
    Frame();
    ASSERT_EQ(Flags(), "110");
    const size_t handed = Logged("PlatFormAdapter::LoginCallBack");
    // The buy notification's text goes to stderr, so stderr is captured while the bare
    // notifications are posted.
    testing::internal::CaptureStderr();
    for (const char* name : {"init", "login", "session-invalid", "leave", "pause-closed", "buy"}) {
        KitNotification bare;
        bare.name = name;
        KitNotificationCenter::defaultCenter().post(bare);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // A login without "result" is no login, and without "error" no cancel.
    EXPECT_EQ(Flags(), "110");
    EXPECT_EQ(Logged("PlatFormAdapter::LoginCallBack"), handed);
    // A buy with no entries reads as a failure with error 0, an empty product id and serial, and a
    // count of 0.
    EXPECT_NE(err.find("购买失败\n购买过程发生错误\n<productId = , productCount = 0, cooOrderSerial = >"),
              std::string::npos)
        << err;
}

TEST_F(ChannelKit, ObserversMayChangeTheCentreAndCallTheKitWhileTheyAreCalled) {
    ASSERT_TRUE(LaunchChannel());
    KitNotificationCenter& center = KitNotificationCenter::defaultCenter();
    Lines heard;
    int first = 0, second = 0, third = 0;
    // Only "first" is heard: the second observer is removed during that call, and the third, added
    // during the call, does not hear this post.
    center.addObserver(&first, "leave", [&](const KitNotification&) {
        heard.push_back("first");
        // Takes the next observer off and adds one; asks the kit for more.
        center.removeObserver(&second);
        center.addObserver(&third, "leave", [&](const KitNotification&) { heard.push_back("third"); });
        kit->showPausePage();
    });
    center.addObserver(&second, "leave", [&](const KitNotification&) { heard.push_back("second"); });
    // The leave notification is only queued here and is posted at the next frame.
    kit->leave();
    const size_t journal = JournalSize();
    Frame();
    EXPECT_EQ(heard, Lines{"first"});
    EXPECT_EQ(Journal(journal), (Lines{"post leave", "showPausePage"})) << "the page's close waits a tick";
    Frame();
    // The pause page queued in first's call posts pause-closed one frame later.
    EXPECT_EQ(Journal(journal + 2), Lines{"post pause-closed"});
    // Removes the remaining observers so that they outlive neither this test nor the captured
    // locals; the second observer is already gone.
    for (const void* observer : {static_cast<const void*>(&first), static_cast<const void*>(&third)})
        center.removeObserver(observer);
}

TEST_F(ChannelKit, PurchaseResultTextsByError) {
    ChannelBuyInfo info;
    info.productId = "7";
    info.productCount = 1;
    info.cooOrderSerial = "ORD1";
    // Every text ends with the product id, count and order serial.
    const std::string tail = "\n<productId = 7, productCount = 1, cooOrderSerial = ORD1>";
    struct Case {
        bool success;
        int error;
        const char* text;
    } const cases[] = {
        {true, 0, "购买成功"},
        {true, -12, "购买成功"},
        {false, -12, "购买失败\n用户取消操作"},
        {false, -10, "购买失败\n服务端处理失败"},
        {false, -2, "购买失败\n网络连接错误"},
        {false, -4004, "购买失败\n支付订单已提交"},
        {false, 0, "购买失败\n购买过程发生错误"},
        {false, -3, "购买失败\n购买过程发生错误"},
    };
    // A success ignores the error code, so -12 still reads as success. On failure, -12, -10, -2
    // and -4004 each have their own text, and any other code, 0 included, gets the generic one.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.success << " " << c.error);
        // BuyResultText needs no launched kit, since it is called on the class.
        EXPECT_EQ(PlatformSdk::BuyResultText(c.success, c.error, info), c.text + tail);
    }
}

TEST_F(ChannelKit, APurchaseResultReachesOnlyTheSystemLog) {
    KitScript script;
    script.buyOk = false;
    script.buyCode = -4004;
    ASSERT_TRUE(LaunchChannel(0, 0, script));
    // The text below takes product 3, count 1 and serial ORD9 from these arguments.
    Run("PlatformAdapter:setPayInfo(3, 10, 1, 0, 0, 0, '', '', '', 'gold', 1, '', 'ORD9', '', '', '')");
    Run("PlatformAdapter:openPay()");
    const size_t journal = JournalSize();
    testing::internal::CaptureStderr();
    Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    // One frame delivers the scripted failure with code -4004.
    EXPECT_EQ(Journal(journal), Lines{"post buy result=0 error=-4004"});
    EXPECT_NE(err.find("购买失败\n支付订单已提交\n<productId = 3, productCount = 1, cooOrderSerial = ORD9>"),
              std::string::npos)
        << err;
    EXPECT_EQ(Count("PlatformSdk::_VtPayCallback"), 0u) << "nothing goes back to the adapter or the scripts";
}

TEST_F(ChannelKit, ForegroundShowsThePausePageWhichClosesOnTheNextTick) {
    ASSERT_TRUE(LaunchChannel());
    const size_t journal = JournalSize();
    testing::internal::CaptureStderr();
    Sdk()->_VtWillEnterForeground();
    const std::string before = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Journal(journal), Lines{"showPausePage"});
    // The close message is written only on a later frame, never during the foreground call.
    EXPECT_EQ(before.find("游戏暂停页已关闭"), std::string::npos) << "never inside the kit's call";
    testing::internal::CaptureStderr();
    Frame();
    const std::string after = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Journal(journal), (Lines{"showPausePage", "post pause-closed"}));
    EXPECT_NE(after.find("游戏暂停页已关闭，可以继续游戏了\n"), std::string::npos) << after;
}

TEST_F(ChannelKit, ScriptEntriesAndTheirFaults) {
    struct Case {
        const char* text;
        const char* error;  // empty when it reads
        const char* summary;
    } const cases[] = {
        {"", "", "login=0 delay=1 user=1001 session=S1 nick=tester buy=1/0"},
        {"login=cancel, delay=3\nuser=7,session=X,nick=n n", "", "login=1 delay=3 user=7 session=X nick=n n buy=1/0"},
        {"# a comment line\nlogin=fail:-7\nbuy=fail:-12\n", "", "login=2/-7 delay=1 user=1001 session=S1 nick=tester buy=0/-12"},
        {"login=none,user=", "", "login=3 delay=1 user= session=S1 nick=tester buy=1/0"},
        {"login=maybe", "bad value \"maybe\" for login (ok, cancel, fail:CODE or none)", ""},
        {"login=fail:", "bad value \"fail:\" for login (ok, cancel, fail:CODE or none)", ""},
        {"delay=-1", "bad value \"-1\" for delay (a count of ticks)", ""},
        {"buy=fail:x", "bad value \"fail:x\" for buy (ok or fail:CODE)", ""},
        {"buy=ok,colour=red", "unknown key \"colour\"", ""},
        {"login", "entry \"login\" is not key=value", ""},
    };
    // Summaries print the login kind as a number: ok 0, cancel 1, fail 2, none 3. Empty text
    // yields the defaults. Entries split at commas and newlines, '#' starts a comment line, a
    // value may hold a space or be empty, and the first bad entry ends parsing with its message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KitScript script;
        std::string error;
        const bool ok = ParseKitScript(c.text, &script, &error);
        EXPECT_EQ(ok, *c.error == '\0');
        EXPECT_EQ(error, c.error);
        if (!ok) continue;
        std::string login = std::to_string(script.login);
        // The login code is shown only for a failing login.
        if (script.login == KitScript::kLoginFail) login += "/" + std::to_string(script.loginCode);
        EXPECT_EQ("login=" + login + " delay=" + std::to_string(script.delay) + " user=" + script.user +
                      " session=" + script.session + " nick=" + script.nick + " buy=" +
                      std::to_string(script.buyOk) + "/" + std::to_string(script.buyCode),
                  c.summary);
    }
}

TEST_F(ChannelKit, LoginOutcomeWaitsItsTicksAndFailuresKeepTheState) {
    KitScript script;
    script.delay = 3;
    ASSERT_TRUE(LaunchChannel(0, 0, script));
    Sdk()->_VtPushLogin();
    const size_t journal = JournalSize();
    // With delay = 3, two frames post nothing and the kit is not yet logged in; the third frame
    // posts the result.
    Frame();
    Frame();
    EXPECT_EQ(Journal(journal), Lines{});
    EXPECT_FALSE(kit->isLogined());
    Frame();
    EXPECT_EQ(Journal(journal), Lines{"post login result=1 error=0"});
    EXPECT_TRUE(kit->isLogined());
    EXPECT_EQ(kit->loginUin() + " " + kit->sessionId() + " " + kit->nickName(), "1001 S1 tester");

    // A failure after that changes nothing: the flags stay as the login left
    // them, and the game keeps its login.
    TearDown();
    SetUp();
    // A fresh launch with a failing script, so none of the previous run's state carries over.
    script = KitScript();
    script.login = KitScript::kLoginFail;
    script.loginCode = -2;
    ASSERT_TRUE(LaunchChannel(0, 0, script));
    Sdk()->_VtPushLogin();
    Frame();
    // Skips the two launch entries, initialise and post init.
    EXPECT_EQ(Journal(2), (Lines{"showLogin 0", "showToolbar 1", "post login result=0 error=-2"}));
    EXPECT_EQ(Flags(), "100");
    EXPECT_EQ(kit->currentLoginState(), 0);
}

TEST_F(ChannelKit, TheInputFilesKitVerb) {
    ASSERT_TRUE(LaunchChannel());
    EventScript refused;
    // A verb outside the four is refused with a message that names the file and line.
    EXPECT_FALSE(refused.parse("3 kit dance\n", "kit.txt"));
    EXPECT_EQ(refused.problems(), (std::vector<std::string>{
                                      "kit.txt line 1: \"kit\" kit needs relogin, logout, leave or session-invalid, "
                                      "not \"dance\""}));
    EventScript events;
    // The leading number groups entries; post(n) queues that group's entries on the kit.
    ASSERT_TRUE(events.parse("1 kit relogin\n1 kit session-invalid\n2 kit leave\n2 kit logout\n", "kit.txt"));
    EXPECT_EQ(events.entryCount(), 4u);
    const size_t journal = JournalSize();
    events.post(1);
    EXPECT_TRUE(Journal(journal).empty()) << "posted from the kit's queue only";
    Frame();
    // Relogin posts a successful login, then session-invalid follows in file order.
    EXPECT_EQ(Journal(journal), (Lines{"post login result=1 error=0", "post session-invalid"}));
    events.post(2);
    Frame();
    // Logout posts a failed login with -12, leaving the login state at 0.
    EXPECT_EQ(Journal(journal + 2), (Lines{"post leave", "post login result=0 error=-12"}));
    EXPECT_EQ(kit->currentLoginState(), 0);
}

}  // namespace
}  // namespace test
}  // namespace kite
