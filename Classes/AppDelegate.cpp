/*
 * Starts the game client and carries it through its life. The launch registers the engine
 * services, opens the log and statistics, and copies the starter files listed in kStarterFiles
 * from the bundle into the resource root. It then adapts the design resolution to the screen and
 * either runs a command-line script or starts the film, the loading scene and the update flow. A
 * set of shared flags links the callbacks that follow: the update and film results, the login, the
 * script start and stop, and the reconnect and exit requests. ReconnectPlatfrom and ExitGame only
 * set a flag, so they act at the next frameUpdate. Once the exit branch has run, Exited makes the
 * later handlers return at once.
 */
#include "Classes/AppDelegate.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Classes/AppScriptPackage.h"
#include "Classes/CCLoginMudule.h"
#include "Classes/CCLuaConfig.h"
#include "Classes/CCStaticPanel.h"
#include "Classes/PlatFormAdapter.h"
#include "KiteAudio/SimpleAudioEngine.h"
#include "extensions/GUI/GUIProperty/ControlPropertyManager.h"
#include "extensions/network/HttpClient.h"
#include "extensions/network/HttpRequest.h"
#include "kite/CCConfiguration.h"
#include "kite/CCDirector.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/label_nodes/CCLabelBMFont.h"
#include "kite/layers_scenes_transitions_nodes/CCFilmLayer.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/mesh/MeshLayer.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/platform/linux/LocationService.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/basefilepack.h"
#include "kite/resource/pathtool.h"
#include "kite/screenadapter/ScreenAdaptRate.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/stat/PerformanceModule.h"
#include "kite/support/CCTime.h"
#include "kite/textures/TextureServices.h"
#include "kite/water/CCWaterEffectManager.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"

