// The whole client starting up against the servers it meets: kite_testserver
// as the update, login, statistics and game server, the `kite` binary
// headless with the host's stand-in channel kit, both child processes on
// 127.0.0.1, each scenario in its own folder with its own ports.
//
// Every scenario is the first start of one fixture (the sample of
// samples/startup with a test picture: version 2 of the scripts and the
// picture to download, a channel login, a ticket, a game server), with one
// thing changed: a second start, a busy server, an old application, a game
// server that talks, reconnections, the scripts' exit, bad replies. The
// checks read what each side wrote: the client log, the server journal (one
// line per HTTP request and game-connection event), the kit journal, the
// scripts' journal (samples/startup/scripts/v2/main.lua says its lines), the
// data folder and the last frame. Orders are checked in the journals, never
// by frame numbers; event frames leave wide margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "linux/gl/FrameCapture.h"
#include "tests/e2e/startup_run.h"
#include "tests/support/gl_test.h"

namespace kite {
namespace test {
namespace {

// A scenario that never starts the game runs this many frames (paced, at
// least 10 s) and then ends by itself; its failure is over by frame 60 or
// so on loopback.
constexpr int kFailedRunFrames = 600;
// The scripts' exit in scenarios that wait for the game server (5 s at the
// least); the peer's exchange takes a few frames.
constexpr int kNetRunExitAt = 300;
// tools/run_sample builds its tree with two sanitised tools, then runs the
// client, bounding it by 240 s.
constexpr auto kSampleLimit = std::chrono::seconds(400);

const char* const kToken =
    "/login/ticket/test.php?ditch_name=test&AppId=100001&error_code=%01&tokenId=S1&userId=1001&userName=tester";

struct UpdateLine {
    int n;
    double now;
    double dt;
};

std::vector<UpdateLine> Updates(const std::vector<std::string>& journal) {
    std::vector<UpdateLine> out;
    for (const std::string& line : journal) {
        UpdateLine u{};
        if (std::sscanf(line.c_str(), "Update %d %lf %lf", &u.n, &u.now, &u.dt) == 3) out.push_back(u);
    }
    return out;
}

// The journal lines that are not per-frame.
std::vector<std::string> Events(const std::vector<std::string>& journal) {
    std::vector<std::string> out;
    for (const std::string& line : journal)
        if (line.rfind("Update ", 0) != 0) out.push_back(line);
    return out;
}

::testing::AssertionResult ShowsGolden(const std::string& screenshot, const std::string& golden) {
    RGBAImage image;
    std::string error;
    if (!ReadPNG(screenshot, &image, &error)) return ::testing::AssertionFailure() << "no screenshot: " << error;
    return MatchesGolden(image, KITE_GOLDEN(golden), KITE_TEST_OUTPUT_DIR);
}

void PrintFigure(const char* what, double seconds) {
    std::printf("figure: %s %.2f s\n", what, seconds);
    ::testing::Test::RecordProperty(what, std::to_string(seconds));
}

class e2e : public ::testing::Test {
protected:
    void SetUp() override {
        run = std::make_unique<StartupRun>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        if (HasFailure())
            std::printf("%s\n", run->Report().c_str());
        else
            run->Discard();
    }

