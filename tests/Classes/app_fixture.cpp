/*
 * Implements the application delegate a test launches and the AppTest fixture that drives it
 * against a scratch bundle and data folder. SetUp gives each case fresh folders, resets the device
 * and configuration caches, and points the loading manager's and login module's traces at the
 * doubles' record. Launch writes the bundle and main script, then runs the delegate's real launch.
 * After that, Frame steps the clock 16 ms, the application and the director. The delegate counts
 * exports, film ends and releases, and adds the Lua global Note so scripts write to the same
 * record. TearDown takes things down in an order tied to what the director owns.
 */
#include "tests/Classes/app_fixture.h"

#include <algorithm>

#include "Classes/CCLoginMudule.h"
#include "Classes/CCLuaConfig.h"
#include "extensions/network/HttpClient.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/HostSystem.h"
#include "kite/script_support/CCScriptSupport.h"
#include "tests/support/test_view.h"

namespace kite {
namespace test {

namespace {

// Takes the first argument as a string and notes it prefixed "lua ", so Notes("lua ") picks out
// script lines. A non-string, non-number argument raises a Lua error. It returns no values to Lua.
int LuaNote(lua_State* L) {
    doubles::Note(std::string("lua ") + luaL_checkstring(L, 1));
    return 0;
}

// Each callback notes its call. Update also notes whether its arguments equal Status.NowTime and
// Status.ElapseTime, then forwards to OnUpdate when a test has defined one.
const char* const kMainScript = R"(
Status = Status or {}
function Start() Note(string.format("Start %g %g", Status.NowTime, Status.ElapseTime)) end
function Update(now, elapsed)
  Note(string.format("Update %.3f %.3f %s", now, elapsed,
                     tostring(now == Status.NowTime and elapsed == Status.ElapseTime)))
  if OnUpdate then OnUpdate(now, elapsed) end
end
function Deactive() Note("Deactive") end
function BeforeActive() Note("BeforeActive") end
function Stop() Note("Stop") end
function BackLogin() Note("BackLogin") end
)";

}  // namespace

// Note is registered after the base launch so it lands in the state that launch made. It is
// registered whenever a state exists, even if the launch answered false.
bool TestAppDelegate::applicationDidFinishLaunching() {
    const bool ok = AppDelegate::applicationDidFinishLaunching();
    if (lua_State* L = CCLuaEngine::defaultEngine()->getLuaState()) {
        lua_pushcfunction(L, LuaNote);
        lua_setglobal(L, "Note");
    }
    return ok;
}

CCEGLView* TestAppDelegate::launchView() {
    const CCSize size = CCDevice::getScreenSize();
    return new SizedTestView(size.width, size.height);
}

// Only calls at depth 0 are recorded, so files exported from inside a folder export are left out.
// A path in failingExports is still recorded, then fails before the base runs.
bool TestAppDelegate::exportResourceFile(const std::string& path, bool overwrite) {
    if (m_depth == 0) exports.push_back(path);
    if (std::find(failingExports.begin(), failingExports.end(), path) != failingExports.end()) return false;
    return AppDelegate::exportResourceFile(path, overwrite);
}

bool TestAppDelegate::exportResourceDirectory(const std::string& path, bool overwrite) {
    if (m_depth == 0) exports.push_back(path);
    if (std::find(failingExports.begin(), failingExports.end(), path) != failingExports.end()) return false;
    ++m_depth;
    // m_depth is raised around the base call so the exports it makes in turn are not recorded.
    const bool ok = AppDelegate::exportResourceDirectory(path, overwrite);
    --m_depth;
    return ok;
}

// Frame and TearDown compare this count to tell whether the application has already gone.
void TestAppDelegate::Release() {
    ++releases;
    AppDelegate::Release();
}

void AppTest::SetUp() {
    GLTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    doubles::SetRecording(true);
    doubles::ClearRecord();
    CCClearMessageBoxHistory();
    // The counter gives this SetUp its own folders: the first SetUp of a fixture object uses
    // run1/data and run1/bundle, the next uses run2.
    m_run = "run" + std::to_string(++m_runs);
    data = scratch / (m_run + "/data");
    bundle = scratch / (m_run + "/bundle");
    bundleFiles = {
        {"demo.wvf", "/bin/ios.monitor=100\n"},
        {"platform/extra.txt", "kept"},
        {"res/audio/palvorin_theme.xx", "theme"},
        {"res/audio/open_film.xx", "film"},
        {"pack/rawpack/raw_media.pzdb", "pack"},
        {"res/loading/bar.png", "bar"},
        {"res/film/step1.png", "step"},
        {"res/effect/fire.fx", "fx"},
        {"res/effect/script/fire.xml", "<x/>"},
        {"res/effect/texture/fire.png", "png"},
        {"scriptspak/cn.lua", "AlertCnLanguage = {}\n"},
    };
    // Copied so a case can replace mainScript before calling Launch.
    mainScript = kMainScript;
    // No update server here: the flow reports one frame after its entry.
    CCLoadingManager::SetNextResultForTest(true);
    CCLoadingManager::SetTraceForTest([](const std::string& line) { doubles::Note(line); });
    // No login server either: the login ends on its first frame.
    CCLoginMudule::SetFinishOnUpdateForTest(true);
    CCLoginMudule::SetTraceForTest([](const std::string& line) { doubles::Note(line); });
    CCDevice::resetForTest();
    // Each case launches as a new process would: the channel settings and the
    // memory budget are read again from its own scripts.
    CCLuaConfig::ForgetForTest();
    CCDeviceConfig::ForgetForTest();
}

void AppTest::TearDown() {
    // The loading screen the manager keeps holds pictures bound to this
    // director's csprite manager: it goes before the director does.
    if (director) CCLoadingManager::sharedLoadingManager()->Stop();
    // So does an open statistics panel, as the game's own exit does.
    if (director && app) app->CloseStaticPanel();
    // end() followed by one main loop lets the director act on the end, which is where Frame sees
    // the application released. This is skipped when that has already happened.
    if (director && app && app->releases == 0) {
        director->end();
        director->mainLoop();
    }
    director = nullptr;
    // The engine the launch installed; asking for the default one here
    // would make an engine (and a director) when no launch ran.
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) engine->Close();
    // The purges and resets below clear process-wide state so the next case starts from nothing.
    CCScriptEngineManager::purgeSharedManager();
    delete app;
    app = nullptr;
    CCPoolManager::purgePoolManager();
    extension::CCHttpClient::destroyInstance();
    LogConfig::SetHttpLogEnable(0);
    LogConfig::SetErrorMsgBoxEnable(0);
    LogConfig::SetRemoteErrorUrl("");
    PlatformPaths::SetBundlePath("");
    HostSystem::reset();
    doubles::SetRecording(false);
}

