// The application's launch and its configuration readers, run for real on a
// scratch bundle: which starter files are exported on a first and a later
// run and what a failed export shows, the launch's log lines in order, the
// screen adaptation per device, the opening music, the start-up statistics
// request on a loopback server, robot mode, and how each configuration key
// (or its absence, or a hostile value) reaches the engine.
#include <gtest/gtest.h>

#include <cmath>

#include "KiteAudio/SimpleAudioEngine.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "tests/Classes/app_fixture.h"
#include "tests/support/http_test_server.h"

namespace kite {
namespace test {
namespace {

// Entries exported on every launch, first or later, in the order the app records them; the
// later-run test compares `app->exports` against exactly this list.
const std::vector<std::string> kAlwaysExported = {"demo.wvf", "platform/", "platform/platform.lua"};
const char* const kDiskFull = "您的磁盘空间不足，有可能引起游戏运行异常。";

// Builds the full first-run export list: the three always-exported entries, then the configuration
// scripts, audio, raw pack and resource folders. Comparison is by vector equality, so the order
// here must match the order in which the launch exports them.
std::vector<std::string> FirstRunExports() {
    std::vector<std::string> all = kAlwaysExported;
    for (const char* item : {"scriptspak/engineconfig.lua", "scriptspak/device.lua", "scriptspak/cn.lua",
                             "res/audio/palvorin_theme.xx", "res/audio/open_film.xx", "pack/rawpack/raw_media.pzdb",
                             "res/loading", "res/film", "res/effect", "res/effect/script", "res/effect/texture"})
        all.push_back(item);
    return all;
}

// Index of the first log line holding `needle` at or after `from`; -1 if none.
int LineIndex(const LogCapture& log, const std::string& needle, int from = 0) {
    // Copies the lines once so the scan works on a fixed snapshot; `from` lets callers chain
    // searches so that each needle must appear after the previous match.
    const std::vector<LogCapture::Line> lines = log.Lines();
    for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
        if (lines[i].text.find(needle) != std::string::npos) return static_cast<int>(i);
    return -1;
}

// Empty subclass so the launch tests form their own suite while reusing the shared fixture's
// Launch, log, data and bundle folders, director and app.
class AppLaunchTest : public AppTest {};

TEST_F(AppLaunchTest, FirstRunExportsEverythingAndLogsTheLaunchInOrder) {
    ASSERT_TRUE(Launch());
    EXPECT_EQ(app->exports, FirstRunExports());
    EXPECT_TRUE(CCMessageBoxHistory().empty());
    EXPECT_EQ(ScratchDir::ReadAll(data + "/res/effect/texture/fire.png"), "png");
    // The loading pack's registration turns the fixture's stand-in bytes into
    // an index of its own; the export itself is what is checked here.
    EXPECT_FALSE(ScratchDir::ReadAll(data + "/pack/rawpack/raw_media.pzdb").empty());

    // Anchors at the sequence-number line; each later needle is searched from the previous match,
    // so the version line, the export cost and the screen adapt line must come in that order. The
    // trailing " 0" on the version line marks a first run; the later-run test expects " 1".
    int at = LineIndex(log, "VT_SEQ_NUM: 53526");
    ASSERT_GE(at, 0);
    for (const std::string& next : {"version_dir" + data + "/version/53526  0", std::string("exportResourceFile cost: "),
                                    std::string("screen adapt: ")}) {
        const int found = LineIndex(log, next, at);
        // Strictly greater: a match on the anchor line itself would not show that the line came
        // later.
        ASSERT_GT(found, at) << next;
        at = found;
    }
    // The revision read at launch is the same number that names the version directory.
    EXPECT_EQ(director->getEngineRevision(), 53526);
}

TEST_F(AppLaunchTest, LaterRunExportsOnlyTheThreeAndShowsNoMessage) {
    // An existing version/53526 directory in the data folder makes the launch treat this as a
    // later run.
    WriteData("version/53526/.keep", "");
    bundleFiles.erase("scriptspak/cn.lua");  // would fail a first run
    ASSERT_TRUE(Launch());
    // A later run exports only the three always-exported entries, so the removed cn.lua is never
    // requested and no message box appears.
    EXPECT_EQ(app->exports, kAlwaysExported);
    EXPECT_TRUE(log.Contains("version_dir" + data + "/version/53526  1"));
    // The export-cost line is logged only when the full first-run export happens.
    EXPECT_FALSE(log.Contains("exportResourceFile cost:"));
    EXPECT_TRUE(CCMessageBoxHistory().empty());
}

TEST_F(AppLaunchTest, FailedExportOnAFirstRunWarnsOfTheDiskAndGoesOn) {
    struct Case {
        const char* name;
        bool missing;  // else the copy fails as on a full disk
    };
    for (const Case& c : {Case{"scriptspak/cn.lua", true}, Case{"res/film", false}}) {
        SCOPED_TRACE(c.name);
        // TearDown then SetUp resets the scratch folders, the log and the message box history, so
        // each case is a fresh first run.
        TearDown();
        SetUp();
        if (c.missing)
            bundleFiles.erase(c.name);
        else
            failingExports.push_back(c.name);
        // The launch still succeeds, because a failed export is reported and the launch continues.
        ASSERT_TRUE(Launch());
        const std::vector<MessageBoxRecord> boxes = CCMessageBoxHistory();
        // Both kinds of failure, a missing source and a failing copy, show the same single box
        // with an empty title.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].message, kDiskFull);
        EXPECT_EQ(boxes[0].title, "");
        // The export list is still complete, so the export loop goes on past the failed item
        // instead of stopping.
        EXPECT_EQ(app->exports, FirstRunExports());
        // Two frames carry the start-up on to the login module, which shows that the game starts
        // in spite of the failure.
        Frames(2);
        EXPECT_EQ(Count("CCLoginMudule::SetLoinLinstner"), 1u);
    }
}

TEST_F(AppLaunchTest, ExportReplacesTheVersionAndPlatformFilesAndKeepsTheRest) {
    WriteData("demo.wvf", "old");
    WriteData("platform/platform.lua", "old");
    WriteData("platform/extra.txt", "mine");
    WriteData("scriptspak/cn.lua", "AlertCnLanguage = { mine = 1 }\n");
    ASSERT_TRUE(Launch());
    // demo.wvf is checked against the fixture's bundle map and platform.lua against the bundle on
    // disk; both are overwritten on every launch.
    EXPECT_EQ(ScratchDir::ReadAll(data + "/demo.wvf"), bundleFiles["demo.wvf"]);
    EXPECT_EQ(ScratchDir::ReadAll(data + "/platform/platform.lua"), ScratchDir::ReadAll(bundle + "/platform/platform.lua"));
    EXPECT_EQ(ScratchDir::ReadAll(data + "/platform/extra.txt"), "mine");
    // Although this is a first run and cn.lua is in the first-run list, a copy already in the data
    // folder keeps its content, as extra.txt does.
    EXPECT_EQ(ScratchDir::ReadAll(data + "/scriptspak/cn.lua"), "AlertCnLanguage = { mine = 1 }\n");
}

TEST_F(AppLaunchTest, ScreenAdaptationPerDevice) {
    struct Case {
        const char* device;
        const char* line;
        float rate;
        float width, height;
    };
    // Each case gives the exact logged line, the adapt rate and the design size. Worked example: a
    // 2048x1536 frame at rate 1.5 gives 2048/1.5 ≈ 1365.33 and 1536/1.5 = 1024, and the design
    // width is that quotient rounded up to 1366.
    const Case cases[] = {
        {"iphone4",
         "screen adapt: frame_inch 3.50 frame_size.width 960.00 frame_size.height 640.00 screen_adapt_rate 1.00000000 "
         "game_width 960.00 game_height 640.00",
         1.0f, 960, 640},
        {"iphone5",
         "screen adapt: frame_inch 4.00 frame_size.width 1136.00 frame_size.height 640.00 screen_adapt_rate "
         "1.00000000 game_width 1136.00 game_height 640.00",
         1.0f, 1136, 640},
        {"ipad-retina",
         "screen adapt: frame_inch 9.70 frame_size.width 2048.00 frame_size.height 1536.00 screen_adapt_rate "
         "1.50000000 game_width 1366.00 game_height 1024.00",
         1.5f, 1366, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        TearDown();
        SetUp();
        ASSERT_TRUE(Launch(c.device));
        EXPECT_TRUE(log.Contains(c.line));
        // Exact float comparison is sound here, because 1.0 and 1.5 are exactly representable.
        EXPECT_EQ(CCEGLView::screenAdaptRate, c.rate);
        const CCSize design = director->getOpenGLView()->getDesignResolutionSize();
        EXPECT_EQ(design.width, c.width);
        EXPECT_EQ(design.height, c.height);
    }
}

TEST_F(AppLaunchTest, OpeningMusicLoopsAtHalfVolume) {
    ASSERT_TRUE(Launch());
    // The recorded path lies in the data folder, so the music plays from the exported copy and not
    // from the bundle.
    const KiteAudio::SimpleAudioEngine::MusicRequest music = KiteAudio::SimpleAudioEngine::lastMusicRequest();
    EXPECT_EQ(music.path, data + "/res/audio/open_film.xx");
    EXPECT_TRUE(music.loop);
    EXPECT_EQ(music.volume, 0.5f);
}

TEST_F(AppLaunchTest, StartupStatisticsRequestReachesTheServer) {
    // Serves the scratch folder over a loopback HTTP server; its URL goes into
    // plat_url_device_static, which is where the launch sends its statistics request.
    HttpFileTree tree(scratch.path());
    HttpTestServer server(tree.Handler());
    ASSERT_TRUE(server.ok());
    platformCommon = "{ no_film = 1, ditch_name = 'kite', plat_url_device_static = '" + server.Url("/static.php") + "' }";
    ASSERT_TRUE(Launch());
    // The request is sent asynchronously, so the test waits for it before reading it.
    ASSERT_TRUE(server.WaitRequests(1));
    const HttpExchange request = server.Requests()[0];
    EXPECT_EQ(request.method, "GET");
    // rfind with position 0 checks that the target starts with the path and query mark.
    EXPECT_EQ(request.target.rfind("/static.php?", 0), 0u) << request.target;
    // Underscores and commas in query values arrive percent-encoded as %5F and %2C, so the checks
    // look for the encoded forms of init_loading, ditch_name and the client type.
    EXPECT_NE(request.target.find("ac=init%5Floading"), std::string::npos) << request.target;
    EXPECT_NE(request.target.find("ditch%5Fname=kite"), std::string::npos) << request.target;
    EXPECT_NE(request.target.find("client%5Ftype=iPhone3%2C1"), std::string::npos) << request.target;
}

TEST_F(AppLaunchTest, RobotModeOnlyWithAnAccount) {
    struct Case {
        const char* line;
        bool robot;
        const char* account;
    };
    // Only an --account value turns robot mode on; an empty command line or a different key leaves
    // it off and the account empty.
    for (const Case& c : {Case{"", false, ""}, Case{"\"--account bob\"", true, "bob"},
                          Case{"\"--luapath /nowhere\"", false, ""}}) {
        SCOPED_TRACE(c.line);
        TearDown();
        SetUp();
        // Each argument is a quoted "--key value" part inside the one command-line string.
        commandLine = c.line;
        ASSERT_TRUE(Launch());
        EXPECT_EQ(director->IsRunAsRobot(), c.robot);
        EXPECT_EQ(app->GetAccount(), c.account);
    }
}

TEST_F(AppLaunchTest, CommandLineDefaults) {
    ASSERT_TRUE(Launch());
    EXPECT_EQ(app->GetLuaPath(), "");
    EXPECT_EQ(app->GetAccount(), "");
    // The device type is 3 when no --devicetype is given.
    EXPECT_EQ(app->GetDeviceType(), 3);
    // The value is everything after the key's space, so "/s d" keeps its inner space.
    app->ParseCommandLine("\"--devicetype 7\" \"--luapath /s d\"");
    EXPECT_EQ(app->GetDeviceType(), 7);
    EXPECT_EQ(app->GetLuaPath(), "/s d");
    // A part that is no "--key value" is reported; the values given stay.
    app->ParseCommandLine("\"luapath\" \"--account\"");
    EXPECT_TRUE(log.Contains("holds a part that is not \"--key value\""));
    EXPECT_EQ(app->GetLuaPath(), "/s d");
}

// ---------------------------------------------------------------- configuration

class AppConfigTest : public AppTest {};

TEST_F(AppConfigTest, FrameRateFromTheConfiguration) {
    // Worked example: fps = 30 gives an interval of 1/30 ≈ 0.0333 s; an empty table falls back to
    // 45 fps, which is 1/45 ≈ 0.0222 s.
    for (const auto& c : {std::make_pair("{ fps = 30 }", 1.0 / 30), std::make_pair("{}", 1.0 / 45)}) {
        SCOPED_TRACE(c.first);
        TearDown();
        SetUp();
        configTable = c.first;
        ASSERT_TRUE(Launch());
        EXPECT_DOUBLE_EQ(director->getAnimationInterval(), c.second);
    }
}

TEST_F(AppConfigTest, DefaultsOfTheSwitches) {
    configTable = "{}";
    ASSERT_TRUE(Launch());
    EXPECT_TRUE(director->isUseAddToBatchNode());
    EXPECT_EQ(director->GetPixelPickMode(), 1);
    EXPECT_EQ(LogConfig::g_http_log, 0);
    EXPECT_EQ(app->GetLuaCmdEnabled(), 0);
    EXPECT_FALSE(director->isDisplayStats());
    // LUA_GCSETSTEPMUL sets a new step multiplier and returns the previous one, so passing 200
    // reads the value the launch left, here the default 200.
    lua_State* L = Engine()->getLuaState();
    EXPECT_EQ(lua_gc(L, LUA_GCSETSTEPMUL, 200), 200);
}

TEST_F(AppConfigTest, SwitchesReachTheEngine) {
    configTable =
        "{ batch_node = 0, pixel_pick_mode = 2, http_log = 1, lua_cmd = 1, display_stats = 1,"
        "  ScriptModule = { gc_stepmul = 300 } }";
    ASSERT_TRUE(Launch());
    EXPECT_FALSE(director->isUseAddToBatchNode());
    EXPECT_EQ(director->GetPixelPickMode(), 2);
    EXPECT_EQ(LogConfig::g_http_log, 1);
    EXPECT_EQ(app->GetLuaCmdEnabled(), 1);
    EXPECT_TRUE(director->isDisplayStats());
    // The configured gc_stepmul of 300 is what the collector holds after launch.
    EXPECT_EQ(lua_gc(Engine()->getLuaState(), LUA_GCSETSTEPMUL, 200), 300);
}

TEST_F(AppConfigTest, DisplayStatsTakesEffectOnlyAtTheFirstDispatch) {
    configTable = "{ display_stats = 0 }";
    ASSERT_TRUE(Launch());
    EXPECT_FALSE(director->isDisplayStats());
    WriteData("scriptspak/engineconfig.lua", "ConfigTable = { display_stats = 1 }\n");
    // A second dispatch reloads the script, so ConfigTable now holds display_stats = 1, but the
    // director's stats flag is left off.
    app->DispatchALLConfig();
    EXPECT_EQ(Eval("ConfigTable.display_stats"), "1");
    EXPECT_FALSE(director->isDisplayStats());
}

TEST_F(AppConfigTest, PixelPickKeysStopAtTheFirstEmptyOne) {
    configTable = "{ EnablePixelPickMatchKey = { 'a', '', 'c' } }";
    ASSERT_TRUE(Launch());
    // Keys are read in order and reading stops at the first empty string, so 'c' is never reached.
    EXPECT_EQ(director->GetEnablePixelPickMatchKeyList(), std::vector<std::string>{"a"});
}

TEST_F(AppConfigTest, WorkModeFollowsTheScriptFolderAndTheResourceModule) {
    struct Case {
        const char* config;
        const char* line;
        const char* mode;
    };
    // With no script folder the mode is 3. ResourceModule work_mode 3 gives mode 1, and work_mode
    // 2 leaves mode 3. A --luapath script folder with an empty table gives mode 1.
    const Case cases[] = {
        {"{}", "", "CCLoadingManager::SetWorkMode 3"},
        {"{ ResourceModule = { work_mode = 3 } }", "", "CCLoadingManager::SetWorkMode 1"},
        {"{ ResourceModule = { work_mode = 2 } }", "", "CCLoadingManager::SetWorkMode 3"},
        {"{}", "\"--luapath /nowhere\"", "CCLoadingManager::SetWorkMode 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + c.line);
        TearDown();
        SetUp();
        configTable = c.config;
        commandLine = c.line;
        ASSERT_TRUE(Launch());
        // The launch may note several SetWorkMode calls; the last one is the mode in effect.
        const std::vector<std::string> modes = Notes("CCLoadingManager::SetWorkMode");
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(modes.back(), c.mode);
    }
}

// The device's settings are read once per process, so each case is a test
// (a process) of its own.
struct DeviceMemoryCase {
    // Lua table text used as the device settings; "nil" gives no table at all.
    const char* deviceInfo;
    // Expected delay-memory budget in megabytes; 0 when no entry applies.
    uint32_t megabytes;
};

class AppDeviceConfigTest : public AppTest, public ::testing::WithParamInterface<DeviceMemoryCase> {};

TEST_P(AppDeviceConfigTest, MemoryBudgetByTheSystemVersion) {
    deviceInfo = GetParam().deviceInfo;
    ASSERT_TRUE(Launch());
    CCResCspriteManager* csprites = CCResCspriteManager::existingManager();
    ASSERT_NE(csprites, nullptr);
    EXPECT_EQ(csprites->GetDelayMem(), GetParam().megabytes);
}

// Only an entry keyed '6.100000' that holds a table sets the budget (120, not the IOS entry's
// 100). Without that key, with a non-table value there, or with no table at all, the budget stays
// 0, so the IOS and WIN entries are not used as fallbacks.
INSTANTIATE_TEST_SUITE_P(
    Entries, AppDeviceConfigTest,
    ::testing::Values(
        DeviceMemoryCase{"{ ['6.100000'] = { ResMem = 120 }, IOS = { ResMem = 100 } }", 120u},
        DeviceMemoryCase{"{ IOS = { ResMem = 100 }, WIN = { ResMem = 150 } }", 0u},
        DeviceMemoryCase{"nil", 0u},
        DeviceMemoryCase{"{ ['6.100000'] = 'not a table' }", 0u}));

TEST_F(AppConfigTest, PlatformSettingsAreReadOnce) {
    platformCommon = "{ no_film = 1, config_url = 'http://first/config' }";
    ASSERT_TRUE(Launch());
    // Neither the changed Lua table nor the rewritten file reaches the config CGI, because the
    // platform settings were read once at launch.
    Run("PlatformTable.common.config_url = 'http://second/config'");
    WriteData("platform/platform.lua", "PlatformTable = { common = { config_url = 'http://third/' } }\n");
    app->DispatchLoadinConfig();
    EXPECT_EQ(CCLoadingManager::sharedLoadingManager()->GetConfigCGI(), "http://first/config");
}

TEST_F(AppConfigTest, OverlongTextsAreRefusedAndLogged) {
    // The 300-character URL and the 600-character key are too long; the 63-character ditch_name is
    // accepted without a log line.
    const std::string url(300, 'u');
    const std::string key(600, 'k');
    platformCommon = "{ no_film = 1, config_url = '" + url + "', ditch_name = '" + std::string(63, 'd') + "' }";
    configTable = "{ EnablePixelPickMatchKey = { 'a', '" + key + "', 'c' } }";
    ASSERT_TRUE(Launch());
    // The overlong config_url is refused whole, leaving the CGI empty rather than cut short.
    EXPECT_EQ(CCLoadingManager::sharedLoadingManager()->GetConfigCGI(), "");
    bool logged = false;
    for (const LogCapture::Line& line : log.Lines())
        if (line.level == kLogError && line.text.find("config_url") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
    EXPECT_FALSE(log.Contains("ditch_name is longer"));
    // The index in the message is Lua's 1-based one, so [2] is the middle key. An overlong key is
    // skipped and the reading goes on to 'c', unlike an empty key, which stops the list.
    EXPECT_TRUE(log.Contains("EnablePixelPickMatchKey[2] is longer"));
    EXPECT_EQ(director->GetEnablePixelPickMatchKeyList(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(AppConfigTest, BrokenConfigurationIsReportedAndDefaultsHold) {
    // The unclosed table is a syntax error, and device.lua raises an error while it runs.
    bundleFiles["scriptspak/engineconfig.lua"] = "ConfigTable = { fps = 30 ";
    bundleFiles["scriptspak/device.lua"] = "error('no device table')";
    ASSERT_TRUE(Launch());
    // The broken fps = 30 never applies, so the 45 fps default holds.
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 45);
    bool reported = false;
    for (const LogCapture::Line& line : log.Lines())
        if (line.level == kLogError && line.text.find("engineconfig") != std::string::npos) reported = true;
    EXPECT_TRUE(reported);
    Frames(3);
    // The scripts still start a few frames later in spite of both faults.
    EXPECT_TRUE(app->IsScriptStarted());
}

}  // namespace
}  // namespace test
}  // namespace kite