    // The checks every successful first start passes.
    void ExpectFirstStart(const StartupRun::Client& c) {
        EXPECT_EQ(c.exitCode, 0);
        const std::string log = run->ClientLog();
        EXPECT_EQ(InOrder(log, {"VT_SEQ_NUM: 53526", "Key-Path  [BeginWithFileRelease]", "Key-Path  [OnConfigFinish]",
                                "Verson Check m_remote_version [2]  m_loacal_version[ 0]", "Key-Path  [LoadDiffFinish]",
                                "[Key-Path]  UpdateVersionInfo", "FirstLoader time", "start timer"}),
                  "");
        EXPECT_EQ(log.find("[LUA ERROR]"), std::string::npos);

        const std::vector<std::string> server = run->ServerLines(true);
        EXPECT_EQ(InOrder(server, {"\"ac\":\"init_loading\"", "/cgi/mobile_config.php?ditch_name=test&",
                                   "\"/diff/version/remote/version.wvf\"", "/cgi/update.php?file_diff=2_0\"",
                                   "\"/diff/version/remote/diff_2_0_v2.zip\"", "\"ac\":\"enter_login\"",
                                   std::string("\"") + kToken + "\""}),
                  "");
        // The three pack lists between the version list and the difference
        // request, and both downloads after the difference list, in any order.
        const long versionList = FindLine(server, "\"/diff/version/remote/version.wvf\"");
        const long diffName = FindLine(server, "file_diff=2_0");
        const long diffList = FindLine(server, "diff_2_0_v2.zip");
        const long enterLogin = FindLine(server, "\"ac\":\"enter_login\"");
        for (const char* list : {"/res/version/remote/bin.wvf?v1=2", "/res/version/remote/raw_media.wvf?v1=2",
                                 "/res/version/remote/min_demo.wvf?v1=2"}) {
            const long at = FindLine(server, list);
            EXPECT_TRUE(at > versionList && at < diffName) << list;
        }
        for (const char* file : {"/res/scriptspak/game.pak?v1=2", "/res/res/e2e/hero.csprite?v1=2"}) {
            const long at = FindLine(server, file);
            EXPECT_TRUE(at > diffList && at < enterLogin) << file;
            EXPECT_EQ(CountLines(server, file), 1u) << file;
        }

        EXPECT_EQ(
            InOrder(run->KitJournal(), {"initialise", "showLogin 0", "showToolbar 1", "post login result=1 error=0"}), "");
        ASSERT_FALSE(run->KitJournal().empty());
        EXPECT_EQ(run->KitJournal()[0].rfind("initialise ", 0), 0u);

        const std::vector<std::string> journal = run->ScriptJournal();
        const std::vector<std::string> events = Events(journal);
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[0], "main v2");
        EXPECT_EQ(CountLines(journal, "main v1"), 0u);
        EXPECT_EQ(CountLines(journal, "Start "), 1u);
        EXPECT_EQ(events[1], "Start tester T1 0");
        const std::vector<UpdateLine> updates = Updates(journal);
        ASSERT_GE(updates.size(), 2u);
        std::vector<double> dts;
        for (size_t i = 1; i < updates.size(); ++i) {
            EXPECT_EQ(updates[i].n, updates[i - 1].n + 1);
            EXPECT_GT(updates[i].now, updates[i - 1].now) << "Update " << updates[i].n;
            dts.push_back(updates[i].dt);
        }
        // Paced at 60 Hz: the run loop keeps to its tick schedule and never
        // runs ahead of it, so the mean frame time is at least about one tick
        // (0.017 s; a late frame's successor may come early, so single
        // frames say little). A loaded machine stretches frames; the bound
        // above only catches times in the wrong unit or from the wrong clock.
        double sum = 0;
        for (double dt : dts) sum += dt;
        EXPECT_GT(sum / static_cast<double>(dts.size()), 0.014);
        std::sort(dts.begin(), dts.end());
        EXPECT_LT(dts[dts.size() / 2], 0.25);

        for (const char* file : {"scriptspak/game.pak", "res/e2e/hero.csprite"}) {
            const std::string served = ReadFile(E2EFixture(std::string("server/res/") + file));
            ASSERT_FALSE(served.empty()) << file;
            EXPECT_TRUE(ReadFile(run->Path(std::string("data/") + file)) == served)
                << file << " differs from the server's";
        }
        EXPECT_EQ(ReadFile(run->Path("data/cookies/Common.cfg")).substr(0, 4), "KOOC");
        EXPECT_TRUE(ShowsGolden(c.screenshot, "e2e_hero"));
    }

