/*
 * Owns the login phase through one shared module that is built on first use. SetLoinLinstner takes
 * the completion listener and schedules update on the director's scheduler, GetLoginScene sends
 * the enter_login statistics request and picks one of three scenes, and update steps that scene
 * each frame. A finished login, whether from the automatic re-login, the test hook or a scene's
 * own call, goes through LoginFinsh. It adds the keys the scripts read, publishes them as the
 * global LoginHelp and the Common cookies, then tells and frees the listener. Scheduling retains
 * the scheduler until Unschedule, which runs on finishing, on Free and in the destructor.
 */
#include "Classes/CCLoginMudule.h"

#include "Classes/CCBackgroupLoginScene.h"
#include "Classes/CCDefaultLoginScene.h"
#include "Classes/CCLoginScene.h"
#include "Classes/CCLuaConfig.h"
#include "extensions/network/HttpClient.h"
#include "extensions/network/HttpRequest.h"
#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/resource/CCResService.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/lua_helper/CCookieManager.h"

namespace kite {

namespace {

// Holds the reference from new; Free clears it before autoreleasing, so IsActive turns false at
// once.
CCLoginMudule* g_shareLoginModule = nullptr;
std::function<void(const std::string&)> g_trace;
// Read on every update; nothing here clears it, so while armed each new module with a listener
// also finishes on its first update.
bool g_finishOnUpdate = false;

void Trace(const std::string& line) {
    if (g_trace) g_trace(line);
}

// The flag value the scripts test for: a one-byte string of code 1.
const std::string kFlagOn(1, '\x01');

// LoginHelp = { key = value, ... }, built through the C API so that a value
// holding quotes, backslashes or line breaks arrives byte for byte and can
// never run as code.
void SetLoginHelp(const LoginData& data) {
    // With no engine or no state the global keeps its old value, and LoginFinsh still goes on to
    // the cookies.
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    lua_State* L = engine ? engine->getLuaState() : nullptr;
    if (!L) {
        CCLog(kLogError, "CCLoginMudule: no Lua state; LoginHelp not set");
        return;
    }
    lua_newtable(L);
    for (const auto& entry : data) {
        // Length-based pushes keep any embedded zero bytes; lua_rawset pops key and value, leaving
        // the table on top for lua_setglobal.
        lua_pushlstring(L, entry.first.data(), entry.first.size());
        lua_pushlstring(L, entry.second.data(), entry.second.size());
        lua_rawset(L, -3);
    }
    lua_setglobal(L, "LoginHelp");
}

// operator[] inserts an empty value for a missing key, so reading a key also adds it to the data,
// and LoginHelp then carries it.
std::string Value(LoginData& data, const char* key) { return data[key]; }

}  // namespace

void CCLoginMudule::SetTraceForTest(std::function<void(const std::string&)> trace) { g_trace = std::move(trace); }

void CCLoginMudule::SetFinishOnUpdateForTest(bool armed) { g_finishOnUpdate = armed; }

CCLoginMudule* CCLoginMudule::sharedCCLoginMudule() {
    if (!g_shareLoginModule) g_shareLoginModule = new CCLoginMudule();
    return g_shareLoginModule;
}

bool CCLoginMudule::IsActive() { return g_shareLoginModule != nullptr; }

// The global is cleared first, so a sharedCCLoginMudule call from here on builds a fresh module
// while the old one waits for the autorelease pool.
void CCLoginMudule::Free() {
    if (!g_shareLoginModule) return;
    Trace("CCLoginMudule::Free");
    CCLoginMudule* module = g_shareLoginModule;
    g_shareLoginModule = nullptr;
    // A module let go (a reconnection dropping its login) steps no more.
    module->Unschedule();
    // Autoreleased rather than released, since the listener that calls this runs inside the
    // module's own update or LoginFinsh, which hold a retain.
    module->autorelease();
}

CCLoginMudule::CCLoginMudule() {
    m_plat_login_mode = CCLuaConfig::Instance().getPlatLoginMode();
    // Reads MobileTable.login_mode; either mode equal to 1 later selects the background scene.
    CCLuaEngine::defaultEngine()->getLuaVariable("ss>i", "MobileTable", "login_mode", &m_server_login_mode);
}

CCLoginMudule::~CCLoginMudule() {
    // Removes this object as a scheduler target before it goes, and drops the scheduler retain.
    Unschedule();
    if (m_listener) {
        ILoginListner* listener = m_listener;
        // Cleared before Free, so anything reached from the listener's Free sees no listener left.
        m_listener = nullptr;
        listener->Free();
    }
    if (m_scene) m_scene->release();
    // The resource HTTP thread is stopped only when the loading manager reports loading finished.
    if (CCLoadingManager::sharedLoadingManager()->IsLoadingFinish()) {
        ResService::sharedResService()->StopHttpThread();
        CCLog(kLogInfo, "CCLoginMudule StopHttpThread ");
    }
}

void CCLoginMudule::SetLoinLinstner(ILoginListner* listener, bool autoRelogin, bool reconnecting) {
    Trace(std::string("CCLoginMudule::SetLoinLinstner ") + (autoRelogin ? "1 " : "0 ") + (reconnecting ? "1" : "0"));
    // Passing the same listener again keeps it; a different one frees the old one first.
    if (m_listener && m_listener != listener) m_listener->Free();
    m_listener = listener;
    m_auto_relogin = autoRelogin;
    m_reconnecting = reconnecting;
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    // Only a new scheduler reschedules, so repeated calls on one director keep a single update
    // registration.
    if (m_scheduler != scheduler) {
        Unschedule();
        // Priority 0, not paused: update runs every frame.
        scheduler->scheduleUpdateForTarget(this, 0, false);
        scheduler->retain();
        m_scheduler = scheduler;
    }
}

void CCLoginMudule::Unschedule() {
    if (!m_scheduler) return;
    static_cast<CCScheduler*>(m_scheduler)->unscheduleAllForTarget(this);
    m_scheduler->release();
    m_scheduler = nullptr;
}

CCCLoginSceneBase* CCLoginMudule::GetLoginScene() {
    // Later calls return the cached scene and send no second statistics request.
    if (m_scene) return m_scene;
    CCParticleDataManager* particles = CCParticleDataManager::SharedParticleDataMgr();
    particles->SetTextureRootPath("assets\\media\\effect\\texture");
    particles->SetMeshRootPath("assets\\media\\effect\\mesh");
    particles->SetScriptRootPath("assets\\media\\effect\\script");

    const CCLuaConfig& config = CCLuaConfig::Instance();
    extension::CCHttpRequest* request = new extension::CCHttpRequest();
    request->setUrl(config.getPlatDeviceStaticUrl().c_str());
    request->setRequestType(extension::CCHttpRequest::kHttpGet);
    request->setRequestData("ditch_name", config.getPlatDitchName().c_str());
    request->setRequestData("client_uid", CCDevice::getMacAddress());
    request->setRequestData("client_type", CCDevice::getDeviceModel());
    request->setRequestData("ac", "enter_login");
    extension::CCHttpClient::getInstance()->send(request);
    request->release();

    // Auto re-login wins over both modes; otherwise mode 1 on either side picks the background
    // scene, e.g. plat mode 0 with server mode 1 gives kBackgroupScene.
    if (m_auto_relogin) {
        m_scene_kind = kAutoLoginScene;
        // new already gives the reference the module keeps; the other branches retain what
        // create() returns, so the destructor's single release fits each case.
        m_scene = new CCCLoginSceneBase();
    } else if (m_plat_login_mode == 1 || m_server_login_mode == 1) {
        m_scene_kind = kBackgroupScene;
        m_scene = CCBackgroupLoginScene::create();
        m_scene->retain();
    } else {
        m_scene_kind = kDefaultScene;
        m_scene = CCDefaultLoginScene::create();
        m_scene->retain();
    }
    CCLog(kLogInfo, "CCLoginMudule: login scene %s",
          m_scene_kind == kAutoLoginScene ? "auto" : m_scene_kind == kBackgroupScene ? "background" : "default");
    return m_scene;
}

void CCLoginMudule::update(float) {
    // Kept alive through the step: finishing the login frees the module.
    retain();
    if (m_scene) m_scene->Update();
    // The test hook comes first and finishes even a scene that has not reported done; with no
    // scene it finishes with empty data.
    if (g_finishOnUpdate && m_listener) {
        LoginData data = m_scene ? m_scene->GetAutoLoginInfo() : LoginData();
        LoginFinsh(data);
    } else if (m_auto_relogin && m_scene && m_scene->IsAutionFinsh()) {
        LoginData data = m_scene->GetAutoLoginInfo();
        LoginFinsh(data);
    } else {
        // Reached every other frame; its guards make it act at most once per module.
        PressLoginForRobot();
    }
    release();
}

void CCLoginMudule::PressLoginForRobot() {
    // Acts only once, only with an account and a listener, and only on the default scene, which
    // the cast below relies on.
    if (m_robot_pressed || m_account.empty() || !m_listener || m_scene_kind != kDefaultScene) return;
    m_robot_pressed = true;
    CCLog(kLogInfo, "CCLoginMudule: logging in as %s", m_account.c_str());
    static_cast<CCDefaultLoginScene*>(m_scene)->LoginAs(m_account);
}

void CCLoginMudule::LoginFinsh(LoginData& data) {
    // If the reply had no plat_user_name, both input_name and plat_user_name end up as empty
    // strings.
    data["input_name"] = Value(data, "plat_user_name");
    // Flags are added only when on; an absent key means off.
    if (m_reconnecting) data["connected_platfrom_sus"] = kFlagOn;
    if (!m_account.empty()) data["ignore_select_server"] = kFlagOn;
    SetLoginHelp(data);

    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    const std::string account = Value(data, "plat_user_name");
    const std::string ticket = Value(data, "ticket");
    const std::string time = Value(data, "time");
    // Stored under Cookies.Common.login_data.value, after which WriteAllCookie writes the cookies
    // out.
    engine->setLuaVariable("sssss>s", "Cookies", "Common", "login_data", "value", "last_account", account.c_str());
    engine->setLuaVariable("sssss>s", "Cookies", "Common", "login_data", "value", "last_ticket", ticket.c_str());
    engine->setLuaVariable("sssss>s", "Cookies", "Common", "login_data", "value", "last_time", time.c_str());
    CCookieManager::sharedCookieManager()->WriteAllCookie(nullptr);

    // Kept alive through the listener, which frees the module.
    retain();
    // Taking the listener out first means a second LoginFinsh notifies no one, though LoginHelp
    // and the cookies are rewritten.
    if (ILoginListner* listener = m_listener) {
        m_listener = nullptr;
        Trace("CCLoginMudule::LoginFinish");
        listener->LoginFinish();
        listener->Free();
    }
    // Stops further updates and clears auto re-login, so a later frame cannot finish again.
    Unschedule();
    m_auto_relogin = false;
    release();
}

}  // namespace kite