namespace kite {

// Part of the first-launch check: a launch that finds no "<root>/version/<gRevision>" folder
// exports the entries of kStarterFiles whose everyLaunch is false, so a new value makes the next
// launch export them again.
int gRevision = 53526;

namespace {

// Given to the loading manager both by the launch's update flow and by RestartLoading.
// ForgetScriptPackage names the same list without the leading slash.
const char* const kVersionList = "/version/remote/version.wvf";

// What the launch copies from the bundle into the resource root, in its
// order: three entries at every launch, the rest at the first launch of a
// revision. Every one must be in the bundle (MissingStarterFiles).
struct StarterFile {
    // Relative to the bundle when checked and to the resource root when exported; a folder's
    // trailing "/" is optional.
    const char* path;
    // Picks exportResourceDirectory over exportResourceFile, and S_ISDIR over S_ISREG in
    // MissingStarterFiles.
    bool folder;
    // True entries are exported at every launch; false ones only when the revision's version
    // folder is absent.
    bool everyLaunch;
    // Passed unchanged to the export call.
    bool overwrite;
};
// The order counts: "platform/" is exported without overwrite, and "platform/platform.lua" then
// goes over it with overwrite, so that one file is refreshed at every launch. Of the 14 entries,
// only the first three have everyLaunch set.
const StarterFile kStarterFiles[] = {
    {"demo.wvf", false, true, true},
    {"platform/", true, true, false},
    {"platform/platform.lua", false, true, true},
    {"scriptspak/engineconfig.lua", false, false, false},
    {"scriptspak/device.lua", false, false, false},
    {"scriptspak/cn.lua", false, false, false},
    {"res/audio/palvorin_theme.xx", false, false, false},
    {"res/audio/open_film.xx", false, false, false},
    {"pack/rawpack/raw_media.pzdb", false, false, false},
    {"res/loading", true, false, false},
    {"res/film", true, false, false},
    {"res/effect", true, false, false},
    {"res/effect/script", true, false, false},
    {"res/effect/texture", true, false, false},
};

// Tells the application how an update flow ended; one delivery, then Free.
class VersionUpdateFinshLinster : public ILoadFinishListner {
public:
    explicit VersionUpdateFinshLinster(AppDelegate* app) : m_app(app) {}
    void batchLoadFinish(bool bSuccess) override { m_app->VersionUpdateFinsh(bSuccess); }
    void Free() override { delete this; }

private:
    // Not owned: Free deletes only the listener, never the application.
    AppDelegate* m_app;
};

// Tells the application that the login is over; one delivery, then Free.
class LoginFinshLinster : public ILoginListner {
public:
    explicit LoginFinshLinster(AppDelegate* app) : m_app(app) {}
    void LoginFinish() override { m_app->LoginFinsh(); }
    void Free() override { delete this; }

private:
    AppDelegate* m_app;
};

// Looked up at each use rather than kept, so every caller reaches the current default engine.
CCLuaEngine* Engine() { return CCLuaEngine::defaultEngine(); }

}  // namespace

// Stats each entry under `bundle`. A path that exists with the wrong kind counts as missing, e.g.
// a regular file at "res/film" is reported as "res/film/". The result is empty when all 14 are
// present.
std::vector<std::string> AppDelegate::MissingStarterFiles(const std::string& bundle) {
    std::vector<std::string> missing;
    for (const StarterFile& starter : kStarterFiles) {
        struct stat st;
        const std::string path = PathTool::CombinePath(bundle, starter.path);
        const bool there = ::stat(path.c_str(), &st) == 0 && (starter.folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
        if (there) continue;
        std::string name = starter.path;
        // "platform/" already ends in a slash and stays as it is; "res/loading" becomes
        // "res/loading/".
        if (starter.folder && name.back() != '/') name += '/';
        missing.push_back(name);
    }
    return missing;
}

// Derived from the array itself, so it always matches the table (14 now).
size_t AppDelegate::StarterFileCount() { return sizeof kStarterFiles / sizeof kStarterFiles[0]; }

// Both objects are owned and deleted in the destructor.
AppDelegate::AppDelegate() : m_script_timer(new TimerHolder()), m_command_line(new CommandLineParser()) {}

// Drops the references the application took on the film layer (new) and the panel. The audio
// engine is ended here, after the scenes' users of it.
AppDelegate::~AppDelegate() {
    if (m_film_layer) m_film_layer->release();
    if (m_static_panel) m_static_panel->release();
    m_static_panel = nullptr;
    KiteAudio::SimpleAudioEngine::end();
    delete m_script_timer;
    m_script_timer = nullptr;
    delete m_command_line;
    m_command_line = nullptr;
}

// Virtual so a subclass can give another view; the default is the shared GL view.
CCEGLView* AppDelegate::launchView() { return CCEGLView::sharedOpenGLView(); }

bool AppDelegate::applicationDidFinishLaunching() {
    CCLog(kLogInfo, "applicationDidFinishLaunching");
    // The director runs the services of the layers above it that registered
    // before it was made.
    ResService::RegisterWithDirector();
    RegisterTextureServices();
    RegisterSpriteServices();
    CCParticleDataManager::RegisterWithDirector();
    mesh::RegisterWithDirector();
    CCLabelTTF::RegisterWithDirector();
    CCLabelBMFont::RegisterWithDirector();
    CCWaterEffectManager::RegisterWithDirector();
    // Every script engine made from here on opens the binding packages.
    RegisterBindingPackages();
    // The log is opened in the resource root before anything below logs to it.
    CCDirector* director = CCDirector::sharedDirector();
    const std::string root = getResourceRootPath();
    CCOpenLog(director->GetLogMoule(), root.c_str());
    CCLog(kLogInfo, "kite: %s", kiteVersion());

    CCEGLView* view = launchView();
    if (!view->isOpenGLReady()) {
        CCLog(kLogCritical, "kite: cannot open the view: no OpenGL ES context");
        // No tick will come to purge the director: do it here, so its
        // workers stop and the client log is written out.
        m_exited = true;
        director->end();
        director->mainLoop();
        return false;
    }

    PerformanceModule* stats = PerformanceModule::sharePerformance();
    stats->SetLogModule(director->GetLogMoule(), root.c_str());
    director->setEngineRevision(gRevision);
    CCLog(kLogInfo, "VT_SEQ_NUM: %d", gRevision);
    // E.g. "<root>/version/53526"; its existence decides the first-launch exports below.
    const std::string versionDir = PathTool::CombinePath(root, "/version/" + std::to_string(gRevision));
    stats->Start();
    stats->StartFrameStatic();
    stats->StarrMemStatic();
    stats->startResourceStatusStatic();
    stats->SystemMemStat();

    CCLuaEngine* engine = Engine();
    // After the binding packages, so the application's own functions win.
    if (engine->getLuaState()) OpenAppScriptPackage(engine->getLuaState());
    engine->SetCookiePath(root.c_str());
    // The director runs as a robot only when the command line gave an account.
    director->RunAsRobot(!GetAccount().empty());
    director->setOpenGLView(view);
    CCConfiguration::sharedConfiguration();

    // Read once, before any export runs.
    const bool versionDirExists = PathTool::IsFileExsit(versionDir);
    // Every export is folded in with &=, which does not short-circuit: after one failure the later
    // exports still run, and the flag stays false.
    bool exported = true;
    const auto exportStarter = [this](const StarterFile& starter) {
        return starter.folder ? exportResourceDirectory(starter.path, starter.overwrite)
                              : exportResourceFile(starter.path, starter.overwrite);
    };
    // The three everyLaunch entries run in table order at each launch.
    for (const StarterFile& starter : kStarterFiles)
        if (starter.everyLaunch) exported &= exportStarter(starter);
    CCLog(kLogInfo, "version_dir%s  %d", versionDir.c_str(), versionDirExists ? 1 : 0);
    if (!versionDirExists) {
        Timer timer;
        for (const StarterFile& starter : kStarterFiles)
            if (!starter.everyLaunch) exported &= exportStarter(starter);
        CCLog(kLogInfo, "exportResourceFile cost: %u ms", timer.getMilliseconds());
        // The message box appears only on a first launch of the revision, and only if some export
        // that launch (every-launch ones included) failed; a failure on a later launch is only
        // silent.
        if (!exported) CCMessageBox("您的磁盘空间不足，有可能引起游戏运行异常。", "");
    }

    KiteAudio::SimpleAudioEngine* audio = KiteAudio::SimpleAudioEngine::sharedEngine();
    // The opening track loops at half volume until FilmPlayEnd switches to the theme.
    audio->playBackgroundMusic(PathTool::CombinePath(root, "res/audio/open_film.xx").c_str(), true);
    audio->setBackgroundMusicVolume(0.5f);

    const float inch = CCDevice::getScreenInch();
    const CCSize size = CCDevice::getScreenSize();
    // The rate comes from the screen's size in inches and its pixel size; the game's design size
    // is the pixel size divided by it.
    const float rate = static_cast<float>(ScreenAdaptRate::RateCalc(
        static_cast<double>(inch), static_cast<int>(size.width), static_cast<int>(size.height)));
    // The small subtraction keeps float error from adding a pixel: 1920 / 1.5 computed as
    // 1280.00001 would ceil to 1281, and 1280.00001 - 0.0001 ceils to 1280.
    const float gameWidth = std::ceil(size.width / rate - 0.0001f);
    const float gameHeight = std::ceil(size.height / rate - 0.0001f);
    CCLog(kLogInfo,
          "screen adapt: frame_inch %.2f frame_size.width %.2f frame_size.height %.2f screen_adapt_rate %.8f "
          "game_width %.2f game_height %.2f",
          inch, size.width, size.height, rate, gameWidth, gameHeight);
    view->setDesignResolutionSize(gameWidth, gameHeight, kResolutionNoBorder);
    // Kept in the view class's static so other code reads the same rate the design size was built
    // from.
    CCEGLView::screenAdaptRate = rate;

    // The script engine has to be installed before DispatchALLConfig, which reads every setting
    // from its Lua tables.
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    DispatchALLConfig();

    const std::string runScript = GetRunScript();
    // Nothing on this branch makes an update listener, so neither VersionUpdateFinsh nor the login
    // ever comes from the launch.
    if (!runScript.empty()) {
        // A script that builds its own scene: the director, the view and the
        // script host are up and no frame has run yet. Nothing of the chain
        // below runs, so the script's scene is the first one drawn.
        CCLog(kLogInfo, "AppDelegate: running %s; the update, the opening film and the login are skipped",
              runScript.c_str());
        if (engine->executeScriptFile(runScript.c_str()) != 0) {
            CCLog(kLogError, "AppDelegate: the script %s failed; see the Lua error above", runScript.c_str());
            m_run_script_failed = true;
        }
    } else if (!m_script_started) {
        CCScene* scene = CCScene::create();
        // m_no_film was just read by DispatchALLConfig. With it set, the film counts as ended, so
        // the update's success alone starts the login.
        if (m_no_film) {
            m_film_end = true;
        } else {
            // Held by the application too: the login scene can replace this
            // scene (and free the layer) before the frame that removes it.
            m_film_layer = new CCFilmLayer();
            // Drawn above the loading layer, which goes in at z-order 10.
            scene->addChild(m_film_layer, 20);
        }
        CCLoadingManager* loading = CCLoadingManager::sharedLoadingManager();
        CCLoadingLayer* layer = loading->GetLoadingLayer();
        layer->AddParticle();
        scene->addChild(layer, 10);
        director->runWithScene(scene);
        loading->Start();
        // The listener deletes itself through Free after its one delivery.
        loading->BeginWithFileRelease(new VersionUpdateFinshLinster(this), kVersionList);
    }

    // The start-up statistics request goes out at each launch that reaches here, the run-script
    // branch included; the application's reference is dropped right after send.
    extension::CCHttpRequest* request = new extension::CCHttpRequest();
    const CCLuaConfig& config = CCLuaConfig::Instance();
    request->setUrl(config.getPlatDeviceStaticUrl().c_str());
    request->setRequestType(extension::CCHttpRequest::kHttpGet);
    request->setRequestData("ditch_name", config.getPlatDitchName().c_str());
    request->setRequestData("client_uid", CCDevice::getMacAddress());
    request->setRequestData("client_type", CCDevice::getDeviceModel());
    request->setRequestData("ac", "init_loading");
    extension::CCHttpClient::getInstance()->send(request);
    request->release();
    return true;
}

// ------------------------------------------------------------ the chain

void AppDelegate::VersionUpdateFinsh(bool bOk) {
    if (Exited("VersionUpdateFinsh")) return;
    // A failed update is remembered: applicationWillEnterForeground restarts the loading while
    // this stays false.
    m_loading_result = bOk;
    m_version_finished = true;
    // The login waits for both halves. If the film ends first, FilmPlayEnd finds
    // m_version_finished false and waits; VersionUpdateFinsh(true) then starts it with
    // fromVersionUpdate true.
    if (m_loading_result && m_film_end && m_version_finished) StartLogin(true);
}

void AppDelegate::FilmPlayEnd() {
    if (Exited("FilmPlayEnd")) return;
    m_film_end = true;
    KiteAudio::SimpleAudioEngine::sharedEngine()->playBackgroundMusic(
        PathTool::CombinePath(getResourceRootPath(), "res/audio/palvorin_theme.xx").c_str(), true);
    // The film ending second starts the login with fromVersionUpdate false, so no script reload
    // follows.
    if (m_loading_result && m_film_end && m_version_finished) StartLogin(false);
}

void AppDelegate::StartLogin(bool fromVersionUpdate) {
    // Cleared first so a repeated callback cannot start a second login. m_film_end stays true, so
    // during a reconnection the update's success alone starts the login again.
    m_version_finished = false;
    PerformanceModule::sharePerformance()->ProccessMemMark("VersionUpdateFinsh");
    CCLoginMudule* login = CCLoginMudule::sharedCCLoginMudule();
    // The login module takes the listener; the relogin and reconnecting flags tell it which kind
    // of login this is.
    login->SetLoinLinstner(new LoginFinshLinster(this), m_auto_relogin, m_reconnecting);
    CCDirector::sharedDirector()->runWithScene(login->GetLoginScene());
    login->SetLoginAccount(GetAccount());
    // Only a reconnection's update reloads the scripts, before the configuration is dispatched
    // again. The first login loads them for the first time instead.
    if (fromVersionUpdate && m_reconnecting) ReLoadScript();
    DispatchALLConfig();
    if (!m_reconnecting) FirstLoadScript();
}

// The "luapath" command-line value when given; otherwise "<resource root>/scripts".
std::string AppDelegate::ScriptRoot() {
    std::string root = GetLuaPath();
    if (root.empty()) root = getResourceRootPath() + "/scripts";
    return root;
}

void AppDelegate::FirstLoadScript() {
    Timer timer;
    const uint32_t start = timer.getMicroseconds();
    CCLuaEngine* engine = Engine();
    // Only a return of 0 counts as loaded.
    const bool found = engine->FirstLoader(ScriptRoot().c_str()) == 0;
    const uint32_t loaded = timer.getMicroseconds();
    CCLog(kLogInfo, "FirstLoader time  %u   ", loaded - start);
    if (!found) {
        // Nothing to require and nothing to start: one line says why, and a
        // package that could not be read is fetched again at the next start.
        m_scripts_unusable = true;
        const std::string package = engine->GetFailedScriptPackage();
        CCLog(kLogError, "AppDelegate: the scripts cannot be loaded%s%s; the game does not start",
              package.empty() ? "" : ", the package cannot be read: ", package.c_str());
        // Returns at once when no package was named.
        ForgetScriptPackage(package);
        return;
    }
    m_scripts_unusable = false;
    // Copies: a script may reload and change the engine's paths.
    const std::string tool = engine->GetToolPath();
    const std::string main = engine->GetMainPath();
    // The tool script is required before the main one.
    engine->CallFunctionDirectly("require", "s", tool.c_str());
    engine->CallFunctionDirectly("require", "s", main.c_str());
    CCLog(kLogInfo, "require  time  %u   ", timer.getMicroseconds() - loaded);
}

void AppDelegate::ForgetScriptPackage(const std::string& file) {
    const std::string root = getResourceRootPath();
    // Only paths under the resource root are handled, and an empty root is refused because every
    // path would match it. E.g. root "/r" and file "/r/pack/s.pak" give the relative path
    // "/pack/s.pak".
    if (file.empty() || root.empty() || file.compare(0, root.size(), root) != 0) return;
    const RealPathInfo info = ResService::GetRealPathInfo(file.substr(root.size()));
    ResService* service = ResService::sharedResService();
    // The pack's recorded version for the file is reset to 0 with an empty string.
    if (BaseFilePack* pack = service->FindExpectFilePack(info)) pack->UpdateFileVersionInfo(info, 0, std::string());
    // The version list's local version too: the next start finds the update
    // unfinished and asks for the difference again, which names the package.
    int none = 0, unused = 0;
    service->UpdateVersionInfo("version", "version/remote/version.wvf", none, unused);
    CCLog(kLogInfo, "AppDelegate: %s is forgotten; the next start fetches it again", info.path);
}

void AppDelegate::ReLoadScript() {
    const std::string root = ScriptRoot();
    CCLog(kLogInfo, "AppDelegate: reloading the scripts from %s", root.c_str());
    Engine()->ReLoader(root.c_str());
}

// After a reconnection, popping removes the loading scene RestartLoading pushed and returns to the
// game scene, with no second Start. Either way the login module is freed here.
void AppDelegate::LoginFinsh() {
    if (Exited("LoginFinsh")) return;
    PerformanceModule::sharePerformance()->ProccessMemMark("LoginFinsh");
    if (m_reconnecting) {
        CCDirector::sharedDirector()->popScene();
        m_reconnecting = false;
    } else {
        StartScript();
    }
    CCLoginMudule::Free();
}

void AppDelegate::StartScript() {
    // Scripts that could not be loaded have said so once already.
    if (m_scripts_unusable) return;
    Timer timer;
    const uint32_t start = timer.getMicroseconds();
    CCLuaEngine* engine = Engine();
    // Status.NowTime and Status.ElapseTime read 0 during Start; frameUpdate sets them from the
    // timer from then on.
    engine->setLuaVariable("ss>d", "Status", "NowTime", 0.0);
    engine->setLuaVariable("ss>d", "Status", "ElapseTime", 0.0);
    engine->executeGlobalFunction("Start");
    CCLog(kLogInfo, "start timer  %u ", timer.getMicroseconds() - start);
    // Set whatever Start did, so the frames call Update from here on.
    m_script_started = true;
    PerformanceModule::sharePerformance()->ProccessMemMark("ScriptEnd");
}

// ------------------------------------------------------------ frames and life

bool AppDelegate::Exited(const char* what) {
    if (!m_exited) return false;
    CCLog(kLogInfo, "AppDelegate::%s: the game has exited; ignored", what);
    return true;
}

// The branches are checked in a fixed order: exited, exit asked, reconnection asked, reconnecting,
// normal frame. An exit asked in the same frame as a reconnection wins.
void AppDelegate::frameUpdate() {
    if (m_exited) {
        // The director is gone: touching it would start a second engine.
        if (!m_exit_frame_logged) {
            m_exit_frame_logged = true;
            CCLog(kLogInfo, "AppDelegate::frameUpdate: the game has exited; frames do nothing");
        }
        return;
    }
    if (m_exit_requested) {
        m_exit_requested = false;
        // Stop goes first, while the director still exists. The panel closes before the director
        // ends because its pictures belong to the director.
        Stop();
        m_exited = true;
        CloseStaticPanel();
        CCDirector::sharedDirector()->end();
        return;
    }
    if (m_reconnect_requested) {
        CCLog(kLogInfo, "Key-Path  [reconnect]");
        // A reconnection asked for while one runs takes the place of its
        // loading scene; pushing another would leave one over the game when
        // the login pops.
        // The login that reconnection began is dropped with it.
        const bool replace = m_reconnecting;
        // Here the loading scene replaces the one already over the game. The earlier login module
        // is freed first.
        if (replace) CCLoginMudule::Free();
        RestartLoading(true, replace);
        m_reconnect_requested = false;
        // Set after RestartLoading, which reads m_auto_relogin but not this flag.
        m_reconnecting = true;
        return;
    }
    // While a reconnection runs, nothing below runs: no script clock, no Update, no location
    // service and no film.
    if (m_reconnecting) return;

    // The clock advances only on normal frames, so time spent reconnecting never shows up as one
    // elapsed step.
    m_script_timer->Update();
    if (ScriptsRunning()) {
        CCLuaEngine* engine = Engine();
        engine->setLuaVariable("ss>d", "Status", "NowTime", m_script_timer->GetNowTime());
        engine->setLuaVariable("ss>d", "Status", "ElapseTime", m_script_timer->GetLastElapseTime());
        if (HasUpdate(engine))
            engine->CallGlobalFunctionAdv("Update", "dd", m_script_timer->GetNowTime(),
                                          m_script_timer->GetLastElapseTime());
        // The script may have closed the engine from inside Update.
        if (lua_State* L = engine->getLuaState()) {
            // One incremental step of size 10 per frame that ran the scripts, counted in
            // m_collector_steps.
            lua_gc(L, LUA_GCSTEP, 10);
            ++m_collector_steps;
        }
        if (m_static_panel) m_static_panel->update();
    }
    LocationService::update();
    // The layer goes on the first normal frame after m_film_end is set; release drops the
    // application's own reference.
    if (m_film_layer) {
        if (m_film_end) {
            m_film_layer->removeFromParent();
            m_film_layer->release();
            m_film_layer = nullptr;
        } else {
            m_film_layer->Update();
        }
    }
}

// lua_rawget reads the global without metamethods. If no raw function is found but the globals
// have a metatable, Update still counts as present.
bool AppDelegate::HasUpdate(CCLuaEngine* engine) {
    lua_State* L = engine->getLuaState();
    if (!L) return false;
    lua_pushstring(L, "Update");
    lua_rawget(L, LUA_GLOBALSINDEX);
    bool present = lua_isfunction(L, -1);
    lua_pop(L, 1);
    // Globals behind a metatable may serve it through __index: the call
    // finds out, as it always has.
    if (!present && lua_getmetatable(L, LUA_GLOBALSINDEX)) {
        // lua_getmetatable pushes only when it returns nonzero, so the pop belongs inside the
        // branch.
        lua_pop(L, 1);
        present = true;
    }
    if (present) {
        // Cleared so that, if Update disappears later, the missing-Update line is logged again.
        m_update_missing = false;
    } else if (!m_update_missing) {
        // Once, not every frame: the frames go on without it.
        m_update_missing = true;
        CCLog(kLogError, "AppDelegate: the scripts define no Update; frames go on without calling it");
    }
    return present;
}

// With push false the loading scene becomes the running scene (the foreground retry after a failed
// update). With push true it is pushed over the game or replaces the top scene.
void AppDelegate::RestartLoading(bool push, bool replace) {
    CCLoadingManager* loading = CCLoadingManager::sharedLoadingManager();
    loading->Stop();
    loading->Start();
    // The platform logs out only on a pushed restart that is not an automatic relogin.
    if (push && !m_auto_relogin) {
        CCLog(kLogInfo, "sdk [PlatFormAdapter::sharedInstance()->Logout()]");
        PlatFormAdapter::sharedInstance()->Logout();
    }
    DispatchLoadinConfig();
    CCScene* scene = CCScene::create();
    CCLoadingLayer* layer = loading->GetLoadingLayer();
    layer->AddParticle();
    scene->addChild(layer);
    CCDirector* director = CCDirector::sharedDirector();
    if (!push)
        director->runWithScene(scene);
    else if (replace)
        director->replaceScene(scene);
    else
        director->pushScene(scene);
    if (push) CCLog(kLogInfo, "Key-Path  [runWithScene loading]");
    // This sends the configuration request, not BeginWithFileRelease. The result still arrives in
    // VersionUpdateFinsh.
    loading->SendGetConfigFileRequest(new VersionUpdateFinshLinster(this), kVersionList);
}

void AppDelegate::applicationDidEnterBackground() {
    CCLog(kLogInfo, "applicationDidEnterBackground");
    if (Exited("applicationDidEnterBackground")) return;
    CCDirector::sharedDirector()->stopAnimation();
    KiteAudio::SimpleAudioEngine::sharedEngine()->pauseBackgroundMusic();
    PerformanceModule::sharePerformance()->NotifyIsInBackGround(true);
    // Deactive is called only between Start and Stop.
    if (ScriptsRunning()) Engine()->executeGlobalFunction("Deactive");
}

void AppDelegate::applicationWillEnterForeground() {
    CCLog(kLogInfo, "applicationWillEnterForeground  m_loading_result  [%d]", m_loading_result ? 1 : 0);
    if (Exited("applicationWillEnterForeground")) return;
    PerformanceModule* stats = PerformanceModule::sharePerformance();
    stats->NotifyIsInBackGround(false);
    stats->IgnoreSCLevelFTS();
    // BeforeActive runs before animation restarts, so the scripts see the resume before the next
    // frame.
    if (ScriptsRunning()) Engine()->executeGlobalFunction("BeforeActive");
    CCDirector::sharedDirector()->startAnimation();
    KiteAudio::SimpleAudioEngine::sharedEngine()->resumeBackgroundMusic();
    // Retries the update only when the last one failed; m_loading_result starts true.
    if (!m_loading_result) RestartLoading(false, false);
}

void AppDelegate::Stop() {
    // Runs at most once: m_script_stopped makes ScriptsRunning false afterwards.
    if (!ScriptsRunning()) return;
    Engine()->executeGlobalFunction("Stop");
    m_script_stopped = true;
    // The state closes with the director's purge, once the scenes' nodes
    // have run their exit handlers: closed here, every handler of the last
    // scene would meet a closed state.
    CCDirector::sharedDirector()->closeScriptsAtPurge();
}

void AppDelegate::Release() { extension::ClearKiteExt(); }

void AppDelegate::CloseStaticPanel() {
    // Forgotten before it goes, so nothing its teardown reaches finds it.
    CCStaticPanel* panel = m_static_panel;
    m_static_panel = nullptr;
    if (panel) panel->release();
}

// Only records the request; frameUpdate acts on it. Two calls before a frame make one
// reconnection, and the last bFlag wins.
void AppDelegate::ReconnectPlatfrom(bool bFlag) {
    if (Exited("ReconnectPlatfrom")) return;
    m_auto_relogin = bFlag;
    m_reconnect_requested = true;
}

// Has no Exited check; after the exit, frameUpdate returns before it reads the flag.
void AppDelegate::ExitGame() { m_exit_requested = true; }

void AppDelegate::SendLuaCmd(const char* pszCommand) {
    // Ignored unless ConfigTable.lua_cmd was nonzero at the last DispatchALLConfig; unknown
    // commands do nothing.
    if (!pszCommand || !m_lua_cmd_enabled) return;
    const std::string command = pszCommand;
    CCDirector* director = CCDirector::sharedDirector();
    if (command == "p") {
        // At most one panel: a second "p" does nothing.
        if (m_static_panel) return;
        auto* scene = dynamic_cast<CCGameScene*>(director->getRunningScene());
        if (!scene) {
            CCLog(kLogError, "SendLuaCmd p: the running scene is not a game scene; no panel");
            return;
        }
        CCStaticPanel* panel = new CCStaticPanel(scene);
        if (!panel->hasNode()) {
            CCLog(kLogError, "SendLuaCmd p: the panel node could not be made; no panel");
            // A panel without a node is released at once and never stored.
            panel->release();
            return;
        }
        m_static_panel = panel;
    } else if (command == "cp") {
        CloseStaticPanel();
    } else if (command == "s") {
        director->setDisplayStats(true);
    } else if (command == "cs") {
        director->setDisplayStats(false);
    } else if (command == "e") {
        LogConfig::SetErrorMsgBoxEnable(1);
    } else if (command == "ce") {
        LogConfig::SetErrorMsgBoxEnable(0);
    } else if (command == "reloadscripts") {
        // Unlike DispatchALLConfig's call, this one passes true.
        director->ReloadAllScripts(true);
    }
}

void AppDelegate::BackLogin() {
    CCLog(kLogInfo, "AppDelegate::BackLogin");
    if (Exited("BackLogin")) return;
    // Before Start too, but never on the engine Stop closed.
    if (m_script_stopped) return;
    Engine()->executeGlobalFunction("BackLogin");
}

void AppDelegate::ReceiveMemoryWarning() {
    CCLog(kLogInfo, "AppDelegate::ReceiveMemoryWarning");
    if (Exited("ReceiveMemoryWarning")) return;
    // Sent at most once per run, and only while ConfigTable.http_log enabled HTTP logging. The
    // cache is purged at every warning.
    if (LogConfig::g_http_log && !m_memory_warning_reported) {
        extension::CCHttpRequest* request = new extension::CCHttpRequest();
        request->setUrl(LogConfig::g_error_http_url.c_str());
        request->setRequestType(extension::CCHttpRequest::kHttpPost);
        char text[1024];
        // The sizes are in MiB: 3221225472 bytes >> 20 gives 3072. snprintf cuts the text at 1023
        // characters.
        std::snprintf(text, sizeof text, "[memory warning] [%s] [%s] [%s] [%s] %lld %lld", CCDevice::getDeviceModel(),
                      CCDevice::getDeviceSystemInfo(), "", CCDevice::getMacAddress(),
                      static_cast<long long>(CCDevice::get_memory_usage() >> 20),
                      static_cast<long long>(CCDevice::get_memory_vail() >> 20));
        request->setRequestData("error_msg", text);
        extension::CCHttpClient::getInstance()->send(request);
        request->release();
        m_memory_warning_reported = true;
    }
    CCDirector::sharedDirector()->purgeCachedData();
}

// ------------------------------------------------------------ configuration

std::string AppDelegate::GetLuaPath() {
    const char* value = m_command_line->GetValue("luapath");
    // Each command-line getter returns an empty string when the key was not given.
    return value ? value : "";
}

std::string AppDelegate::GetRunScript() {
    const char* value = m_command_line->GetValue("runscript");
    return value ? value : "";
}

std::string AppDelegate::GetAccount() {
    const char* value = m_command_line->GetValue("account");
    return value ? value : "";
}

int AppDelegate::GetDeviceType() {
    const char* value = m_command_line->GetValue("devicetype");
    // Defaults to 3 when absent; a value atoi cannot read gives 0.
    return value ? std::atoi(value) : 3;
}

void AppDelegate::ParseCommandLine(const char* pszLine) {
    // A null line is logged as an empty one.
    if (!m_command_line->ParseCommandLine(pszLine))
        CCLog(kLogError, "AppDelegate: the command line \"%s\" holds a part that is not \"--key value\"",
              pszLine ? pszLine : "");
}

// Each value is set to its default before the read, so a read that writes nothing leaves the
// default. Only m_no_film is read without a preset and keeps its earlier value.
void AppDelegate::DispatchALLConfig() {
    if (Exited("DispatchALLConfig")) return;
    CCLuaEngine* engine = Engine();
    engine->LoadConfigFile();
    CCDirector* director = CCDirector::sharedDirector();
    director->ReloadAllScripts(false);

    int value = 0;
    engine->getLuaVariable("ss>i", "ConfigTable", "error_printer", &value);
    LogConfig::SetErrorMsgBoxEnable(value);
    value = 0;
    engine->getLuaVariable("ss>i", "ConfigTable", "debug_mode", &value);
    LogConfig::SetLogMode(value);
    value = 0;
    engine->getLuaVariable("ss>i", "ConfigTable", "http_log", &value);
    LogConfig::SetHttpLogEnable(value);
    m_lua_cmd_enabled = 0;
    engine->getLuaVariable("ss>i", "ConfigTable", "lua_cmd", &m_lua_cmd_enabled);
    value = 0;
    engine->getLuaVariable("ss>i", "ConfigTable", "display_stats", &value);
    // The config applies only if the director's user-set flag for stats is clear.
    if (!director->isDisplayStatsUserSeted()) director->setDisplayStats(value != 0);
    value = 45;
    engine->getLuaVariable("ss>i", "ConfigTable", "fps", &value);
    // With the default of 45 the interval is 1/45, about 0.0222 s. Zero or a negative value is
    // logged and leaves the interval unchanged.
    if (value > 0)
        director->setAnimationInterval(1.0 / value);
    else
        CCLog(kLogError, "config: ConfigTable.fps %d is not a frame rate; the interval stays", value);
    ResService* resources = ResService::sharedResService();
    if (resources) {
        resources->SetGameRootPath(getResourceRootPath());
        resources->SetGameTempRootPath(getCachePath());
    }
    engine->getLuaVariable("sss>i", "PlatformTable", "common", "no_film", &m_no_film);
    value = 1;
    engine->getLuaVariable("ss>i", "ConfigTable", "batch_node", &value);
    director->setUseAddToBatchNode(value != 0);
    value = 1;
    engine->getLuaVariable("ss>i", "ConfigTable", "pixel_pick_mode", &value);
    director->SetPixelPickMode(value);

    // The list is rebuilt from scratch on every dispatch.
    director->ClearEnablePixelPickMatchKeyList();
    // Lua arrays start at 1. The loop ends at the first index that fails to read or reads empty,
    // so the index after a gap is never reached.
    for (int i = 1;; ++i) {
        // A key holds at most 511 characters; one more shows a longer one.
        char buffer[513] = {0};
        // On entry the buffer size; after the read, the string's length.
        unsigned int capacity = sizeof buffer;
        if (engine->getLuaVariable("ssi>s#", "ConfigTable", "EnablePixelPickMatchKey", i, buffer, &capacity)) break;
        if (capacity == 0) break;
        // Skipping with continue keeps the later keys: a 600-character key at index 2 is logged,
        // and index 3 is still read.
        if (capacity > 511) {
            CCLog(kLogError, "config: ConfigTable.EnablePixelPickMatchKey[%d] is longer than 511 characters; ignored",
                  i);
            continue;
        }
        director->AddEnablePixelPickMatchKey(std::string(buffer, capacity));
    }

    DispatchLoadinConfig();

    // The defaults are step multiplier 200, step size 200, frame time 5000 and collect time 30;
    // the two times are passed on as floats.
    int stepmul = 200, stepdata = 200;
    unsigned int frameTime = 5000, collectTime = 30;
    engine->getLuaVariable("sss>i", "ConfigTable", "ScriptModule", "gc_stepmul", &stepmul);
    engine->getLuaVariable("sss>i", "ConfigTable", "ScriptModule", "gc_stepdata", &stepdata);
    engine->getLuaVariable("sss>I", "ConfigTable", "ScriptModule", "gc_frame_time", &frameTime);
    engine->getLuaVariable("sss>I", "ConfigTable", "ScriptModule", "gc_collect_time", &collectTime);
    engine->SetGcStepmul(stepmul);
    engine->SetGcStepData(stepdata);
    engine->SetGcFrameTime(static_cast<float>(frameTime));
    engine->SetCollectTime(static_cast<float>(collectTime));

    // Applied only when the csprite manager already exists.
    if (CCResCspriteManager* csprites = CCResCspriteManager::existingManager())
        csprites->SetDelayMem(static_cast<uint32_t>(CCDeviceConfig::sharedDeviceConfig()->GetResUpdateMem()));
}

void AppDelegate::DispatchLoadinConfig() {
    if (Exited("DispatchLoadinConfig")) return;
    CCLuaEngine* engine = Engine();
    engine->LoadConfigFile();
    CCLoadingManager* loading = CCLoadingManager::sharedLoadingManager();
    loading->SetConfigCGI(CCLuaConfig::Instance().getPlatConfigUrl());
    // The work mode is sqlite unless "luapath" was given on the command line;
    // ConfigTable.ResourceModule.work_mode equal to 3 then forces develop mode.
    loading->SetWorkMode(GetLuaPath().empty() ? CCLoadingManager::kWorkModeSqlite : CCLoadingManager::kWorkModeDevelop);
    int workMode = 0;
    engine->getLuaVariable("sss>i", "ConfigTable", "ResourceModule", "work_mode", &workMode);
    if (workMode == 3) loading->SetWorkMode(CCLoadingManager::kWorkModeDevelop);
}

}  // namespace kite
