// The application after its launch: the chain from the update flow and the
// film to the login and the scripts' Start (both orders, repeats, a failed
// flow), the frame update on the stepped clock (Update's arguments and the
// Status table, the garbage-collection step, the film's removal), the
// lifecycle handlers before and after Start, the memory-warning report on a
// loopback server, reconnection and exit as the scripts ask for them from
// inside Update, and what every entry point does once the game has exited.
// The stand-ins and the scripts note into one record, so order faults show
// as a wrong line.
#include <gtest/gtest.h>

#include <cstdlib>

#include "KiteAudio/SimpleAudioEngine.h"
#include "enginesrc/common/memory/mempoolex.h"
#include "extensions/GUI/CCControlExtension/CCControlRadioButton.h"
#include "extensions/GUI/CCControlFactory/CCControlFactory.h"
#include "extensions/GUI/GUIProperty/ControlPropertyManager.h"
#include "kite/label_nodes/CCBMFontConfiguration.h"
#include "kite/layers_scenes_transitions_nodes/CCFilmLayer.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "tests/Classes/app_fixture.h"
#include "tests/support/http_test_server.h"

namespace kite {
namespace extension {
// The radio manager's pool: it holds a chunk while the manager lives.
extern MemPoolEx g_CCControlRadioButtonManager_mem_pool;
}  // namespace extension

namespace test {
namespace {

using Notes_t = std::vector<std::string>;

// The index of the first note equal to `note` (or -1).
int IndexOf(const std::string& note) {
    const std::vector<std::string>& record = doubles::Record();
    for (size_t i = 0; i < record.size(); ++i)
        if (record[i] == note) return static_cast<int>(i);
    return -1;
}

std::string ThemeMusic(const std::string& data) { return data + "/res/audio/palvorin_theme.xx"; }

// ---------------------------------------------------------------- the chain

class AppChainTest : public AppTest {};

TEST_F(AppChainTest, LoginStartsOnceWhenBothTheUpdateAndTheFilmHaveEnded) {
    struct Case {
        const char* name;
        bool film;
        int loginFrame;  // the frame whose end shows the login started
        bool theme;
    };
    // The film is skipped (a tap) just before the login frame.
    const Case cases[] = {
        {"film off: login from the update", false, 1, false},
        {"film ends first: login from the update", true, 1, true},
        {"update ends first: login from the film's end", true, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        platformCommon = c.film ? "{ no_film = 0 }" : "{ no_film = 1 }";
        ASSERT_TRUE(Launch());
        EXPECT_EQ(app->GetFilmLayer() != nullptr, c.film);
        Frames(c.loginFrame - 1);
        EXPECT_EQ(Count("CCLoginMudule::SetLoinLinstner"), 0u);
        if (c.film) app->GetFilmLayer()->touchUpInsideActionJump(nullptr, 0x20);
        Frame();
        EXPECT_EQ(Notes("CCLoginMudule::SetLoinLinstner"), Notes_t{"CCLoginMudule::SetLoinLinstner 0 0"});
        EXPECT_GT(IndexOf("CCLoginMudule::SetLoinLinstner 0 0"), IndexOf("CCLoadingManager::finish 1"));
        RunToStart();
        EXPECT_EQ(Notes("lua Start"), Notes_t{"lua Start 0 0"});
        EXPECT_EQ(KiteAudio::SimpleAudioEngine::lastMusicRequest().path == ThemeMusic(data), c.theme);
        EXPECT_FALSE(log.Contains("reloading the scripts"));

        // A late or repeated film end starts no second login.
        app->FilmPlayEnd();
        Frames(2);
        EXPECT_EQ(Count("CCLoginMudule::SetLoinLinstner"), 1u);
        EXPECT_EQ(Count("lua Start"), 1u);
    }
}

TEST_F(AppChainTest, FailedUpdateStartsNoLogin) {
    CCLoadingManager::SetNextResultForTest(false);
    ASSERT_TRUE(Launch());
    Frames(4);
    EXPECT_EQ(Notes("CCLoadingManager::finish"), Notes_t{"CCLoadingManager::finish 0"});
    EXPECT_EQ(Count("CCLoginMudule::"), 0u);
    EXPECT_FALSE(app->IsScriptStarted());
}

TEST_F(AppChainTest, ForegroundRestartsOnlyAFailedFlow) {
    CCLoadingManager::SetNextResultForTest(false);
    ASSERT_TRUE(Launch());
    Frames(2);
    CCScene* failedScene = director->getRunningScene();
    doubles::ClearRecord();
    app->applicationWillEnterForeground();
    EXPECT_EQ(Notes("CCLoadingManager::S"),
              (Notes_t{"CCLoadingManager::Stop", "CCLoadingManager::Start", "CCLoadingManager::SetConfigCGI ",
                       "CCLoadingManager::SetWorkMode 3",
                       "CCLoadingManager::SendGetConfigFileRequest /version/remote/version.wvf"}));
    EXPECT_EQ(Count("PlatformSdk::_VtLogout"), 0u);
    Frame();
    EXPECT_NE(director->getRunningScene(), failedScene);
    RunToStart();

    // After a successful flow the foreground leaves the manager alone.
    doubles::ClearRecord();
    app->applicationWillEnterForeground();
    EXPECT_EQ(Count("CCLoadingManager::"), 0u);
}

// ---------------------------------------------------------------- frames

class AppFrameTest : public AppTest {};

TEST_F(AppFrameTest, UpdateGetsTheScriptClockOnlyAfterStart) {
    ASSERT_TRUE(Launch());
    RunToStart();
    EXPECT_EQ(Count("lua Update"), 0u);
    EXPECT_LT(IndexOf("lua Start 0 0"), static_cast<int>(doubles::Record().size()));
    Frames(2);
    const Notes_t updates = Notes("lua Update");
    ASSERT_EQ(updates.size(), 2u);
    for (const std::string& update : updates) {
        EXPECT_NE(update.find(" 0.016 true"), std::string::npos) << update;
    }
    // The clock rises by the stepped 16 ms a frame.
    const double first = std::atof(updates[0].c_str() + 11);
    const double second = std::atof(updates[1].c_str() + 11);
    EXPECT_NEAR(second - first, 0.016, 1e-9);
}

TEST_F(AppFrameTest, FailingUpdateIsReportedAndCalledAgain) {
    mainScript += "function OnUpdate() error('update broke') end\n";
    ASSERT_TRUE(Launch());
    RunToStart();
    log.Clear();
    Frames(3);
    EXPECT_EQ(Count("lua Update"), 3u);
    int reports = 0;
    for (const LogCapture::Line& line : log.Lines())
        if (line.level == kLogError && line.text.find("update broke") != std::string::npos) ++reports;
    EXPECT_GE(reports, 3);
}

// Scripts without an Update (or that drop it) get one line, then frames go
// on in silence; an Update defined again is called again.
TEST_F(AppFrameTest, AMissingUpdateIsSaidOnceAndNotCalledEveryFrame) {
    mainScript += "Update = nil\n";
    ASSERT_TRUE(Launch());
    RunToStart();
    log.Clear();
    Frames(600);
    size_t said = 0, calls = 0;
    for (const LogCapture::Line& line : log.Lines()) {
        said += line.text.find("the scripts define no Update") != std::string::npos;
        calls += line.text.find("VCallFunctionInStackTop") != std::string::npos;
    }
    EXPECT_EQ(said, 1u);
    EXPECT_EQ(calls, 0u);
    Run("function Update() Note('Update back') end");
    Frames(2);
    EXPECT_EQ(Count("lua Update back"), 2u);
}

TEST_F(AppFrameTest, EveryFrameStepsTheCollector) {
    ASSERT_TRUE(Launch());
    RunToStart();
    // With the automatic collector stopped only the frames' steps collect.
    // What the state holds besides the junk (classes, bindings, scripts) is
    // measured first, so the check speaks of the junk alone.
    Run("collectgarbage('collect')");
    const double held = std::atof(Eval("collectgarbage('count')").c_str());
    Run("collectgarbage('stop') junk = {} for i = 1, 20000 do junk[i] = { i } end "
        "function OnUpdate() junk = nil OnUpdate = nil end");
    const double before = std::atof(Eval("collectgarbage('count')").c_str());
    Frames(200);
    const double after = std::atof(Eval("collectgarbage('count')").c_str());
    EXPECT_LT(after - held, (before - held) / 2)
        << held << " KiB held, " << before << " KiB with the junk, " << after << " after";
}

TEST_F(AppFrameTest, OneCollectorStepPerScriptFrameAndNoneBeforeStart) {
    ASSERT_TRUE(Launch());
    RunToStart();
    const unsigned atStart = app->GetCollectorSteps();
    EXPECT_EQ(atStart, 0u);
    Frames(7);
    EXPECT_EQ(app->GetCollectorSteps() - atStart, 7u);
}

TEST_F(AppFrameTest, FilmLayerGoesTheFrameAfterTheFilmEnded) {
    platformCommon = "{ no_film = 0 }";
    ASSERT_TRUE(Launch());
    Frames(2);
    CCFilmLayer* film = app->GetFilmLayer();
    ASSERT_NE(film, nullptr);
    film->retain();
    // The film ends here (skipped); the login it starts replaces the launch
    // scene.
    film->touchUpInsideActionJump(nullptr, 0x20);
    EXPECT_EQ(KiteAudio::SimpleAudioEngine::lastMusicRequest().path, ThemeMusic(data));
    EXPECT_EQ(app->GetFilmLayer(), film);
    Frame();
    EXPECT_EQ(app->GetFilmLayer(), nullptr);
    EXPECT_EQ(film->retainCount(), 1u) << "only this test holds the film now";
    film->release();
}

TEST_F(AppFrameTest, NoFilmLayerWhenTheFilmIsOff) {
    ASSERT_TRUE(Launch());
    RunToStart();
    Frames(2);
    EXPECT_EQ(app->GetFilmLayer(), nullptr);
}

// ---------------------------------------------------------------- lifecycle

class AppLifecycleTest : public AppTest {};

TEST_F(AppLifecycleTest, DeactiveAndBeforeActiveOnlyOnceTheScriptsStarted) {
    ASSERT_TRUE(Launch());
    Frame();  // the login loads the scripts
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_EQ(Count("lua "), 0u);
    // The platform's logout reaches the scripts even before Start.
    app->BackLogin();
    EXPECT_EQ(Notes("lua "), Notes_t{"lua BackLogin"});

    RunToStart();
    doubles::ClearRecord();
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_EQ(Notes("lua "), (Notes_t{"lua Deactive", "lua BeforeActive"}));
}

TEST_F(AppLifecycleTest, MemoryWarningReportsOnceAndPurgesEveryTime) {
    HttpFileTree tree(scratch.path());
    HttpTestServer server(tree.Handler());
    ASSERT_TRUE(server.ok());
    configTable = "{ http_log = 1 }";
    ASSERT_TRUE(Launch());
    LogConfig::SetRemoteErrorUrl(server.Url("/error.php"));
    doubles::ClearRecord();
    // A purged bitmap-font cache parses the file again into a new object.
    const std::string font = WriteData("fonts/t.fnt", "info face=\"t\" padding=0,0,0,0\n");
    CCBMFontConfiguration* held = FNTConfigLoadFile(font.c_str());
    ASSERT_NE(held, nullptr);
    held->retain();
    app->ReceiveMemoryWarning();
    CCBMFontConfiguration* reloaded = FNTConfigLoadFile(font.c_str());
    reloaded->retain();
    app->ReceiveMemoryWarning();
    EXPECT_NE(reloaded, held) << "the first warning purges the bitmap fonts";
    EXPECT_NE(FNTConfigLoadFile(font.c_str()), reloaded) << "and so does the second";
    held->release();
    reloaded->release();
    int sends = 0;
    for (const LogCapture::Line& line : log.Lines())
        if (line.text.find("CCHttpClient::send request url " + server.Url("/error.php")) != std::string::npos) ++sends;
    EXPECT_EQ(sends, 1);

    ASSERT_TRUE(server.WaitRequests(1));
    HttpExchange post;
    for (const HttpExchange& request : server.Requests())
        if (request.target == "/error.php") post = request;
    ASSERT_EQ(post.method, "POST");
    // One multipart form field.
    const std::string field = "name=\"error_msg\"\r\n\r\n";
    const size_t start = post.body.find(field);
    ASSERT_NE(start, std::string::npos) << post.body;
    const std::string text = post.body.substr(start + field.size(),
                                              post.body.find("\r\n", start + field.size()) - start - field.size());
    EXPECT_EQ(text.rfind("[memory warning] [iPhone3,1] [6.100000] [] [", 0), 0u) << text;
    long long used = -1, free = -1;
    const size_t numbers = text.find("] ", text.rfind('['));
    ASSERT_NE(numbers, std::string::npos);
    ASSERT_EQ(std::sscanf(text.c_str() + numbers + 2, "%lld %lld", &used, &free), 2) << text;
    EXPECT_GE(used, 0);
    EXPECT_GE(free, 0);
}

TEST_F(AppLifecycleTest, NoMemoryReportWithoutHttpLog) {
    ASSERT_TRUE(Launch());
    LogConfig::SetRemoteErrorUrl("http://127.0.0.1:9/error.php");
    doubles::ClearRecord();
    log.Clear();
    const std::string font = WriteData("fonts/t.fnt", "info face=\"t\" padding=0,0,0,0\n");
    CCBMFontConfiguration* held = FNTConfigLoadFile(font.c_str());
    ASSERT_NE(held, nullptr);
    held->retain();
    app->ReceiveMemoryWarning();
    EXPECT_FALSE(log.Contains("CCHttpClient::send"));
    EXPECT_NE(FNTConfigLoadFile(font.c_str()), held) << "the bitmap fonts are purged";
    held->release();
}

// ---------------------------------------------------------------- reconnection

class AppReconnectTest : public AppTest {};

TEST_F(AppReconnectTest, KeepingTheLoginSkipsTheLogout) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        TearDown();
        SetUp();
        ASSERT_TRUE(Launch());
        RunToStart();
        doubles::ClearRecord();
        Run(keep ? "ReconnectPlatfrom(true)" : "ReconnectPlatfrom(false)");
        EXPECT_EQ(Count("CCLoadingManager::"), 0u);  // nothing before the next frame
        Frame();
        EXPECT_EQ(Count("PlatformSdk::_VtLogout"), keep ? 0u : 1u);
        EXPECT_EQ(IndexOf("CCLoadingManager::Stop"), 0);
    }
}

TEST_F(AppReconnectTest, NoUpdateWhileReconnectingThenTheWholeGapAsElapsed) {
    ASSERT_TRUE(Launch());
    RunToStart();
    CCScene* game = CCScene::create();
    director->replaceScene(game);
    Frame();
    // Asked for from inside Update, as the scripts do.
    Run("function OnUpdate() OnUpdate = nil ReconnectPlatfrom(true) end");
    Frame();
    doubles::ClearRecord();
    int frames = 0;
    while (app->IsReconnecting() || frames == 0) {
        Frame();
        ++frames;
        ASSERT_LT(frames, 10);
    }
    EXPECT_EQ(Count("lua "), 0u);
    EXPECT_TRUE(log.Contains("reloading the scripts"));
    EXPECT_EQ(Notes("CCLoginMudule::SetLoinLinstner"), Notes_t{"CCLoginMudule::SetLoinLinstner 1 1"});
    EXPECT_EQ(Count("lua Start"), 0u);
    Frame();
    const Notes_t updates = Notes("lua Update");
    ASSERT_EQ(updates.size(), 1u);
    char expected[32];
    std::snprintf(expected, sizeof expected, " %.3f true", 0.016 * (frames + 1));
    EXPECT_NE(updates[0].find(expected), std::string::npos) << updates[0] << " wanted" << expected;
    EXPECT_EQ(director->getRunningScene(), game);
}

TEST_F(AppReconnectTest, SecondRequestDuringAReconnectionLeavesNoLoadingSceneBehind) {
    ASSERT_TRUE(Launch());
    RunToStart();
    CCScene* game = CCScene::create();
    director->replaceScene(game);
    Frame();
    doubles::ClearRecord();
    Run("ReconnectPlatfrom(true)");
    Frame();
    ASSERT_TRUE(app->IsReconnecting());
    Run("ReconnectPlatfrom(true)");
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_FALSE(app->IsReconnecting());
    EXPECT_EQ(director->getRunningScene(), game);
    // The second reconnection dropped the first one's login.
    EXPECT_EQ(Count("CCLoginMudule::SetLoinLinstner"), 2u);
    EXPECT_EQ(Count("CCLoginMudule::LoginFinish"), 1u);
    EXPECT_EQ(Count("lua Start"), 0u);
    EXPECT_GE(Count("lua Update"), 1u);  // the game goes on
}

// ---------------------------------------------------------------- exit

class AppExitTest : public AppTest {};

TEST_F(AppExitTest, ExitFromUpdateStopsTheScriptsAndEndsTheDirector) {
    ASSERT_TRUE(Launch());
    RunToStart();
    // The interface's three managers, as a layout would have made them:
    // the exit releases each.
    extension::CCControlRadioButtonManager::sharedRadioManager();
    ASSERT_NE(extension::CCControlFactoryManager::shareCCControlFactoryMgr(), nullptr);
    ASSERT_NE(extension::ControlPropertyManager::sharePropManger(), nullptr);
    ASSERT_GT(extension::g_CCControlRadioButtonManager_mem_pool.GetChunkCount(), 0u);
    Run("function OnUpdate() ExitGame() end");
    Frame();  // Update asks
    EXPECT_EQ(Count("lua Stop"), 0u);
    Frame();  // the exit branch, then the director's purge
    EXPECT_EQ(Count("lua Stop"), 1u);
    EXPECT_EQ(Engine()->getLuaState(), nullptr);
    EXPECT_EQ(director, nullptr);
    EXPECT_EQ(app->releases, 1);
    EXPECT_EQ(extension::g_CCControlRadioButtonManager_mem_pool.GetChunkCount(), 0u) << "the radio manager stayed";
    EXPECT_EQ(extension::CCControlFactoryManager::s_SharedFactoryMgr, nullptr);
    EXPECT_EQ(extension::ControlPropertyManager::s_manager, nullptr);
}

// The scene's nodes exit while their scripts still run: their exit
// handlers are heard after the scripts' Stop, none meets a closed state,
// and the state is closed once the director has gone.
TEST_F(AppExitTest, TheScenesExitBeforeTheScriptsClose) {
    ASSERT_TRUE(Launch());
    RunToStart();
    Run("local scene = CCScene:create()\n"
        "for i = 1, 3 do\n"
        "  local node = CCNode:create()\n"
        "  node:registerScriptHandler(function(event)\n"
        "    if event.name == 'exit' then Note('exit ' .. i) end\n"
        "  end)\n"
        "  scene:addChild(node)\n"
        "end\n"
        "CCDirector:sharedDirector():replaceScene(scene)\n"
        "game_scene = scene");
    Frame();  // the game's scene runs
    ASSERT_EQ(Eval("game_scene:isRunning()"), "true");
    Run("function OnUpdate() ExitGame() end");
    Frame();  // Update asks
    Frame();  // the exit branch, then the director's purge
    ASSERT_EQ(director, nullptr);
    EXPECT_EQ(Notes("lua Stop"), (Notes_t{"lua Stop"}));
    const int stop = IndexOf("lua Stop");
    for (const char* exit : {"lua exit 1", "lua exit 2", "lua exit 3"})
        EXPECT_GT(IndexOf(exit), stop) << exit << " heard after Stop";
    EXPECT_FALSE(log.Contains("no Lua state"));
    EXPECT_EQ(Engine()->getLuaState(), nullptr) << "closed with the purge";
}

TEST_F(AppExitTest, AfterTheExitNothingReachesTheScriptsOrTheDirector) {
    CCLoadingManager::SetNextResultForTest(false);  // a failed flow, for the foreground
    ASSERT_TRUE(Launch());
    Frames(2);
    app->ExitGame();
    Frame();
    ASSERT_EQ(director, nullptr);
    // Stop ran nothing: Start never had.
    EXPECT_EQ(Count("lua "), 0u);
    const size_t notes = doubles::Record().size();

    Frames(3);
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    app->ReceiveMemoryWarning();
    app->BackLogin();
    app->ReconnectPlatfrom(false);
    app->FilmPlayEnd();
    app->VersionUpdateFinsh(true);
    app->LoginFinsh();
    app->DispatchLoadinConfig();
    Frames(3);
    EXPECT_EQ(doubles::Record().size(), notes) << doubles::Record().back();
    EXPECT_EQ(CCResCspriteManager::existingManager(), nullptr) << "no second director";
    EXPECT_TRUE(log.Contains("AppDelegate::ReconnectPlatfrom: the game has exited"));
    EXPECT_EQ(app->releases, 1);
}

TEST_F(AppExitTest, AfterAStartedGameExitsNoHandlerCallsTheClosedEngine) {
    ASSERT_TRUE(Launch());
    RunToStart();
    app->ExitGame();
    Frame();
    ASSERT_EQ(director, nullptr);
    log.Clear();
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    app->BackLogin();
    Frames(2);
    EXPECT_EQ(Notes("lua "), (Notes_t{"lua Start 0 0", "lua Stop"}));
    EXPECT_FALSE(log.Contains("no Lua state"));
    EXPECT_EQ(CCResCspriteManager::existingManager(), nullptr) << "no second director";
}

TEST_F(AppExitTest, ApplicationScriptFunctions) {
    ASSERT_TRUE(Launch());
    EXPECT_EQ(Eval("PlatformAdapter:openPay()"), "");
    EXPECT_EQ(Eval("PlatformAdapter:getChannelId()"), "");
    Run("SendLuaCmd('p') SendLuaCmd(nil)");
    // Its flag must be written; nil is false.
    Run("assert(not pcall(ReconnectPlatfrom)) ReconnectPlatfrom(nil)");
    EXPECT_FALSE(app->IsReconnecting());  // until the next frame
}

}  // namespace
}  // namespace test
}  // namespace kite
