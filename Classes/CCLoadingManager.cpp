// The update flow (see the header for the stages).
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unistd.h>

#include "Classes/AppDelegate.h"
#include "Classes/CCLoginMudule.h"
#include "Classes/CCLuaConfig.h"
#include "Classes/ConfigurationReply.h"
#include "Classes/ConfigText.h"
#include "Classes/PlatFormAdapter.h"
#include "Classes/json/libjson.h"
#include "enginesrc/common/syspath.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/common/DataDeflate.h"
#include "kite/common/DataFileHeader.h"
#include "kite/common/DataFileKeys.h"
#include "kite/common/OrvikXFile.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/pathtool.h"
#include "kite/resource/remoteversionreader.h"
#include "kite/stat/PerformanceModule.h"
#include "kite/support/StrUtil.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/lua_helper/PackageAnalyser.h"

namespace kite {

namespace {

// Texts of the server's configuration reply are held to this many bytes
// (with the terminator); a longer one is refused rather than cut.
constexpr size_t kTextLimit = 512;
// These are the service's retry counts: 3 for the server requests (configuration, version list,
// difference name and list) and 6 for pack lists and file downloads.
constexpr ResHttpRetryType kCgiRetry = 3;
constexpr ResHttpRetryType kFileRetry = 6;
// Pack lists are requested at this fixed priority, while file downloads use their order masked to
// 16 bits.
constexpr uint16_t kPackListPriority = 65500;
// The difference list's tag ("AATV" in file order).
constexpr int32_t kDiffListFourcc = 0x56544141;
// zlib cannot inflate beyond about 1032:1, so a larger plain size is a lie.
constexpr uint64_t kMaxInflateRatio = 1032;
// The downloads' stall shows on the screen after this share of the stall
// limit (10 s of 60 s), well before the exchange gives up.
constexpr uint32_t kStallNoticeShare = 6;
// This entry of the version pack is the one that VersionCheck queries and DownloadStep updates.
const char* const kVersionPackPath = "version/remote/version.wvf";
// This entry's version in min_demo.wvf and in demo.wvf is compared. The same name with "_tips"
// appended gives the threshold for the update reminder.
const char* const kMonitorEntry = "/bin/ios.monitor";

// Red marks failures and the stall notice; green marks the enter-game tips.
const ccColor3B kRed = {200, 0, 0};
const ccColor3B kGreen = {92, 229, 58};

// Script packages are read whole at every start, and one whose scripts do
// not all unseal fails the first require of them: such a package must not
// become current, or no later start would ask for it again.
bool CheckDownload(const char* path, const unsigned char* data, size_t length, std::string* why) {
    const std::string name = path ? path : "";
    const std::string folder = "/scriptspak/", suffix = ".pak";
    if (name.compare(0, folder.size(), folder) != 0 || name.size() < suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return true;
    return PackageAnalyser::CheckPackage(data, length, why);
}

// Test hook: when it is set, every traced line reaches it prefixed with "CCLoadingManager::".
std::function<void(const std::string&)> s_trace;
void Trace(const std::string& line) {
    if (s_trace) s_trace("CCLoadingManager::" + line);
}

// SetNextResultForTest arms this until DisarmForTest. update puts s_shortResult back to true after
// each use, so a failure is reported once per arming call.
bool s_shortArmed = false;
bool s_shortResult = true;

void Mark(const char* text) { PerformanceModule::sharePerformance()->ProccessMemMark(text); }

lua_State* LuaState() {
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    return engine ? engine->getLuaState() : nullptr;
}

// Pushes the value at the path of global table keys; nil when any step is
// missing or not a table.
void PushPath(lua_State* L, std::initializer_list<const char*> path) {
    bool first = true;
    for (const char* key : path) {
        if (first) {
            lua_getglobal(L, key);
            first = false;
            continue;
        }
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_getfield(L, -1, key);
        lua_remove(L, -2);
    }
}

// A text at the path: "" when missing; "" with a log line when it does not
// fit the 512-byte buffer it is read into.
std::string LuaText(std::initializer_list<const char*> path) {
    lua_State* L = LuaState();
    if (!L) return std::string();
    PushPath(L, path);
    std::string out;
    // Numbers are accepted too; lua_tolstring turns them into text. Any other type gives "". With
    // kTextLimit at 512, the longest text taken is 511 bytes.
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        if (length >= kTextLimit) {
            CCLog(kLogError, "CCLoadingManager: text %s of %zu bytes refused (limit %zu)", *(path.end() - 1),
                  length, kTextLimit - 1);
        } else {
            out.assign(bytes, length);
        }
    }
    // The single value PushPath left is popped, so the stack is balanced again.
    lua_pop(L, 1);
    return out;
}

// An integer at the path; `fallback` when missing.
int LuaInt(std::initializer_list<const char*> path, int fallback) {
    lua_State* L = LuaState();
    if (!L) return fallback;
    PushPath(L, path);
    int out = fallback;
    // Only a real number is taken; a numeric string still yields the fallback.
    if (lua_type(L, -1) == LUA_TNUMBER) out = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return out;
}

// Test seam of the interrupted-run tests: the process ends at once at the
// named point when KITE_TEST_ABORT_AT names it.
void AbortPoint(const char* point) {
    const char* wanted = getenv("KITE_TEST_ABORT_AT");
    if (wanted && strcmp(wanted, point) == 0) {
        CCLog(kLogInfo, "CCLoadingManager: abort at %s", point);
        // _exit skips destructors and atexit handlers, so the process ends with status 86 as
        // abruptly as a crash.
        _exit(86);
    }
}

// Refuses rather than truncates: the text must be shorter than the capacity so its terminator
// fits. With capacity 256, for example, at most 255 characters are copied.
bool CopyBounded(char* dst, size_t capacity, const std::string& text) {
    if (text.size() >= capacity) return false;
    std::memcpy(dst, text.c_str(), text.size() + 1);
    return true;
}

// A resource path from the difference list: a name inside the game's roots.
bool SafeResourceName(const std::string& name) {
    // For example, "/res/ui/a.png" passes, while "res/a.png" (no leading slash), "/res/../x" (a
    // ".." part) and "/res\\a" (a backslash) are refused.
    if (name.empty() || name.size() > 255 || name[0] != '/') return false;
    if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    // Because the loop runs while start <= size, the empty part after a trailing slash is checked
    // as well. Only a part that is exactly ".." is refused, so "..a" passes.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

// The listeners of the flow's requests: they carry the run that sent them,
// so a completion of an earlier run is dropped, and delete themselves in
// Free.
class FlowListener : public IResourceLoadListner {
public:
    // The run number is taken when the request is made. Stop advances it, which makes every
    // request still out belong to an ended run.
    explicit FlowListener(CCLoadingManager* manager) : m_run(manager->GetRunNumber()), m_manager(manager) {}
    void ParserResource(ResLoadInfo&) override {}
    void OperationCompleted(uint64_t handle, ResLoadInfo& info) override {
        // A completion is also dropped once loading has finished, so a late answer cannot reopen a
        // stage after LoadingFinsh.
        if (m_manager->GetRunNumber() != m_run || m_manager->IsLoadingFinish()) {
            CCLog(kLogInfo, "CCLoadingManager: completion of an earlier run dropped [%s] result[%d]",
                  info.path_info.path, info.load_result);
            return;
        }
        Forward(handle, info);
    }
    // The destructor is protected, so the service's call to Free is the only way a listener is
    // deleted.
    void Free() override { delete this; }

protected:
    virtual ~FlowListener() = default;
    virtual void Forward(uint64_t handle, ResLoadInfo& info) = 0;
    uint32_t m_run;
    CCLoadingManager* m_manager;
};

class GetConfigHttpListner : public FlowListener {
public:
    using FlowListener::FlowListener;
    void Forward(uint64_t handle, ResLoadInfo& info) override { m_manager->OnConfigFinish(handle, info); }
};

class VersionFileListner : public FlowListener {
public:
    using FlowListener::FlowListener;
    void Forward(uint64_t handle, ResLoadInfo& info) override { m_manager->OnAsyncLoadVersionFinsh(handle, info); }
};

class LoadWFRListner : public FlowListener {
public:
    LoadWFRListner(int index, CCLoadingManager* manager) : FlowListener(manager), m_index(index) {}
    void Forward(uint64_t, ResLoadInfo& info) override { m_manager->onResWVFLoadFinish(m_index, info); }

private:
    int m_index;
};

class GetFileNameHttpListner : public FlowListener {
public:
    using FlowListener::FlowListener;
    void Forward(uint64_t handle, ResLoadInfo& info) override { m_manager->OnDiffNameFinish(handle, info); }
};

class DifferenceFileListner : public FlowListener {
public:
    using FlowListener::FlowListener;
    void Forward(uint64_t handle, ResLoadInfo& info) override { m_manager->OnDiffFinish(handle, info); }
};

class LoaderResListner : public FlowListener {
public:
    // The order is passed on so OnDiffFileFinish can count required files (order 0) apart from
    // optional ones.
    LoaderResListner(int order, CCLoadingManager* manager) : FlowListener(manager), m_order(order) {}
    void Forward(uint64_t, ResLoadInfo& info) override { m_manager->OnDiffFileFinish(m_order, info); }

private:
    int m_order;
};

std::string ResourceRoot() {
    CCApplication* app = CCApplication::sharedApplication();
    return app ? app->getResourceRootPath() : std::string();
}

// Each export reports to NoteExport whether it held, and the "release" abort point follows every
// export, whether it worked or not.
void Export(CCLoadingManager* manager, const char* folder) {
    CCApplication* app = CCApplication::sharedApplication();
    const bool ok = app && app->exportResourceDirectory(folder, false);
    if (!ok) CCLog(kLogError, "CCLoadingManager: export of %s failed", folder);
    manager->NoteExport(ok);
    AbortPoint("release");
}

// This first of the five release steps does nothing, so the first release frame only shows
// progress.
void _nullOperate(CCLoadingManager*) {}
void _exportVersion(CCLoadingManager* m) { Export(m, "version/"); }
void _exportScript(CCLoadingManager* m) { Export(m, "scriptspak/"); }
void _exportRes(CCLoadingManager* m) { Export(m, "res/audio/"); }
void _exportPack(CCLoadingManager* m) { Export(m, "pack/"); }

// The marker is a directory named after gRevision under <root>/version/; revision 1234, for
// example, gives <root>/version/1234. Its presence makes BeginWithFileRelease skip the exports.
std::string MarkerPath() {
    return PathTool::CombinePath(ResourceRoot(), PathTool::CombinePath("/version/", std::to_string(gRevision)));
}

// The manager's own writes go to the screen where it is shown: made when
// there is none, but never taken out of its scene (GetLoadingLayer does
// that, for a caller about to place it anew).
CCLoadingLayer* Screen(CCLoadingManager* manager) {
    CCLoadingLayer* layer = manager->PeekLoadingLayer();
    return layer ? layer : manager->GetLoadingLayer();
}

// Each exchange of the flow's server requests waits this long for its
// answer; with the service's retries a stalled server ends the stage within
// about four minutes instead of hours.
constexpr int32_t kRequestTimeoutMillis = 30000;
// SetRequestTimeoutForTest changes this value, and zero or a negative value restores the default.
int32_t s_requestTimeout = kRequestTimeoutMillis;

// A zero-filled request record with the flow's time-out.
HttpRequestInfo NewRecord() {
    HttpRequestInfo record;
    record.reserved_setting = s_requestTimeout;
    return record;
}

}  // namespace

// The question asked before downloading off Wi-Fi: a window-sized control
// holding a frame with the message and the confirm and cancel buttons, whose
// handlers are the manager's. Autoreleased; the caller adds it.
CCNode* CCLoadingManager::_createWifiAlertWindow(CCLoadingManager* manager, float megabytes) {
    using namespace extension;
    const char* const pieces = "/res/loading/engine_loading.csprite";
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    CCControl* window = CCControl::create();
    window->setAnchorPoint(CCPoint(0.5f, 0.5f));
    window->setContentSize(win);
    window->ignoreAnchorPointForPosition(false);
    window->setPosition(CCPoint(0, 0));
    window->setEventClipping(false);
    window->setSwallowTouchEvents(false);

    CCNode* frame = CCScale9SpriteUI::createWithResCSpriteLoader(pieces, "alert_bg");
    if (frame) {
        frame->setContentSize(CCSize(505, 273));
        frame->ignoreAnchorPointForPosition(false);
        frame->setAnchorPoint(CCPoint(0.5f, 0.5f));
        frame->setPosition(CCPoint(win.width / 2, win.height / 2));
        window->addChild(frame);
    } else {
        frame = window;
    }
    struct Row {
        float x;
        const char* piece;
        SEL_CCControlHandler action;
        const char* title;
    };
    const Row rows[] = {
        {144, "main_frame_btn_normal", static_cast<SEL_CCControlHandler>(&CCLoadingManager::confirmDownload),
         "confirm"},
        {358, "main_frame_btn_blue", static_cast<SEL_CCControlHandler>(&CCLoadingManager::cancelDownload),
         "cancel"},
    };
    for (const Row& row : rows) {
        CCControlButton* button = CCControlButton::create();
        button->setContentSize(CCSize(169, 75));
        button->setPosition(CCPoint(row.x, 80));
        button->setBackgroundSpriteForState(CCScale9SpriteUI::createWithResCSpriteLoader(pieces, row.piece),
                                            CCControlStateNormal);
        button->setBackgroundSpriteForState(CCScale9SpriteUI::createWithResCSpriteLoader(pieces, row.piece),
                                            CCControlStateHighlighted);
        button->addTargetWithActionForControlEvents(manager, row.action, CCControlEventTouchUpInside);
        const std::string title = ReadConfigText("AlertCnLanguage", row.title, kTextLimit);
        button->setTitleForState(CCString::create(title), CCControlStateNormal, true);
        button->setTitleTTFSizeForState(30, CCControlStateNormal, true);
        button->setTitleFontWeightForState(700, CCControlStateNormal, true);
        frame->addChild(button);
    }
    if (CCControlRichLabel* message = CCControlRichLabel::create(CCSize(470, 71), "")) {
        message->ignoreAnchorPointForPosition(true);
        message->setPosition(CCPoint(20, 156));
        message->setDefaultFontName(ReadConfigText("AlertCnLanguage", "heiti", kTextLimit).c_str());
        message->setDefaultFontSize(24);
        // The message holds 255 bytes: a long text loses its end at a
        // character boundary.
        char size[64];
        // The size is printed with one decimal after the configured message. For example, 12.34
        // gives "12.3MB)".
        std::snprintf(size, sizeof size, "%.1fMB)", megabytes);
        std::string text = ReadConfigText("AlertCnLanguage", "no_wifi_message", kTextLimit) + size;
        // Utf8Cut returns a length of at most 255 that ends on a character boundary, and the text
        // is shortened to that length.
        text.resize(Utf8Cut(text.c_str(), text.size(), 255));
        message->setString(text.c_str());
        frame->addChild(message);
    }
    return window;
}

// ---------------------------------------------------------------------------
// Life and frames.

CCLoadingManager* CCLoadingManager::sharedLoadingManager() {
    // Created on first use and never deleted, so it lives until the process ends.
    static CCLoadingManager* manager = new CCLoadingManager();
    return manager;
}

void CCLoadingManager::SetNextResultForTest(bool success) {
    s_shortArmed = true;
    s_shortResult = success;
}

void CCLoadingManager::DisarmForTest() { s_shortArmed = false; }

void CCLoadingManager::SetRequestTimeoutForTest(int32_t millis) {
    s_requestTimeout = millis > 0 ? millis : kRequestTimeoutMillis;
}

void CCLoadingManager::SetTraceForTest(std::function<void(const std::string&)> trace) { s_trace = std::move(trace); }

void CCLoadingManager::SetConfigCGI(const std::string& url) {
    Trace("SetConfigCGI " + url);
    m_config_cgi = url;
}

// The settings are read once, from Lua globals, when the manager is built.
CCLoadingManager::CCLoadingManager() { ReadSettings(); }

CCLoadingManager::~CCLoadingManager() { Stop(); }

void CCLoadingManager::ReadSettings() {
    static const char* const kRows[][2] = {
        {"tips_defalut", "loading_tips_defalut"}, {"file_releasing", "loading_tips_1"},
        {"deleay_enter", "loading_tips_2"},       {"get_verson", "loading_tips_3"},
        {"file_uptateding", "loading_tips_4"},    {"update_to_latest", "loading_tips_5"},
        {"check_wifi", "loading_tips_6"},         {"tips_checking_diff", "loading_tips_checking_diff"},
        {"file_release", "file_release"},         {"checking_diff", "checking_diff"},
        {"get_config", "get_config"},             {"get_version", "get_version"},
        {"get_version_diff", "get_version_diff"}, {"file_full", "file_full"},
        {"down_fies", "down_fies"},               {"enter_game", "enter_game"},
        {"remind_update", "remind_update"},       {"force_update", "force_update"},
        {"confirm", "confirm"},                   {"cancel", "cancel"},
    };
    // The left key is what GetText looks up. For example, GetText("check_wifi") returns
    // ConfigTable.LoadingModule.loading_tips_6.
    for (const auto& row : kRows) m_texts[row[0]] = LuaText({"ConfigTable", "LoadingModule", row[1]});
    m_texts["update_choose_recource"] = LuaText({"AlertCnLanguage", "update_choose_recource"});
    // Each LuaInt falls back to the member's current value, so an absent setting leaves its
    // default untouched.
    m_loading_mode = LuaInt({"PlatformTable", "common", "loading_mode"}, m_loading_mode);
    m_wifi_tips_open = LuaInt({"PlatformTable", "common", "wifi_tips_open"}, m_wifi_tips_open);
    m_close_vesion_force_mode =
        LuaInt({"PlatformTable", "common", "close_vesion_force_mode"}, m_close_vesion_force_mode);
    m_diff_list_version = LuaInt({"PlatformTable", "common", "diff_list_version"}, m_diff_list_version);
}

const std::string& CCLoadingManager::GetText(const std::string& key) const {
    static const std::string empty;
    auto it = m_texts.find(key);
    return it == m_texts.end() ? empty : it->second;
}

// The screen is created once and then kept. Removing it without cleanup keeps its scheduled
// actions and callbacks for the next scene.
CCLoadingLayer* CCLoadingManager::GetLoadingLayer() {
    if (!m_loading_layer) m_loading_layer = new CCLoadingLayer();
    // A screen still shown in an older scene is taken out of it, so the
    // caller can place it anew.
    if (m_loading_layer->getParent()) m_loading_layer->removeFromParentAndCleanup(false);
    return m_loading_layer;
}

const uint32_t CCLoadingManager::kMaxDiffListPlainSize = PackageAnalyser::kMaxPlainSize;

// The scheduler comes first so update starts running. Clearing m_loading_finish lets FlowListener
// accept completions again. Five HTTP workers are started, and up to five files may download at
// once.
void CCLoadingManager::Start() {
    Trace("Start");
    setScheduler(CCDirector::sharedDirector()->getScheduler());
    m_loading_finish = false;
    ResService::sharedResService()->SetDownloadCheck(&CheckDownload);
    ResService::sharedResService()->StartHttpThread(5);
    m_max_loading_count = 5;
}

// Ends the run without telling the listener, which is freed, not called. Every field returns to
// its initial value, the scheduler is unscheduled and released, and m_run is advanced.
void CCLoadingManager::Stop() {
    Trace("Stop");
    if (m_load_finish_listner) {
        ILoadFinishListner* listener = m_load_finish_listner;
        m_load_finish_listner = nullptr;
        listener->Free();
    }
    m_version_list_path.clear();
    m_loading_count = 0;
    m_totoal_size = 0;
    m_must_total = m_must_success = m_must_finish = 0;
    m_choose_total = m_choose_success = m_choose_finish = 0;
    m_wifi_confirmed = false;
    m_wifi_alert_shown = false;
    m_loading_files.clear();
    m_next_file = 0;
    // Selectors are unscheduled while the scheduler is still known; after the release below it is
    // forgotten.
    unscheduleAllSelectors();
    if (m_scheduler) m_scheduler->release();
    m_scheduler = nullptr;
    m_wvf_files.clear();
    m_version_list.reset();
    m_stall_shown = false;
    m_wvf_finish = m_wvf_success = 0;
    m_remote_version = m_loacal_version = 0;
    m_mini_version = m_local_exe_version = m_tips_exe_verion = 0;
    // The manager holds the reference that new gave in GetLoadingLayer, and it is released here.
    if (m_loading_layer) {
        CCLoadingLayer* layer = m_loading_layer;
        m_loading_layer = nullptr;
        layer->release();
    }
    m_work_mode = WM_SQLITE;
    m_diff_cgi.clear();
    m_config_cgi.clear();
    m_diff_zip_route.clear();
    m_update_url.clear();
    m_delay_frames = 0;
    m_deleay_finsh_flag = false;
    m_loading_state = 0;
    m_disk_full = false;
    m_release_steps.clear();
    m_release_total = 0;
    m_short_pending = false;
    // The global is read instead of calling sharedResService, and nothing is stopped when it is
    // null.
    if (ResService* service = g_sharedResService) {
        service->StopResourceLoad();
        // A login entered early (the start button, while optional files were
        // still coming) may have its token request queued or out on these
        // workers: stopped now, it would wait for a worker that never comes.
        // The login module stops them when it ends.
        if (CCLoginMudule::IsActive())
            CCLog(kLogInfo, "CCLoadingManager: the HTTP workers run on for the login under way");
        else
            service->StopHttpThread();
    }
    // DownloadStep retained the alert when it made it; this is the matching release.
    if (m_wifi_alert) {
        CCNode* alert = m_wifi_alert;
        m_wifi_alert = nullptr;
        alert->removeFromParent();
        alert->release();
    }
    m_loading_finish = true;
    // Completions still queued belong to the run that ends here.
    ++m_run;
    // Template systems are destroyed only when a particle data manager already exists.
    if (CCParticleDataManager* particles = CCParticleDataManager::Existing()) particles->DestoryAllTemplateSystem();
}

// The new scheduler is retained before the old one is released, and the old one's selectors are
// removed first. update is rescheduled even when the scheduler is unchanged.
void CCLoadingManager::setScheduler(CCScheduler* scheduler) {
    if (scheduler != m_scheduler) {
        unscheduleAllSelectors();
        if (scheduler) scheduler->retain();
        if (m_scheduler) m_scheduler->release();
        m_scheduler = scheduler;
    }
    StartScheduler();
}

void CCLoadingManager::StartScheduler() {
    CCLog(kLogInfo, "CCLoadingManager::StartScheduler");
    if (m_scheduler) m_scheduler->scheduleUpdateForTarget(this, 0, false);
}

void CCLoadingManager::unscheduleAllSelectors() {
    CCLog(kLogInfo, "CCLoadingManager::unscheduleAllSelectors");
    if (m_scheduler) m_scheduler->unscheduleAllForTarget(this);
}

// When armed, this only marks the result as pending. The caller skips its real work, and the next
// update finishes with the armed result.
bool CCLoadingManager::ShortCircuit() {
    if (!s_shortArmed) return false;
    m_short_pending = true;
    return true;
}

// update checks, in order: a pending armed result, one release step, fake progress for the request
// stages, the delay countdown, and the download stage.
void CCLoadingManager::update(float) {
    if (m_short_pending) {
        m_short_pending = false;
        // For example, after SetNextResultForTest(false) this run ends as a configuration failure,
        // and the next armed run succeeds unless the test sets a result again.
        m_loading_state = s_shortResult ? LS_LOADING_SUCCESS : LS_GET_CONFIG_FAIL;
        s_shortResult = true;
        LoadingFinsh();
        return;
    }
    if (m_loading_state == LS_FILE_RELEASE) {
        // One release step runs per frame. With five steps the bar shows 1/5 through 5/5, and the
        // frame that runs the last step also sends the configuration request. With no steps, the
        // first frame goes straight to that request.
        if (m_release_steps.empty()) {
            CCLog(kLogInfo, "Key-Path File release success");
            m_loading_state = LS_FILE_RELEASE_SUCCESS;
        } else {
            ReleaseStep step = m_release_steps.front();
            m_release_steps.pop_front();
            step(this);
            // Checking m_release_total > 0 keeps a run that had nothing to export from making the
            // marker again.
            if (m_release_steps.empty() && m_release_total > 0) {
                // Only a release whose every export held marks the build as
                // released; otherwise the next start exports again.
                if (m_release_ok) {
                    if (!SysPath::CreateDir(MarkerPath().c_str()))
                        CCLog(kLogError, "CCLoadingManager: revision marker %s not made", MarkerPath().c_str());
                } else {
                    CCLog(kLogError, "CCLoadingManager: release incomplete, it runs again at the next start");
                }
            }
        }
        GetLoadinReslutHelp(LS_FILE_RELEASE, m_release_total - static_cast<int32_t>(m_release_steps.size()),
                            m_release_total);
        // A copy is passed because the callee assigns m_version_list_path from its argument.
        // Passing the same listener also keeps the callee from freeing it.
        if (m_release_steps.empty()) SendGetConfigFileRequest(m_load_finish_listner, std::string(m_version_list_path));
        return;
    }
    // The request stages show fake progress, since passing 0 and 0 makes GetLoadinReslutHelp count
    // frames.
    if (m_loading_state >= LS_GET_CONFIG && m_loading_state <= LS_GET_VERSION_SUCCESS) {
        GetLoadinReslutHelp(static_cast<uint32_t>(m_loading_state), 0, 0);
        // The pack lists are downloads like any file.
        if (m_loading_state == LS_GET_VERSION_SUCCESS && !m_wvf_files.empty()) ShowStall("get_version");
        return;
    }
    if (m_loading_layer) m_loading_layer->Update();
    if (m_deleay_finsh_flag) {
        // Counting up to 120 inclusive gives 121 frames of delay progress; the next frame reports
        // success.
        if (m_delay_frames <= 120) {
            GetLoadinReslutHelp(LS_DELAY_FINISH, 0, 0);
            ++m_delay_frames;
        } else {
            CCLog(kLogInfo, " CCLoadingManager::update delay_update success ");
            m_loading_state = LS_LOADING_SUCCESS;
            LoadingFinsh();
        }
        return;
    }
    // The download stage runs each frame while the state is 70 or above; Stop resets the state to
    // 0, which ends it.
    if (m_loading_state >= 70) DownloadStep();
}

// ---------------------------------------------------------------------------
// File release and work configuration.

void CCLoadingManager::BeginWithFileRelease(ILoadFinishListner* listener, const std::string& versionListPath) {
    CCLog(kLogInfo, "Key-Path  [BeginWithFileRelease]");
    Mark("Key-Path  [BeginWithFileRelease]");
    Trace("BeginWithFileRelease " + versionListPath);
    Screen(this);
    // A listener passed in again is kept; only a different earlier one is freed, and it is freed
    // without ever being called.
    if (m_load_finish_listner && m_load_finish_listner != listener) m_load_finish_listner->Free();
    m_load_finish_listner = listener;
    m_version_list_path = versionListPath;
    m_release_steps.clear();
    m_release_total = 0;
    m_release_ok = true;
    if (!PathTool::IsFileExsit(MarkerPath())) {
        m_release_steps = {_nullOperate, _exportVersion, _exportScript, _exportRes, _exportPack};
        m_release_total = 5;
    }
    m_loading_state = LS_FILE_RELEASE;
    ShortCircuit();
}

void CCLoadingManager::SetWorkMode(WorkMode mode) {
    CCLog(kLogInfo, "CCLoadingManager::SetWorkMode  %d", static_cast<int>(mode));
    Trace("SetWorkMode " + std::to_string(static_cast<int>(mode)));
    m_work_mode = mode;
    setLoadingWorkConfig();
}

void CCLoadingManager::setLoadingWorkConfig() {
    CCLog(kLogInfo, "Key-Path  [setLoadingWorkConfig]");
    Mark("Key-Path  [setLoadingWorkConfig]");
    ResService* service = ResService::sharedResService();
    // Only the loading screen's roots are registered here. Any other mode adds nothing.
    if (m_work_mode == WM_DEVELOP)
        service->AddDevelopFilePack("/platform|/res|/%tmp%", "raw_media");
    else if (m_work_mode == WM_RAW || m_work_mode == WM_SQLITE)
        service->AddRawFilePack("/platform|/res|/%tmp%", "raw_media");
}

// Registers three packs in the order media, default, bin. "bin" is always raw. The media kinds are
// raw in WM_RAW, sqlite in WM_SQLITE and develop in WM_DEVELOP. An unknown mode adds nothing, and
// every mode but develop then adds the loading roots again.
void CCLoadingManager::setWorkConfig() {
    CCLog(kLogInfo, "Key-Path  [setWorkConfig]");
    Mark("Key-Path  [setWorkConfig]");
    ResService* service = ResService::sharedResService();
    const bool sqlite = m_work_mode == WM_SQLITE;
    const bool known = m_work_mode == WM_DEVELOP || m_work_mode == WM_RAW || sqlite;
    auto add = [&](const char* roots, const char* name, bool mediaKind) {
        if (!known) return;
        if (!mediaKind || m_work_mode == WM_RAW)
            service->AddRawFilePack(roots, name);
        else if (sqlite)
            service->AddSqliteFilePack(roots, name);
        else
            service->AddDevelopFilePack(roots, name);
    };
    Mark("Key-Path  media_begin");
    add("/assets/media|/assets/mediaext|/map|", "media", true);
    Mark(sqlite ? "Key-Path media_end" : "Key-Path  media_end");
    Mark(sqlite ? "Key-Path default_begin" : "Key-Path  default_begin");
    add("/assets/default|/assets/uidata|/assets/ui|/extensions", "default", true);
    Mark(sqlite ? "Key-Path default_end" : "Key-Path  default_end");
    Mark(sqlite ? "Key-Path bin_begin" : "Key-Path  bin_begin");
    add("/scriptspak", "bin", false);
    Mark(sqlite ? "Key-Path bin_end" : "Key-Path  bin_end");
    if (m_work_mode != WM_DEVELOP) setLoadingWorkConfig();
}

// ---------------------------------------------------------------------------
// Configuration request.

void CCLoadingManager::SendGetConfigFileRequest(ILoadFinishListner* listener, const std::string& versionListPath) {
    // The trace is skipped when the call comes from the end of release, since BeginWithFileRelease
    // has already traced the run.
    if (m_loading_state != LS_FILE_RELEASE) Trace("SendGetConfigFileRequest " + versionListPath);
    if (m_load_finish_listner && m_load_finish_listner != listener) m_load_finish_listner->Free();
    m_load_finish_listner = listener;
    m_version_list_path = versionListPath;
    m_loading_state = LS_GET_CONFIG;
    m_loading_finish = false;
    if (ShortCircuit()) return;
    HttpRequestInfo info = NewRecord();
    const CCLuaConfig& config = CCLuaConfig::Instance();
    // The value at index i belongs to names[i]. client_type falls back to kTargetIphone when there
    // is no application.
    const std::string values[5] = {
        config.getPlatDitchName(), config.getPlatIosSdkVersion(),
        std::to_string(static_cast<int>(CCApplication::sharedApplication()
                                            ? CCApplication::sharedApplication()->getTargetPlatform()
                                            : kTargetIphone)),
        PlatFormAdapter::sharedInstance()->getChannelId(), PlatFormAdapter::sharedInstance()->getPlatformAppId()};
    const char* const names[5] = {"ditch_name", "sdk_version", "client_type", "channel_id", "platform_appid"};
    // An address too long for the record fails the stage at once, and nothing is sent.
    if (!CopyBounded(info.url, sizeof(info.url), m_config_cgi)) {
        CCLog(kLogError, "CCLoadingManager: configuration address of %zu characters refused", m_config_cgi.size());
        Fail(LS_GET_CONFIG_FAIL, "config address too long");
        return;
    }
    std::strcpy(info.cgi_name, "mobile_config.php");
    info.param_count = 5;
    for (int i = 0; i < 5; ++i) {
        std::snprintf(info.param_names[i], sizeof(info.param_names[i]), "%s", names[i]);
        // snprintf shortens a value that is too long to the record's field size.
        std::snprintf(info.param_values[i], sizeof(info.param_values[i]), "%s", values[i].c_str());
    }
    ResService* service = ResService::sharedResService();
    service->StartHttpThread(5);
    service->AsyncHttpRequest(info, new GetConfigHttpListner(this), false, nullptr, false, kCgiRetry, "");
}

void CCLoadingManager::OnConfigFinish(uint64_t, ResLoadInfo& info) {
    CCLog(kLogInfo, "Key-Path  [OnConfigFinish]");
    if (info.load_result != 0) {
        CCLog(kLogInfo, "OnConfigFinish error");
        m_loading_state = LS_GET_CONFIG_FAIL;
        LoadingFinsh();
        return;
    }
    lua_State* L = LuaState();
    bool ran = false;
    if (L) {
        std::string why;
        // A negative data_len is read as an empty reply.
        ran = RunConfigurationReply(L, info.data, static_cast<size_t>(info.data_len > 0 ? info.data_len : 0), &why);
        if (!ran) CCLog(kLogError, "CCLoadingManager: configuration reply refused: %s", why.c_str());
    }
    if (!ran) {
        // Stale or empty addresses must not pass as a configured run.
        m_loading_state = LS_CONFIG_PARSE_FAIL;
        LoadingFinsh();
        return;
    }
    // Running the reply filled MobileTable, so every address below is read from there.
    const std::string resRoot = LuaText({"MobileTable", "res_root"});
    ResService::sharedResService()->SetRemoteUrlPath(resRoot);
    CCLog(kLogInfo, "resl_url  %s", resRoot.c_str());
    LogConfig::SetRemoteErrorUrl(LuaText({"MobileTable", "error_url"}));
    const std::string updateCgi = LuaText({"MobileTable", "update_cgi_url"});
    SetDiffCgi(updateCgi);
    CCLog(kLogInfo, "update_cgi_url  %s", updateCgi.c_str());
    const std::string diffCgi = LuaText({"MobileTable", "diff_cgi"});
    CCLog(kLogInfo, "diff_cgi  %s", diffCgi.c_str());
    SetDiffZipFileRoute(diffCgi);
    m_update_url.clear();
    m_update_url = LuaText({"MobileTable", "ios_update_url"});
    // Any non-zero ios_is_violence ends the run as a forced update. A non-zero ios_is_tip only
    // shows the reminder, and loading goes on.
    const int violence = LuaInt({"MobileTable", "ios_is_violence"}, 0);
    const int tip = LuaInt({"MobileTable", "ios_is_tip"}, 0);
    if (violence != 0) {
        m_loading_state = LS_CONFIG_FORCE_UPDATE;
        LoadingFinsh();
        return;
    }
    if (tip != 0)
        CCDevice::popUpdateMessage("", GetText("remind_update").c_str(), GetText("confirm").c_str(),
                                   GetText("cancel").c_str(), m_update_url.c_str());
    startBatchLoad(m_load_finish_listner, std::string(m_version_list_path));
}

// ---------------------------------------------------------------------------
// Version files and checks.

void CCLoadingManager::startBatchLoad(ILoadFinishListner* listener, const std::string& versionListPath) {
    CCLog(kLogInfo, "Key-Path  [startBatchLoad]");
    Mark("Key-Path  [startBatchLoad]");
    Screen(this);
    if (m_load_finish_listner && m_load_finish_listner != listener) m_load_finish_listner->Free();
    m_load_finish_listner = listener;
    m_version_list_path = versionListPath;
    HttpRequestInfo info = NewRecord();
    // The address is the difference route followed by the list path, and it must fit info.url
    // whole.
    const std::string url = m_diff_zip_route + m_version_list_path;
    m_loading_state = LS_GET_VERSION;
    if (!CopyBounded(info.url, sizeof(info.url), url)) {
        Fail(LS_GET_VERSION_FAIL, "version list address does not fit");
        return;
    }
    std::strcpy(info.cgi_name, "version.wvf");
    ResService::sharedResService()->AsyncHttpRequest(info, new VersionFileListner(this), false, nullptr, false,
                                                     kCgiRetry, "");
}

// Returns false with refused set when the reply is not a valid list, false with refused clear when
// the disk write fails, and true once the list is stored and kept in m_version_list.
bool CCLoadingManager::StoreVersionList(const ResLoadInfo& info, bool* refused) {
    *refused = false;
    m_version_list.reset();
    const size_t length = info.data_len > 0 ? static_cast<size_t>(info.data_len) : 0;
    // Read once, from the reply, before anything is written: a reply that
    // is not exactly a version list naming itself (a captive portal's page,
    // a cut body) would read as version 0 and pass as success; it never
    // replaces the list the client has. The list as read is then the
    // version pack's, not read from the file again.
    auto list = std::make_shared<const RemoteVersionReader>(info.data, length, m_version_list_path,
                                                            RemoteVersionReader::kExact);
    int own = 0;
    // The list must give a version for its own path, or the reply is refused.
    if (!list->IsDataValid() || !list->QueryVersion(ResService::GetRealPathInfo(m_version_list_path), own)) {
        CCLog(kLogError, "CCLoadingManager: the reply for %s is not a version list that lists itself (%d bytes); "
              "the stored list is kept", m_version_list_path.c_str(), static_cast<int>(length));
        *refused = true;
        return false;
    }
    const std::string file = PathTool::CombinePath(ResourceRoot(), m_version_list_path);
    std::string parent = file;
    SysPath::Up(parent);
    // The result of CreateDir is not checked here; a missing folder shows up as OpenFreshFile
    // failing.
    SysPath::CreateDir(parent.c_str());
    // Written beside the list and renamed over it: a failed write keeps the
    // old list whole. The file is this run's own, never one found there.
    const std::string temp = file + ".part";
    const int out = PathTool::OpenFreshFile(temp);
    if (out < 0) {
        CCLog(kLogError, "fopen [%s] errno[%d] strerror[%s] ", temp.c_str(), errno, std::strerror(errno));
        return false;
    }
    // On the disk before it is renamed over the old list.
    bool written = PathTool::WriteAll(out, info.data, length) && ::fsync(out) == 0;
    // errno is saved before close, which may change it.
    const int writeErr = written ? 0 : errno;
    const bool closed = ::close(out) == 0;
    if (!written || !closed) {
        const int err = !written ? writeErr : errno;
        CCLog(kLogError, "fwrite [%s] errno[%d] strerror[%s] ", m_version_list_path.c_str(), err, std::strerror(err));
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        CCLog(kLogError, "rename [%s] errno[%d] strerror[%s] ", file.c_str(), errno, std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    m_version_list = std::move(list);
    return true;
}

void CCLoadingManager::OnAsyncLoadVersionFinsh(uint64_t, ResLoadInfo& info) {
    CCLog(kLogInfo, "Key-Path  [LoadVersionFinsh] Result[%d] ", info.load_result);
    Mark("Key-Path  [LoadVersionFinsh]");
    if (info.load_result != 0) {
        m_loading_state = LS_GET_VERSION_FAIL;
        LoadingFinsh();
        CCLog(kLogInfo, "get version file error");
        return;
    }
    m_loading_state = LS_GET_VERSION_SUCCESS;
    bool refused = false;
    if (!StoreVersionList(info, &refused)) {
        m_loading_state = LS_GET_VERSION_FAIL;
        // Only a failed write, not a refused reply, sets m_disk_full, so LoadingFinsh shows the
        // file_full text instead of the Wi-Fi one.
        if (!refused) m_disk_full = true;
        LoadingFinsh();
        CCLog(kLogInfo, "get version file error");
        return;
    }
    AbortPoint("version-stored");
    ResService* service = ResService::sharedResService();
    // The version pack is registered with the list as read. The service then lists the entries
    // that need fetching, and version.wvf itself is left out because it was just stored.
    service->AddRawFilePackWithList("/version/remote", "version", m_version_list);
    std::vector<RealPathInfo> need;
    service->CheckNeedUpdateFiles("version", need);
    for (const RealPathInfo& entry : need)
        if (!std::strstr(entry.path, "version.wvf")) m_wvf_files.push_back(entry);
    if (!m_wvf_files.empty()) {
        const uint32_t run = m_run;
        // Each pack list is requested in turn, and the loop stops early if the run ends while
        // requests are being made.
        for (size_t i = 0; i < m_wvf_files.size() && run == m_run; ++i)
            service->RequestAsyncLoad(m_wvf_files[i].path, new LoadWFRListner(static_cast<int>(i), this),
                                      kPackListPriority, RES_REQUEST_HTTP, kFileRetry, "");
        return;
    }
    // With no pack lists to fetch, the checks run at once. Matching versions lead to the delay
    // countdown and success with no downloads; otherwise the difference request follows.
    if (!MiniVersionCheck()) {
        LoadingFinsh();
        return;
    }
    if (VersionCheck()) {
        m_loading_state = LS_DELAY_FINISH;
        setWorkConfig();
        m_deleay_finsh_flag = true;
        CCLog(kLogInfo, "OnAsyncLoadVersionFinsh  set m_deleay_finsh_flag true");
        return;
    }
    setWorkConfig();
    SendGetDiffRequest();
}

void CCLoadingManager::onResWVFLoadFinish(int index, ResLoadInfo& info) {
    CCLog(kLogInfo, "Key-Path  [WVFLoadFinish  %s  result  %d]", info.path_info.path, info.load_result);
    Mark("Key-Path  [WVFLoadFinish]");
    ++m_wvf_finish;
    if (info.load_result == 0) ++m_wvf_success;
    if (info.load_result == kResLoadWriteFailed) m_disk_full = true;
    (void)index;
    AbortPoint("pack-list");
    // Nothing is decided until every pack list has answered. For example, with three lists and two
    // successes, the failure is reported only when the third answers.
    if (m_wvf_finish != m_wvf_files.size()) return;
    if (m_wvf_success < m_wvf_files.size()) {
        m_loading_state = LS_PACK_VERSION_FAIL;
        LoadingFinsh();
        return;
    }
    m_loading_state = LS_PACK_VERSION_SUCCESS;
    setWorkConfig();
    if (!MiniVersionCheck()) {
        LoadingFinsh();
    } else if (VersionCheck()) {
        CCLog(kLogInfo, "versino error local version[%d] remote_version[%d]", m_loacal_version, m_remote_version);
        m_loading_state = LS_LOADING_SUCCESS;
        LoadingFinsh();
    } else {
        SendGetDiffRequest();
    }
}

// Develop mode always passes. For example, local 5 with minimum 4 and threshold 6 passes with the
// reminder shown, while local 3 with minimum 4 fails. Missing files read as 0.
bool CCLoadingManager::MiniVersionCheck() {
    if (m_work_mode == WM_DEVELOP) return true;
    const std::string root = ResourceRoot();
    RemoteVersionReader minimum(PathTool::CombinePath(root, "version/remote/min_demo.wvf"));
    const RealPathInfo monitor = ResService::GetRealPathInfo(kMonitorEntry);
    const RealPathInfo threshold = ResService::GetRealPathInfo(std::string(kMonitorEntry) + "_tips");
    m_mini_version = 0;
    if (minimum.IsDataValid()) minimum.QueryVersion(monitor, m_mini_version);
    m_tips_exe_verion = 0;
    if (minimum.IsDataValid()) minimum.QueryVersion(threshold, m_tips_exe_verion);
    RemoteVersionReader installed(PathTool::CombinePath(root, "demo.wvf"));
    m_local_exe_version = 0;
    if (installed.IsDataValid()) installed.QueryVersion(monitor, m_local_exe_version);
    CCLog(kLogInfo, "Key-Path mini_version[%d]  local_version[%d]  [%d]  \n", m_mini_version, m_local_exe_version,
          gRevision);
    Mark("Key-Path  [mini_version]");
    if (m_local_exe_version >= m_mini_version) {
        if (m_local_exe_version < m_tips_exe_verion) {
            CCLog(kLogInfo, "[Key-Path] find new verson m_local_exe_version [%d] m_tips_exe_verion %d",
                  m_local_exe_version, m_tips_exe_verion);
            CCDevice::popUpdateMessage("", GetText("remind_update").c_str(), GetText("confirm").c_str(),
                                       GetText("cancel").c_str(), m_update_url.c_str());
        }
        m_loading_state = LS_MINI_VERSION_SUCCESS;
        return true;
    }
    CCLog(kLogInfo, "MiniVersionCheck Check Fail ");
    m_loading_state = LS_MINI_VERSION_FAIL;
    return false;
}

// Both versions are reset before the query, so equal values, including two zeros, mean nothing
// needs downloading.
bool CCLoadingManager::VersionCheck() {
    m_remote_version = 0;
    m_loacal_version = 0;
    ResService::sharedResService()->QueryVersionInfo("version", kVersionPackPath, m_remote_version, m_loacal_version);
    CCLog(kLogInfo, "Verson Check m_remote_version [%d]  m_loacal_version[ %d]", m_remote_version, m_loacal_version);
    return m_loacal_version == m_remote_version;
}

// ---------------------------------------------------------------------------
// Difference list.

void CCLoadingManager::SendGetDiffRequest() {
    CCLog(kLogInfo, "Key-Path  [SendGetDiffRequest] ");
    // Equal versions finish as success without asking the server.
    if (m_loacal_version == m_remote_version) {
        CCLog(kLogInfo, " loading error version  local version[%d] remote_version[%d]", m_loacal_version,
              m_remote_version);
        m_loading_state = LS_LOADING_SUCCESS;
        LoadingFinsh();
        return;
    }
    CCLog(kLogInfo, "query  version  local version[%d] remote_version[%d]", m_loacal_version, m_remote_version);
    HttpRequestInfo info = NewRecord();
    std::string base, dir;
    StrUtil::splitFilename(m_diff_cgi, base, dir);
    if (!CopyBounded(info.url, sizeof(info.url), m_diff_cgi) ||
        !CopyBounded(info.cgi_name, sizeof(info.cgi_name), base)) {
        Fail(LS_GET_DIFF_NAME_FAIL, "difference request address does not fit");
        return;
    }
    info.param_count = 1;
    std::strcpy(info.param_names[0], "file_diff");
    // For example, remote version 12 and local version 10 send "12_10".
    std::snprintf(info.param_values[0], sizeof(info.param_values[0]), "%d_%d", m_remote_version, m_loacal_version);
    ResService::sharedResService()->AsyncHttpRequest(info, new GetFileNameHttpListner(this), false, nullptr, false,
                                                     kCgiRetry, "");
}

namespace {

// Only top-level "code" and "msg" are read, in order, and reading stops at the first nested array
// or object. A missing "code" leaves the caller's value untouched.
void ParseJSON_Help(JSONNODE* node, uint32_t& code, std::string& msg) {
    if (!node) {
        std::printf("Invalid JSON Node\n");
        std::fflush(stdout);
        return;
    }
    for (JSONNODE_ITERATOR it = json_begin(node); it != json_end(node); ++it) {
        if (!*it) break;
        const char type = json_type(*it);
        if (type == JSON_ARRAY || type == JSON_NODE) break;
        json_char* name = json_name(*it);
        if (name && std::strcmp(name, "code") == 0) {
            code = static_cast<uint32_t>(json_as_int(*it));
        } else if (name && std::strcmp(name, "msg") == 0) {
            json_char* text = json_as_string(*it);
            msg = text ? text : "";
            json_free(text);
        }
        json_free(name);
    }
}

}  // namespace

void CCLoadingManager::OnDiffNameFinish(uint64_t, ResLoadInfo& info) {
    CCLog(kLogInfo, "Key-Path  [GetdiffentNameFinish]");
    Mark("Key-Path  [GetdiffentNameFinish]");
    // code starts as all ones, so a failed transfer, an empty body, bad JSON or a missing "code"
    // all end in the failure below.
    uint32_t code = 0xFFFFFFFFu;
    std::string msg;
    if (info.load_result == 0) {
        m_loading_state = LS_GET_DIFF_NAME_SUCCESS;
        m_version_list_path = "/version/remote/";
        if (info.data && info.data_len > 0) {
            const std::string text(reinterpret_cast<const char*>(info.data), static_cast<size_t>(info.data_len));
            JSONNODE* node = json_parse(text.c_str());
            ParseJSON_Help(node, code, msg);
            json_delete(node);
        }
        if (code == 0) {
            // For example, "d.zip" becomes "d_v2.zip".
            if (m_diff_list_version == 2) {
                msg = StrUtil::replaceAll(msg, ".zip", "_v2.zip");
                CCLog(kLogInfo, "strMsg   m_diff_list_version %d  replaceAll  :%s", m_diff_list_version, msg.c_str());
            } else {
                CCLog(kLogInfo, "strMsg   m_diff_list_version %d  not  :%s", m_diff_list_version, msg.c_str());
            }
            // The name becomes part of an address: one plain file name only.
            if (msg.empty() || msg.find('/') != std::string::npos || msg.find('\\') != std::string::npos ||
                msg.find("..") != std::string::npos || msg.find_first_of("?# \r\n") != std::string::npos) {
                CCLog(kLogError, "CCLoadingManager: difference list name refused [%s]", msg.c_str());
                code = 0xFFFFFFFFu;
            } else {
                // For example, "a.zip" makes the path "/version/remote/a.zip" and the request
                // address the route followed by that path.
                m_version_list_path += msg;
                HttpRequestInfo record = NewRecord();
                if (!CopyBounded(record.url, sizeof(record.url), m_diff_zip_route + m_version_list_path) ||
                    !CopyBounded(record.cgi_name, sizeof(record.cgi_name), msg)) {
                    Fail(LS_GET_DIFF_LIST_FAIL, "difference list address does not fit");
                    return;
                }
                ResService::sharedResService()->AsyncHttpRequest(record, new DifferenceFileListner(this), false,
                                                                 nullptr, false, kCgiRetry, "");
            }
        }
    }
    CCLog(kLogInfo, "resLoadInfo.load_result %d iRetCode %u  strMsg %s", info.load_result, code, msg.c_str());
    if (code != 0) {
        CCLog(kLogInfo, "GetdiffentName error");
        m_loading_state = LS_GET_DIFF_NAME_FAIL;
        LoadingFinsh();
    }
}

// Reads the header, checks its sizes, decrypts a copy of the body, inflates it and parses every
// record. The first check that fails picks the result. fileSize is set from the header as soon as
// the length check passes.
CCLoadingManager::DiffListRead CCLoadingManager::ReadDiffList(const unsigned char* data, uint32_t length,
                                                              int version, uint32_t* fileSize,
                                                              std::vector<LoadingFileInfo>* entries) {
    entries->clear();
    DataFileHeader header;
    if (!data || length < DataFileHeader::GetLength()) return kDiffTooShort;
    XMemFileReadOnly reader(data, length);
    reader >> header;
    *fileSize = header.version;
    // The tag is required only for list version 2.
    if (version == 2 && header.fourcc != kDiffListFourcc) return kDiffWrongTag;
    const uint32_t count = header.fileCount;
    // A list with no files is a successful read with no entries.
    if (count == 0) return kDiffRead;
    const uint64_t stored = header.packedIndexSize;
    const uint64_t plain = header.indexSize;
    // Each record has at least three 4-byte fields (name length, size, order), plus the digest
    // length in version 2, so 12 or 16 bytes.
    const uint64_t minRecord = version == 2 ? 16 : 12;
    // The stored body must lie whole inside the reply. For example, 100 stored bytes need a reply
    // of at least the header length plus 100.
    if (DataFileHeader::GetLength() + stored > length || stored == 0) return kDiffBodyOutside;
    // Checked before anything is sized by it: no ratio makes a plain size
    // past the cap believable.
    if (plain > kMaxDiffListPlainSize || plain > stored * kMaxInflateRatio || plain == 0 ||
        static_cast<uint64_t>(count) * minRecord > plain)
        return kDiffUnbelievable;
    // For example, 100 stored bytes allow a plain size of at most 103200 (and no more than the
    // cap), and 10 records in version 2 need at least 160 plain bytes.
    std::vector<unsigned char> body(data + DataFileHeader::GetLength(), data + DataFileHeader::GetLength() + stored);
    // Decryption works on a copy, so info.data is left as received.
    DataEncrypt::DecryptDataAsWow(body.data(), static_cast<uint32_t>(body.size()), ScriptPackageKey());
    std::vector<unsigned char> records(static_cast<size_t>(plain));
    // Inflates into exactly the declared plain size; a negative result means failure.
    if (DataDeflate::Inflate(body.data(), static_cast<unsigned int>(body.size()), records.data(),
                             static_cast<unsigned int>(records.size())) < 0)
        return kDiffInflateError;
    // Every record is read before any is used: a list with one bad record
    // changes nothing.
    size_t at = 0;
    // Reads in host byte order. Since at never passes the size, the subtraction cannot underflow.
    auto u32 = [&](uint32_t& out) {
        if (records.size() - at < 4) return false;
        std::memcpy(&out, records.data() + at, 4);
        at += 4;
        return true;
    };
    auto text = [&](uint32_t n, std::string& out) {
        if (records.size() - at < n) return false;
        out.assign(reinterpret_cast<const char*>(records.data() + at), n);
        at += n;
        return true;
    };
    for (uint32_t i = 0; i < count; ++i) {
        LoadingFileInfo entry;
        uint32_t n = 0, size = 0, order = 0, m = 0;
        bool ok = u32(n) && text(n, entry.name) && u32(size) && u32(order);
        // A version 2 digest is taken only when its length is 32 bytes or less.
        if (ok && version == 2) ok = u32(m) && m <= 32 && text(m, entry.md5);
        if (!ok || !SafeResourceName(entry.name)) {
            CCLog(kLogError, "CCLoadingManager: difference list record %u is not whole or names no resource", i);
            entries->clear();
            return kDiffBadRecord;
        }
        entry.size = size;
        entry.order = static_cast<int32_t>(order);
        entries->push_back(std::move(entry));
    }
    return kDiffRead;
}

void CCLoadingManager::OnDiffFinish(uint64_t, ResLoadInfo& info) {
    CCLog(kLogInfo, "Key-Path  [LoadDiffFinish]");
    Mark("Key-Path  [LoadDiffFinish]");
    if (info.load_result != 0) {
        CCLog(kLogInfo, "Get dfffer_file fail");
        m_loading_state = LS_GET_DIFF_LIST_FAIL;
        LoadingFinsh();
        return;
    }
    const uint32_t length = info.data_len > 0 ? static_cast<uint32_t>(info.data_len) : 0;
    std::vector<LoadingFileInfo> entries;
    uint32_t fileSize = 0;
    // Some outcomes log and finish directly and others go through Fail; both paths end in
    // LoadingFinsh.
    switch (ReadDiffList(info.data, length, m_diff_list_version, &fileSize, &entries)) {
        case kDiffRead:
            break;
        case kDiffTooShort:
            Fail(LS_GET_DIFF_LIST_FAIL, "difference list shorter than its header");
            return;
        case kDiffWrongTag:
            CCLog(kLogError, "file_header.fourcc != WINCLIENT_SCRIPT_FILE");
            m_loading_state = LS_GET_DIFF_LIST_FAIL;
            LoadingFinsh();
            return;
        case kDiffBodyOutside:
            Fail(LS_GET_DIFF_LIST_FAIL, "difference list body runs past the reply");
            return;
        case kDiffUnbelievable:
            Fail(LS_GET_DIFF_LIST_FAIL, "difference list sizes are not believable");
            return;
        case kDiffInflateError:
            CCLog(kLogError, "kite::DataDeflate::Inflate error ");
            m_loading_state = LS_GET_DIFF_LIST_FAIL;
            LoadingFinsh();
            return;
        case kDiffBadRecord:
            Fail(LS_GET_DIFF_LIST_FAIL, "difference list record refused");
            return;
    }
    // The header's value stays as the total only when the list names no files.
    m_totoal_size = fileSize;
    ResService* service = ResService::sharedResService();
    service->ResetCalculateData();
    if (!entries.empty()) {
        service->DiffentSourceInfoClean();
        std::set<std::string> names;
        for (const LoadingFileInfo& entry : entries) {
            service->AddDiffSouceInfo(entry);
            names.insert(entry.name);
        }
        m_totoal_size = 0;
        std::vector<std::string> need;
        // The service reports which names still need downloading. Only those are queued and
        // counted, and a reported name missing from the known map is skipped.
        service->BathEnsureFileList(names, need);
        uint64_t total = 0;
        auto& known = service->GetDiffSouceInfo();
        for (const std::string& name : need) {
            auto it = known.find(name);
            if (it == known.end()) continue;
            total += it->second.size;
            m_loading_files.push_back(it->second);
            if (it->second.order == 0)
                ++m_must_total;
            else
                ++m_choose_total;
        }
        // Bytes become KB, clamped to 32 bits. For example, 3 MiB gives 3072.
        total >>= 10;
        m_totoal_size = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
        std::sort(m_loading_files.begin(), m_loading_files.end());
    }
    // The downloads themselves start on the next frame through update.
    m_loading_state = LS_MUST_LOADING;
}

// ---------------------------------------------------------------------------
// Downloads and progress.

void CCLoadingManager::DownloadStep() {
    // Each frame, this shows progress and any stall, holds downloads behind the Wi-Fi question,
    // queues up to m_max_loading_count requests, then checks whether the required or optional
    // stage has ended.
    ResService* service = ResService::sharedResService();
    const double done = service->GetCurrentDownSize() / 1048576.0;
    const double total = m_totoal_size / 1024.0;
    // For example, at state 80 with 2.5 MB of 10 MB done, the slider gets 0.05 + 2.5 * 0.95 / 10 =
    // 0.2875.
    GetLoadinReslutHelp(m_loading_state == LS_MUST_LOADIN_SUCCESS ? 100 : 80, done, total);
    ShowStall(m_loading_state == LS_MUST_LOADIN_SUCCESS ? "update_choose_recource" : "down_fies");
    bool allowed = true;
    // The question is asked only for 0.1 MB or more while off Wi-Fi, and only once per run.
    // Confirming clears the gate; cancelling ends the run.
    if (m_wifi_tips_open != 0 && !m_wifi_confirmed && total >= static_cast<double>(0.1f)) {
        if (!CCDevice::isWifiConnected()) {
            allowed = false;
            if (!m_wifi_alert_shown) {
                // A leftover alert is removed and released before the new one replaces it.
                if (m_wifi_alert) {
                    m_wifi_alert->removeFromParent();
                    m_wifi_alert->release();
                }
                CCNode* alert = _createWifiAlertWindow(this, static_cast<float>(total));
                alert->retain();
                m_wifi_alert = alert;
                Screen(this);
                m_loading_layer->addChild(alert);
                m_wifi_alert_shown = true;
            }
        }
    }
    const uint32_t run = m_run;
    // The entry's fields are copied before the request, and queuing stops as soon as the run
    // number changes.
    while (allowed && run == m_run && m_loading_count < m_max_loading_count && m_next_file < m_loading_files.size()) {
        const LoadingFileInfo& entry = m_loading_files[m_next_file];
        const std::string name = entry.name;
        const std::string md5 = entry.md5;
        const int order = entry.order;
        const uint32_t size = entry.size;
        ++m_next_file;
        ++m_loading_count;
        // The size the list declares is checked whether or not it gives a
        // digest: a body cut short is never stored as current.
        service->RequestAsyncLoad(name.c_str(), new LoaderResListner(order, this),
                                  static_cast<uint16_t>(order & 0xFFFF), RES_REQUEST_HTTP, kFileRetry, md5, size);
    }
    if (run != m_run) return;
    // The stage ends once every required file has answered. Full success lowers the concurrent
    // downloads to 3 for the optional files, and LoadingFinsh then keeps the run going.
    if (m_loading_state == LS_MUST_LOADING && m_must_finish == m_must_total) {
        if (m_must_success == m_must_total) {
            CCLog(kLogInfo, "[Key-Path]  onResLoadFinish   LS_LOADING_SUCCESS   to update ");
            m_loading_state = LS_MUST_LOADIN_SUCCESS;
            m_max_loading_count = 3;
        } else {
            m_loading_state = LS_MUST_LOADING_FAIL;
        }
        LoadingFinsh();
        // A failure in LoadingFinsh stops the run, and the optional check must not follow.
        if (run != m_run) return;
    }
    // With no optional files both counts are 0, so success follows in the same call.
    if (m_loading_state == LS_MUST_LOADIN_SUCCESS && m_choose_finish == m_choose_total) {
        if (m_choose_success == m_choose_total) {
            CCLog(kLogInfo, "[Key-Path]  UpdateVersionInfo  m_remote_version %d     m_loacal_version %d ",
                  m_remote_version, m_loacal_version);
            // The new version is recorded only after every optional file has succeeded.
            service->UpdateVersionInfo("version", kVersionPackPath, m_remote_version, m_loacal_version);
            m_loading_state = LS_LOADING_SUCCESS;
        } else {
            m_loading_state = LS_CHOOSE_LOADING_FAIL;
        }
        LoadingFinsh();
    }
}

// While downloads are silent past the notice limit, shows the check_wifi text in red and saves the
// earlier colour once. When data flows again, restores the phase text and that colour. Nothing
// happens while no stall has been seen.
void CCLoadingManager::ShowStall(const char* phaseKey) {
    ResService* service = g_sharedResService;
    if (!service) return;
    const bool stalled = service->GetSilentMillis() >= ResService::StallLimit() / kStallNoticeShare;
    if (!stalled && !m_stall_shown) return;
    CCLoadingLayer* layer = Screen(this);
    if (stalled) {
        if (!m_stall_shown) m_tips_colour = layer->getTipsLabel()->getColor();
        layer->setString(GetText("check_wifi"));
        layer->seitipsColor(kRed);
    } else {
        layer->setString(GetText(phaseKey));
        layer->seitipsColor(m_tips_colour);
    }
    m_stall_shown = stalled;
}

void CCLoadingManager::OnDiffFileFinish(int order, ResLoadInfo& info) {
    --m_loading_count;
    if (order == 0)
        ++m_must_finish;
    else
        ++m_choose_finish;
    // Results 0 and 9 both count as success; a write failure sets m_disk_full for the failure
    // text.
    if (info.load_result == 0 || info.load_result == 9) {
        if (order == 0)
            ++m_must_success;
        else
            ++m_choose_success;
    } else if (info.load_result == kResLoadWriteFailed) {
        m_disk_full = true;
    } else {
        CCLog(kLogInfo, "onResLoadFinish  %s error", info.path_info.path);
    }
    AbortPoint("download");
}

// The statics persist across runs; the frame counter restarts whenever the state changes.
void CCLoadingManager::GetLoadinReslutHelp(uint32_t state, double done, double total) {
    static uint32_t last_state = 0;
    static double current_slider = 0;
    static int32_t frake_current_size = 0;
    if (state != last_state) {
        last_state = state;
        frake_current_size = 0;
    }
    // Fake progress: the counter climbs by one per frame up to 120, over a total of 300 for the
    // version stage and 120 for the others. For example, 60 frames into state 20 give 0.02 + 60 *
    // 0.01 / 120 = 0.025.
    if (done == 0 && total == 0) {
        done = frake_current_size;
        total = state == LS_GET_VERSION ? 300 : 120;
        if (frake_current_size < 120) ++frake_current_size;
    }
    struct Row {
        uint32_t state;
        const char* key;
        double base, span;
    };
    static const Row kRows[] = {{10, "file_release", 0, 0.02},  {20, "get_config", 0.02, 0.01},
                                {30, "get_version", 0.03, 0.05}, {80, "down_fies", 0.05, 0.95},
                                {90, "enter_game", 0.05, 0.95},  {100, "update_choose_recource", 0.05, 0.95}};
    for (const Row& row : kRows) {
        if (row.state != state) continue;
        current_slider = row.base + done * row.span / total;
        CCLoadingLayer* layer = Screen(this);
        layer->setString(GetText(row.key));
        layer->SetSlider(current_slider);
        // The download figures are refreshed only in the download states 80 and 100.
        if (state == 80 || state == 100) layer->updateloadResult(current_slider);
        return;
    }
}

// Clears the gate, so DownloadStep starts queuing files on the next frame.
void CCLoadingManager::confirmDownload(CCObject*, unsigned int) {
    m_wifi_confirmed = true;
    if (m_wifi_alert) {
        CCNode* alert = m_wifi_alert;
        m_wifi_alert = nullptr;
        alert->removeFromParent();
        alert->release();
    }
}

void CCLoadingManager::cancelDownload(CCObject*, unsigned int) {
    if (m_wifi_alert) {
        CCNode* alert = m_wifi_alert;
        m_wifi_alert = nullptr;
        alert->removeFromParent();
        alert->release();
    }
    // Cancelling ends the run through LoadingFinsh.
    m_loading_state = LS_DOWNLOAD_CANCEL;
    LoadingFinsh();
}

// ---------------------------------------------------------------------------
// Prompts and the finish.

void CCLoadingManager::Fail(int state, const char* why) {
    CCLog(kLogError, "CCLoadingManager: %s, state %d", why, state);
    m_loading_state = state;
    LoadingFinsh();
}

void CCLoadingManager::popUpdateMessage() {
    CCDevice::popUpdateMessage("", GetText("force_update").c_str(), GetText("confirm").c_str(),
                               GetText("cancel").c_str(), m_update_url.c_str());
}

// Lets the player in early: the listener hears success and is freed. A later LoadingFinsh finds no
// listener, only logs, and stops the run.
void CCLoadingManager::mustLoadingSuccessEnterGame() {
    if (!m_load_finish_listner) return;
    ILoadFinishListner* listener = m_load_finish_listner;
    m_load_finish_listner = nullptr;
    listener->batchLoadFinish(true);
    listener->Free();
}

// Writes the tips for the numeric failure states, keeps the run going after required success, and
// otherwise hands the result to the listener and stops the run if the listener did not start a new
// one.
void CCLoadingManager::LoadingFinsh() {
    const int state = m_loading_state;
    CCLog(kLogInfo, "Key-Path  [LoadingFinsh]  work_module[%d]   m_loading_state[%d] ", m_work_mode, state);
    CCLoadingLayer* layer = Screen(this);
    const std::string n = std::to_string(state);
    const std::string& wifi = GetText("check_wifi");
    // On a full disk, states 41 and 81 show the file_full text instead of the Wi-Fi text.
    const std::string& full = m_disk_full ? GetText("file_full") : wifi;
    switch (state) {
        case 32: layer->setString(wifi + "state(" + n + ")"); layer->seitipsColor(kRed); break;
        case 41: layer->setString(full + "st(" + n + ")"); layer->seitipsColor(kRed); break;
        case 62:
        case 71:
        case 24: layer->setString(wifi + "(" + n + ")"); layer->seitipsColor(kRed); break;
        case 81: layer->setString(full + "(" + n + ")"); layer->seitipsColor(kRed); break;
        case 22: layer->setString(wifi + "(" + n + ")"); break;
        case 51:
            layer->setString(GetText("update_to_latest") + "[" + std::to_string(m_local_exe_version) + "/" +
                             std::to_string(m_mini_version) + "]");
            layer->seitipsColor(kRed);
            layer->getUpdateButton()->setVisible(true);
            // State 51 opens the update message only when close_vesion_force_mode is set; state 23
            // always opens it.
            if (m_close_vesion_force_mode != 0) popUpdateMessage();
            break;
        case 23:
            layer->setString(GetText("update_to_latest"));
            layer->seitipsColor(kRed);
            layer->getUpdateButton()->setVisible(true);
            popUpdateMessage();
            break;
        case 102:
            if (m_load_finish_listner) {
                layer->setString(wifi + "(" + n + ")");
                layer->seitipsColor(kRed);
            }
            break;
        default: break;
    }
    // The listener is neither told nor cleared, so optional files keep downloading. Mode 0 shows
    // nothing new.
    if (state == LS_MUST_LOADIN_SUCCESS) {
        if (m_loading_mode == 0) {
            CCLog(kLogInfo, "Key-path LS_MUST_LOADIN_SUCCESS  m_loading_mode[%d]  do nothing", m_loading_mode);
        } else {
            CCLog(kLogInfo, "Key-path LS_MUST_LOADIN_SUCCESS  m_loading_mode[%d]  show buttion", m_loading_mode);
            layer->ShowEnterGameButtion();
            layer->seitipsColor(kGreen);
            layer->setFontWeight(700);
        }
        return;
    }
    if (state == LS_CHOOSE_LOADING_FAIL && !m_load_finish_listner)
        CCLog(kLogInfo, "[Key-path] m_loading_state  LS_CHOOSE_LOADING_FAIL  m_load_finish_listner  empty do nothing");
    const uint32_t run = m_run;
    ILoadFinishListner* listener = m_load_finish_listner;
    // The member is cleared before the call, so a re-entrant LoadingFinsh cannot report twice.
    m_load_finish_listner = nullptr;
    Trace(std::string("finish ") + (state == LS_LOADING_SUCCESS ? "1" : "0"));
    if (listener) {
        // The listener may stop and restart the manager from inside its call;
        // the run it starts is then left alone.
        listener->batchLoadFinish(state == LS_LOADING_SUCCESS);
        listener->Free();
    } else if (state == LS_LOADING_SUCCESS) {
        CCLog(kLogInfo, "[Key-path] m_loading_state  LS_LOADING_SUCCESS   m_load_finish_listner empty  do nothing");
    } else {
        CCLog(kLogInfo, "[Key-path] m_loading_state [%d]   m_load_finish_listner empty  do nothing", state);
    }
    // Stops only when the listener did not already stop and restart the manager.
    if (run == m_run) Stop();
}

}  // namespace kite