    std::unique_ptr<StartupRun> run;
};

TEST_F(e2e, first_start) {
    ASSERT_TRUE(run->StartServer());
    const StartupRun::Client& c = run->RunClient({});
    ExpectFirstStart(c);
    PrintFigure("first start, launch to Start", c.startSeconds);
}

TEST_F(e2e, up_to_date) {
    ASSERT_TRUE(run->StartServer());
    StartupRun::Options first;
    first.exitAt = 1;  // as soon as the picture has been drawn
    ASSERT_EQ(run->RunClient(first).exitCode, 0);
    const StartupRun::Client& c = run->RunClient({});
    EXPECT_EQ(c.exitCode, 0);
    const std::vector<std::string> server = run->ServerLines(true);
    EXPECT_EQ(CountLines(server, "file_diff"), 0u);
    EXPECT_EQ(CountLines(server, "/res/scriptspak/"), 0u);
    EXPECT_EQ(CountLines(server, "/res/res/"), 0u);
    EXPECT_EQ(CountLines(server, "/res/version/remote/"), 0u) << "the pack lists are the server's already";
    EXPECT_NE(run->ClientLog().find("OnAsyncLoadVersionFinsh  set m_deleay_finsh_flag true"), std::string::npos);
    const std::vector<std::string> journal = run->ScriptJournal();
    EXPECT_EQ(CountLines(journal, "Start "), 1u);
    EXPECT_EQ(CountLines(journal, "main v1"), 0u);
    EXPECT_TRUE(ShowsGolden(c.screenshot, "e2e_hero"));
    PrintFigure("second start, launch to Start", c.startSeconds);
}

TEST_F(e2e, failed_update_retried) {
    ASSERT_TRUE(run->StartServer());
    run->Write("busy.json", "{\"code\":1,\"msg\":\"busy\"}");
    run->SetRules("/cgi/update.php reply 1 busy.json\n");
    // The failure is over long before frame 600 on loopback (about frame 60
    // here), even on a loaded machine; the return to the foreground runs
    // the flow again.
    StartupRun::Options options;
    options.events = "600 background\n605 foreground\n";
    const StartupRun::Client& c = run->RunClient(options);
    EXPECT_EQ(c.exitCode, 0);
    EXPECT_EQ(InOrder(run->ClientLog(), {"m_loading_state[62]", "applicationDidEnterBackground",
                                         "applicationWillEnterForeground  m_loading_result  [0]",
                                         "Key-Path  [OnConfigFinish]", "[Key-Path]  UpdateVersionInfo"}),
              "");
    const std::vector<std::string> server = run->ServerLines();
    EXPECT_EQ(InOrder(server, {"/cgi/mobile_config.php?", "file_diff=2_0", "/cgi/mobile_config.php?", "file_diff=2_0",
                               "diff_2_0_v2.zip", kToken}),
              "");
    const long retry = FindLine(server, "/cgi/mobile_config.php?", FindLine(server, "file_diff=2_0"));
    for (const char* file : {"/res/scriptspak/game.pak", "/res/res/e2e/hero.csprite"}) {
        EXPECT_GT(FindLine(server, file), retry) << file << " was fetched by the failed flow";
        EXPECT_EQ(CountLines(server, file), 1u) << file;
    }
    const std::vector<std::string> journal = run->ScriptJournal();
    EXPECT_EQ(CountLines(journal, "Start "), 1u);
    EXPECT_EQ(CountLines(journal, "main v1"), 0u);
}

TEST_F(e2e, below_minimum) {
    ASSERT_TRUE(run->StartServer());
    // The server's minimum version above the installed 100, through the
    // project's own list writer.
    const std::string list = run->Path("min_demo_200.wvf");
    ChildProcess writer({KITE_PACKTOOL, "wvf-write", list, "/bin/ios.monitor=200"}, {}, run->Path("packtool.out"));
    ASSERT_EQ(writer.Wait(std::chrono::seconds(60)), 0);
    run->SetRules("/res/version/remote/min_demo.wvf reply 100 min_demo_200.wvf\n");
    StartupRun::Options options;
    options.frames = kFailedRunFrames;
    options.env = {{"KITE_TEST_FORCE_MODE", "1"}};
    const StartupRun::Client& c = run->RunClient(options);
    EXPECT_EQ(c.exitCode, 0);
    const std::string log = run->ClientLog();
    // The force-update prompt: its text, its buttons and where OK leads.
    const std::string prompt = "update dialog \"\": This version is too old: please update [Later] [Update] "
                               "url=http://127.0.0.1:" + run->port() + "/download.html";
    EXPECT_EQ(InOrder(log, {"MiniVersionCheck Check Fail", "m_loading_state[51]", prompt}), "");
    EXPECT_EQ(CountLines(run->ServerLines(), "file_diff"), 0u);
    EXPECT_EQ(CountLines(run->ScriptJournal(), "Start "), 0u);
}

TEST_F(e2e, game_server) {
    ASSERT_TRUE(run->StartServer(E2EFixture("game.txt")));
    // The exchange with the peer is over in a few frames; the game runs on
    // well past that so that a slow machine still hears the close.
    StartupRun::Options options;
    options.exitAt = kNetRunExitAt;
    const StartupRun::Client& c = run->RunClient(options);
    EXPECT_EQ(c.exitCode, 0);
    const std::vector<std::string> events = Events(run->ScriptJournal());
    const long connected = FindLine(events, "connected true 0 ");
    ASSERT_GE(connected, 0);
    const std::string netid = events[connected].substr(std::string("connected true 0 ").size());
    // The message may come before the connection's result (both in one
    // Update); the answer, and so the peer's close, follow both.
    EXPECT_EQ(InOrder(events, {"Start ", "net 7 42 hello"}), "");
    const long gone = FindLine(events, "disconnect " + netid);
    EXPECT_GT(gone, connected);
    EXPECT_GT(gone, FindLine(events, "net 7 42 hello"));
    EXPECT_EQ(InOrder(run->ServerLines(), {"\"game:accept\"", "\"hex\":\"08000000 08000000 2B000000\"",
                                           "\"game:close\",\"form\":{},\"conn\":1,\"by\":\"server\""}),
              "");
    EXPECT_EQ(CountLines(run->ServerLines(), "\"game:recv\""), 1u);
}

TEST_F(e2e, reconnect) {
    ASSERT_TRUE(run->StartServer());
    // At Update 60 a reconnection that logs in again by itself; at 300 one
    // that logs the account out first, past the kit's 3 s between logins.
    StartupRun::Options options;
    options.exitAt = 320;
    options.env = {{"KITE_TEST_RECONNECT", "60:1,300:0"}};
    const StartupRun::Client& c = run->RunClient(options);
    EXPECT_EQ(c.exitCode, 0);
    EXPECT_EQ(InOrder(run->ClientLog(), {"Key-Path  [reconnect]", "Key-Path  [reconnect]"}), "");

    const std::vector<std::string> journal = run->ScriptJournal();
    EXPECT_EQ(InOrder(journal, {"main v2", "Start tester T1 0", "Update 60 ", "reconnect 1", "main v2", "Update 61 ",
                                "Update 300 ", "reconnect 0", "main v2", "Update 301 ", "Stop"}),
              "");
    EXPECT_EQ(CountLines(journal, "Start "), 1u);
    EXPECT_EQ(CountLines(journal, "main v2"), 3u);
    // The frame after the first reconnection reports all of it: mostly the
    // delayed finish of 121 frames, about 2 s.
    for (const UpdateLine& u : Updates(journal)) {
        if (u.n == 61) {
            // At least the 121 paced frames; the upper bound only catches a
            // time from the wrong clock, since a loaded machine stretches
            // every frame.
            EXPECT_GT(u.dt, 1.9);
            EXPECT_LT(u.dt, 60.0);
        }
    }

    const std::vector<std::string> kit = run->KitJournal();
    EXPECT_EQ(InOrder(kit, {"showLogin 0", "post login result=1 error=0", "logout 1", "showLogin 0",
                            "post login result=1 error=0"}),
              "");
    EXPECT_EQ(CountLines(kit, "logout"), 1u) << "the first reconnection logs nobody out";
    const std::vector<std::string> server = run->ServerLines();
    EXPECT_EQ(InOrder(server, {"/cgi/mobile_config.php?", kToken, "/cgi/mobile_config.php?", "/cgi/mobile_config.php?",
                               kToken}),
              "");
    EXPECT_EQ(CountLines(server, kToken), 2u);
    EXPECT_EQ(CountLines(server, "/cgi/mobile_config.php?"), 3u);
}

TEST_F(e2e, exit) {
    ASSERT_TRUE(run->StartServer());
    StartupRun::Options options;
    options.exitAt = 90;
    const StartupRun::Client& c = run->RunClient(options);
    EXPECT_EQ(c.exitCode, 0);
    const std::vector<std::string> journal = run->ScriptJournal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back(), "Stop");
    EXPECT_EQ(CountLines(journal, "Stop"), 1u);
    const std::vector<UpdateLine> updates = Updates(journal);
    ASSERT_FALSE(updates.empty());
    EXPECT_GE(updates.back().n, 90);
    const std::string output = run->Output();
    const size_t at = output.rfind("frames=");
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_LT(std::stoi(output.substr(at + 7)), options.frames);
}

// A script package that passes its digest but cannot be read (the server
// listed the cut file's own digest) is refused as it arrives: the first start
// stores nothing of it and starts nothing, and the next start fetches it
// again and the game starts.
TEST_F(e2e, unreadable_package_fetched_again) {
    ASSERT_TRUE(run->StartServer());
    const std::string whole = ReadFile(E2EFixture("server/res/scriptspak/game.pak"));
    ASSERT_GT(whole.size(), 100u);
    const std::string cut = run->Write("game_cut.pak", whole.substr(0, whole.size() / 2));
    ChildProcess writer({KITE_PACKTOOL, "difflist-write", run->Path("diff_cut.zip"), "--format", "2",
                         "0:/scriptspak/game.pak=" + cut,
                         "0:/res/e2e/hero.csprite=" + E2EFixture("server/res/res/e2e/hero.csprite")},
                        {}, run->Path("packtool.out"));
    ASSERT_EQ(writer.Wait(std::chrono::seconds(60)), 0) << FileTail(run->Path("packtool.out"));
    run->SetRules("/diff/version/remote/diff_2_0_v2.zip reply 1 diff_cut.zip\n"
                  "/res/scriptspak/game.pak reply 1 game_cut.pak\n");
    StartupRun::Options broken;
    broken.frames = kFailedRunFrames;
    broken.exitAt = 0;
    const StartupRun::Client& first = run->RunClient(broken);
    EXPECT_EQ(first.exitCode, 0);
    // The bundle's own package stays where it was.
    EXPECT_NE(ReadFile(run->Path("data/scriptspak/game.pak")), whole.substr(0, whole.size() / 2))
        << "the cut package was stored";
    const std::string log = run->ClientLog();
    EXPECT_NE(log.find("ResService: /scriptspak/game.pak refused: "), std::string::npos);
    EXPECT_EQ(log.find("AppDelegate: the scripts cannot be loaded"), std::string::npos);
    EXPECT_EQ(CountLines(run->ScriptJournal(), "Start "), 0u);

    StartupRun::Options again;
    again.exitAt = 1;
    const StartupRun::Client& second = run->RunClient(again);
    EXPECT_EQ(second.exitCode, 0);
    const std::vector<std::string> server = run->ServerLines(true);
    EXPECT_EQ(CountLines(server, "/res/scriptspak/game.pak?v1=2"), 1u);
    EXPECT_EQ(CountLines(server, "/res/res/e2e/hero.csprite"), 0u) << "the picture was whole already";
    EXPECT_EQ(ReadFile(run->Path("data/scriptspak/game.pak")), whole);
    const std::vector<std::string> journal = run->ScriptJournal();
    EXPECT_EQ(CountLines(journal, "main v2"), 1u);
    EXPECT_EQ(CountLines(journal, "Start "), 1u);
}

// A package stored whole and damaged on disk afterwards: the next start says
// so in a line or two, requires nothing and calls no missing Update every
// frame; the package is forgotten, so the start after it fetches it again
// and the game starts.
TEST_F(e2e, damaged_package_forgotten_and_fetched_again) {
    ASSERT_TRUE(run->StartServer());
    const std::string whole = ReadFile(E2EFixture("server/res/scriptspak/game.pak"));
    ASSERT_GT(whole.size(), 100u);
    StartupRun::Options good;
    good.exitAt = 1;
    const StartupRun::Client& stored = run->RunClient(good);
    EXPECT_EQ(stored.exitCode, 0);
    ASSERT_EQ(ReadFile(run->Path("data/scriptspak/game.pak")), whole);
    run->Write("data/scriptspak/game.pak", whole.substr(0, whole.size() / 2));

    StartupRun::Options broken;
    broken.frames = kFailedRunFrames;
    broken.exitAt = 0;
    const StartupRun::Client& first = run->RunClient(broken);
    EXPECT_EQ(first.exitCode, 0);
    const std::string log = run->ClientLog();
    EXPECT_NE(log.find("AppDelegate: the scripts cannot be loaded, the package cannot be read: "), std::string::npos);
    size_t about = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        for (const char* needle : {"VCallFunctionInStackTop", "LUA ERROR", "Parse Package", "EncryptLuaLoader",
                                   "scripts cannot be loaded", "does not represent", "define no Update"})
            if (line.find(needle) != std::string::npos) {
                ++about;
                break;
            }
    EXPECT_GE(about, 1u);
    EXPECT_LT(about, 10u) << "lines about the package over " << broken.frames << " frames";
    EXPECT_EQ(CountLines(run->ScriptJournal(), "Start "), 0u);

    const StartupRun::Client& second = run->RunClient(good);
    EXPECT_EQ(second.exitCode, 0);
    const std::vector<std::string> server = run->ServerLines(true);
    EXPECT_EQ(CountLines(server, "/res/scriptspak/game.pak?v1=2"), 1u);
    EXPECT_EQ(CountLines(server, "/res/res/e2e/hero.csprite"), 0u) << "the picture was whole already";
    EXPECT_EQ(ReadFile(run->Path("data/scriptspak/game.pak")), whole);
    const std::vector<std::string> journal = run->ScriptJournal();
    EXPECT_EQ(CountLines(journal, "main v2"), 1u);
    EXPECT_EQ(CountLines(journal, "Start "), 1u);
}

// Bad replies and a bad peer, each row a scenario of its own, the rows side
// by side: none crashes the client, each ends as the row says.
TEST_F(e2e, bad_replies) {
    struct Row {
        const char* name;
        const char* rules;      // the reply file is "reply.json"
        const char* reply;
        const char* peer;       // a game script; "" an idle peer
        const char* logShows;   // in the client log or output
        bool starts;
    };
    const Row rows[] = {
        {"login_refused", "/login/ticket/test.php reply 100 reply.json\n", "{\"status\":0}", "",
         "文件下载失败，请检查网络 错误码", false},
        {"diff_code_after_object", "/cgi/update.php reply 1 reply.json\n",
         "{\"note\":{\"a\":1},\"code\":0,\"msg\":\"diff_2_0.zip\"}", "", "m_loading_state[62]", false},
        {"peer_closes_mid_frame", "", "", "send 28000000 07000000\nclose\n", "", true},
    };
    std::vector<std::unique_ptr<StartupRun>> runs;
    for (const Row& row : rows) {
        runs.push_back(std::make_unique<StartupRun>(std::string("bad_replies_") + row.name));
        StartupRun& r = *runs.back();
        const std::string peer = *row.peer ? r.Write("peer.txt", row.peer) : "";
        ASSERT_TRUE(r.StartServer(peer)) << row.name;
        r.Write("reply.json", row.reply);
        r.SetRules(row.rules);
        StartupRun::Options options;
        if (row.starts)
            options.exitAt = kNetRunExitAt;
        else
            options.frames = kFailedRunFrames;
        r.LaunchClient(options);
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Row& row = rows[i];
        StartupRun& r = *runs[i];
        SCOPED_TRACE(row.name);
        const StartupRun::Client& c = r.FinishClient();
        EXPECT_EQ(c.exitCode, 0) << r.Report();
        EXPECT_NE((r.ClientLog() + r.Output()).find(row.logShows), std::string::npos) << r.Report();
        const std::vector<std::string> journal = r.ScriptJournal();
        EXPECT_EQ(CountLines(journal, "Start "), row.starts ? 1u : 0u) << r.Report();
        if (!row.starts) continue;
        // The peer went away in the middle of a frame: the scripts hear of
        // it and the game runs on.
        const long gone = FindLine(journal, "disconnect ");
        EXPECT_GE(gone, 0) << r.Report();
        EXPECT_GE(FindLine(journal, "Update ", static_cast<size_t>(gone + 1)), 0) << r.Report();
        EXPECT_EQ(CountLines(journal, "net "), 0u);
    }
    // A refused ticket writes no login into the cookies.
    EXPECT_FALSE(std::ifstream(runs[0]->Path("data/cookies/Common.cfg")).good());
    if (!HasFailure())
        for (auto& r : runs) r->Discard();
}

// Two clients started on one data folder: the second is refused in one line
// with its own exit code while the first holds the folder, and touches
// nothing; the first runs its whole first start, its packs, settings and log
// its own.
TEST_F(e2e, second_client_on_one_data_folder) {
    ASSERT_TRUE(run->StartServer());
    run->LaunchClient({});
    // The first is held still from the moment it holds the folder (before
    // its log opens) until the second has been refused, so a loaded machine
    // cannot let it finish first.
    ASSERT_TRUE(PauseOnceHolding(*run->client(), run->Path("data/client.lock"), std::chrono::seconds(60)))
        << run->Report();
    const std::string holder = ReadFile(run->Path("data/client.lock"));
    ChildProcess second({KITE_CLIENT, "--bundle", E2EFixture("bundle"), "--data", run->Path("data"), "--cache",
                         run->Path("cache"), "--frames", "60"},
                        {}, run->Path("second.out"));
    const int refused = second.Wait(std::chrono::seconds(60));
    run->client()->Resume();
    EXPECT_EQ(refused, 3);
    std::vector<std::string> said;
    for (const std::string& line : ReadLines(run->Path("second.out")))
        if (line.find("in use") != std::string::npos) said.push_back(line);
    EXPECT_EQ(said, (std::vector<std::string>{"kite: the data folder " + run->Path("data") +
                                              " is in use by another client (pid " +
                                              holder.substr(0, holder.find('\n')) + "); one client per data folder"}));
    EXPECT_EQ(ReadFile(run->Path("data/client.lock")), holder) << "the refused client wrote into the lock";

    const StartupRun::Client& c = run->FinishClient();
    ExpectFirstStart(c);
    const std::string log = run->ClientLog();
    size_t launches = 0;
    for (size_t at = log.find("VT_SEQ_NUM: "); at != std::string::npos; at = log.find("VT_SEQ_NUM: ", at + 1))
        ++launches;
    EXPECT_EQ(launches, 1u) << "the log holds one run, the first's";
    EXPECT_TRUE(ReadFile(run->Path("data/pack/rawpack/version.pzdb")).size() > 0) << "the version index is whole";
}

// Two tools/run_sample on one folder: the second says in one line that the
// folder is taken and exits 3, leaving it alone; the first ends as always.
// The first is held still from the moment it holds the folder until the
// second has been refused, so a loaded machine cannot let it finish first.
TEST_F(e2e, second_sample_on_one_folder) {
    const std::string folder = run->Path("sample");
    ChildProcess first({KITE_RUN_SAMPLE, KITE_BUILD_DIR}, {{"KITE_SAMPLE_DIR", folder}}, run->Path("first.out"));
    ASSERT_TRUE(PauseOnceHolding(first, folder + "/.kite-sample", kSampleLimit)) << FileTail(run->Path("first.out"));
    ChildProcess second({KITE_RUN_SAMPLE, KITE_BUILD_DIR}, {{"KITE_SAMPLE_DIR", folder}}, run->Path("second.out"));
    const int refused = second.Wait(kSampleLimit);
    first.Resume();
    EXPECT_EQ(refused, 3) << FileTail(run->Path("second.out"));
    const std::vector<std::string> said = ReadLines(run->Path("second.out"));
    ASSERT_EQ(said.size(), 1u) << FileTail(run->Path("second.out"));
    EXPECT_EQ(said[0].rfind("run_sample: " + folder + " is in use by another run of the sample (pid " +
                                std::to_string(first.pid()) + ")",
                            0),
              0u)
        << said[0];
    EXPECT_EQ(first.Wait(kSampleLimit), 0) << FileTail(run->Path("first.out"), 60);
    const std::vector<std::string> lines = ReadLines(run->Path("first.out"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "sample: updated=1 start=1 net=1 exit=0") << FileTail(run->Path("first.out"), 60);
}

// What a newcomer meets first: the client run without a bundle says where it
// looked and stops before it writes anything (its default data folder lies
// under the home folder given here); --help lists the options.
TEST_F(e2e, newcomer_without_a_bundle) {
    const std::string home = run->Path("home");
    std::filesystem::create_directories(home);
    const std::vector<std::pair<std::string, std::string>> env = {{"HOME", home}, {"XDG_DATA_HOME", home + "/share"}};
    ChildProcess bare({KITE_CLIENT, "--frames", "5"}, env, run->Path("bare.out"));
    EXPECT_EQ(bare.Wait(std::chrono::seconds(60)), 2);
    const std::string said = ReadFile(run->Path("bare.out"));
    EXPECT_NE(said.find("kite: no bundle folder was found"), std::string::npos) << said;
    EXPECT_NE(said.find("/bundle is not one"), std::string::npos) << said;
    EXPECT_NE(said.find("out/tree/bundle"), std::string::npos) << "where a bundle comes from: " << said;
    EXPECT_TRUE(std::filesystem::is_empty(home)) << "written below " << home;

    ChildProcess help({KITE_CLIENT, "--help"}, env, run->Path("help.out"));
    EXPECT_EQ(help.Wait(std::chrono::seconds(60)), 0);
    const std::string options = ReadFile(run->Path("help.out"));
    for (const char* option : {"--bundle DIR", "--wifi on|off", "--input FILE", "--trace-input", "--device-token HEX",
                               "--picker-source FILE", "--mac-if NAME", "--device-id-file FILE", "--print-device",
                               "--location-auth"})
        EXPECT_NE(options.find(option), std::string::npos) << option;
    EXPECT_TRUE(std::filesystem::is_empty(home)) << "written below " << home;
}

// tools/run_sample empties the folder it keeps of its own names: a folder
// it did not make (no marker of its own) is refused and left as it was.
TEST_F(e2e, sample_refuses_a_folder_it_did_not_make) {
    const std::string mine = run->Path("mine");
    run->Write("mine/data/notes.txt", "the user's notes\n");
    run->Write("mine/journal.txt", "the user's journal\n");
    ChildProcess sample({KITE_RUN_SAMPLE, KITE_BUILD_DIR}, {{"KITE_SAMPLE_DIR", mine}}, run->Path("run_sample.out"));
    EXPECT_EQ(sample.Wait(kSampleLimit), 2) << FileTail(run->Path("run_sample.out"));
    EXPECT_EQ(ReadFile(mine + "/data/notes.txt"), "the user's notes\n");
    EXPECT_EQ(ReadFile(mine + "/journal.txt"), "the user's journal\n");
    EXPECT_FALSE(std::filesystem::exists(mine + "/.kite-sample"));
    EXPECT_NE(ReadFile(run->Path("run_sample.out")).find("is not a folder the sample made"), std::string::npos);
}

// The sample as a new user runs it: tools/run_sample on this build tree.
TEST_F(e2e, sample) {
    const std::string shot = run->Path("sample.png");
    ChildProcess sample({KITE_RUN_SAMPLE, KITE_BUILD_DIR, "--screenshot", shot}, {}, run->Path("run_sample.out"));
    EXPECT_EQ(sample.Wait(kSampleLimit), 0);
    std::vector<std::string> lines = ReadLines(run->Path("run_sample.out"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "sample: updated=1 start=1 net=1 exit=0") << FileTail(run->Path("run_sample.out"), 60);
    EXPECT_TRUE(ShowsGolden(shot, "e2e_sample"));
}

}  // namespace
}  // namespace test
}  // namespace kite