bool AppTest::Launch(const std::string& device) {
    const DeviceProfile* profile = FindDeviceProfile(device);
    // An unknown device name returns false before anything is written.
    if (!profile) return false;
    HostSystem::setDevice(*profile);
    for (const auto& file : bundleFiles) {
        WriteBundle(file.first, file.second);
    }
    // A configuration script comes from the string fields only when bundleFiles does not supply
    // that path itself.
    if (bundleFiles.count("scriptspak/engineconfig.lua") == 0)
        WriteBundle("scriptspak/engineconfig.lua", "ConfigTable = " + configTable + "\n");
    if (bundleFiles.count("platform/platform.lua") == 0)
        WriteBundle("platform/platform.lua", "PlatformTable = { common = " + platformCommon + " }\n");
    if (bundleFiles.count("scriptspak/device.lua") == 0)
        WriteBundle("scriptspak/device.lua", "DeviceInfo = " + deviceInfo + "\n");
    // The main script and systool go in the data folder, not in the bundle.
    WriteData("scripts/main.lua", mainScript);
    WriteData("scripts/systool/systool.lua", "Status = Status or {}\n");
    PlatformPaths::SetBundlePath(bundle);

    app = new TestAppDelegate();
    app->setResourceRootPath(data);
    app->setCachePath(data + "/Caches");
    app->failingExports = failingExports;
    if (!commandLine.empty()) app->ParseCommandLine(commandLine.c_str());
    const bool ok = app->applicationDidFinishLaunching();
    // The director is kept only after a successful launch, so Frame and TearDown leave it alone
    // otherwise.
    director = ok ? CCDirector::sharedDirector() : nullptr;
    return ok;
}

void AppTest::Frame() {
    // The clock moves first, so frameUpdate and the scripts see the new time.
    clock.AdvanceMillis(16);
    app->frameUpdate();
    if (!director) return;
    const int releases = app->releases;
    // Releases are counted before the loop; a change means the loop released the application, so
    // the director is dropped.
    director->mainLoop();
    // The director's purge releases the application's singletons last.
    if (app->releases != releases) director = nullptr;
}

void AppTest::RunToStart() {
    // Stops as soon as Start has run. If ten frames pass without it, the assertion fails the case.
    for (int i = 0; i < 10 && !app->IsScriptStarted(); ++i) Frame();
    ASSERT_TRUE(app->IsScriptStarted());
}

std::vector<std::string> AppTest::Notes(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& note : doubles::Record())
        if (note.compare(0, prefix.size(), prefix) == 0) out.push_back(note);
    return out;
}

void AppTest::Run(const std::string& chunk) {
    // executeString must return 0; on failure the chunk is printed with the assertion.
    ASSERT_EQ(Engine()->executeString(chunk.c_str()), 0) << chunk;
}

// The expression is wrapped in tostring so any value comes back as text. The result is "<closed>"
// with no state and "<error>" when loading or running fails. settop restores the stack, dropping
// the result or the error message.
std::string AppTest::Eval(const std::string& expression) {
    lua_State* L = Engine()->getLuaState();
    if (!L) return "<closed>";
    const int top = lua_gettop(L);
    const std::string chunk = "return tostring(" + expression + ")";
    std::string text = "<error>";
    if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) text = lua_tostring(L, -1);
    lua_settop(L, top);
    return text;
}

}  // namespace test
}  // namespace kite
