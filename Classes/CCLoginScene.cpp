/*
 * Runs the scrolling login backdrop and fetches the game token after a platform login succeeds.
 * The constructor lays two copies of one background side by side, each with the effect table on
 * it. Update moves them left through the process-wide ScrollState and swaps them once the front
 * copy passes the wrap distance. On success, OnLoginFinsh starts the HTTP workers, and
 * sendGetLoginGameTokenRequest packs the login data into a fixed-size HttpRequestInfo. The reply
 * returns through GetLoginGameTokenHttpListner to onGetLoginGameTokenFinish, which parses it and,
 * on status 1, hands the fields to the shared CCLoginMudule; scene and listener each clear their
 * link to the other before going.
 */
#include "Classes/CCLoginScene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Classes/CCLoginMudule.h"
#include "Classes/CCLuaConfig.h"
#include "Classes/LanguageConfig.h"
#include "kite/CCDirector.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResService.h"
#include "kite/screenadapter/ScreenAdaptRate.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "kite/support/StrUtil.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"

namespace kite {

namespace {

// The wire record's fields: texts are cut to these, with room for the zero.
constexpr size_t kUrlField = sizeof(HttpRequestInfo().url);
// sizeof on a temporary's member is an unevaluated operand, so no HttpRequestInfo is built here.
constexpr size_t kNameField = sizeof(HttpRequestInfo().param_names[0]);
constexpr size_t kValueField = sizeof(HttpRequestInfo().param_values[0]);
constexpr size_t kCgiField = sizeof(HttpRequestInfo().cgi_name);
// The token page answers within this (milliseconds), else the attempt fails.
constexpr int32_t kTokenTimeoutMillis = 30000;
// Changed only by SetTokenTimeoutForTest; copied into reserved_setting of each token request.
int32_t s_tokenTimeout = kTokenTimeoutMillis;
// Up to four attempts, 5 s of engine time apart.
constexpr ResHttpRetryType kTokenRetry = 3;
// Worker count given to StartHttpThread before each token request.
constexpr unsigned int kTokenHttpWorkers = 5;

// Copies at most size-1 bytes and always terminates, so size must be at least 1; e.g. a 300-byte
// text into a field of 256 keeps 255 bytes.
void CopyCut(char* field, size_t size, const std::string& text) {
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// The scroll state of every login scene of the process: a scene built later
// goes on from where the last one stopped, with the wrap distance computed
// for the first window.
struct ScrollState {
    // Scaled background width and height, recomputed on every Update.
    int background_x = 0;
    int background_y = 0;
    // The window size and wrap distance are taken once per process, until ResetScrollForTest.
    bool window_taken = false;
    CCSize windows_size;
    // Wrap distance: once position drops below its negative, the copies swap.
    int tran_pos = 0;
    // x of the front background copy, carried from one scene to the next.
    int position = 0;
};
ScrollState g_scroll;

}  // namespace

// Each entry is an effect name, a position in the background's unscaled coordinates and the x and
// y scale; every entry goes onto both copies.
const CCLoginScene::SceneEffect CCLoginScene::kSceneEffects[9] = {
    {"scene_lizi", 126, 183, 1, 1},        {"scene_yun1", 534, 90, 1, 1},
    {"scene_lizi", 570, 160, 1, 1},        {"scene_pubu2", 682, 76, 1, 0.3f},
    {"scene_yangguan5", 886, 118, 1, 1},   {"scene_yun1", 1214, 85, 1, 1},
    {"scene_yangguan5", 1582, 250, 1, 1},  {"scene_pubu2", 1582, 113, 0.4f, 0.4f},
    {"scene_lizi", 1657, 95, 1, 1},
};

// ---------------------------------------------------------------------------
// The token reply's carrier.

void GetLoginGameTokenHttpListner::OperationCompleted(uint64_t handle, ResLoadInfo& info) {
    // With no scene attached the reply is dropped.
    if (m_scene) m_scene->onGetLoginGameTokenFinish(handle, info);
}

void GetLoginGameTokenHttpListner::Free() {
    // The scene is told first so it drops its pointer to this listener before the delete.
    if (m_scene) m_scene->OnTokenListenerFreed(this);
    delete this;
}

// ---------------------------------------------------------------------------
// The reply's reader.

void ParseJSON_Help(JSONNODE* node, int& status, std::string& userName, std::string& time, std::string& cm,
                    std::string& ticket, std::string& ext1, std::string& ext2, std::string& ext3) {
    // A null root, as from an unparsable reply, leaves status untouched, so the caller sees 0 and
    // fails.
    if (!node) {
        std::printf("Invalid JSON Node\n");
        return;
    }
    struct Field {
        const char* name;
        std::string* text;
    } const fields[] = {{"plat_user_name", &userName}, {"time", &time}, {"ticket", &ticket}, {"cm", &cm},
                        {"ext1", &ext1},               {"ext2", &ext2}, {"ext3", &ext3}};
    for (JSONNODE_ITERATOR it = json_begin(node); it != json_end(node); ++it) {
        JSONNODE* child = *it;
        // Members after a container are not read: the reply's layout is flat.
        if (!child) return;
        const char type = json_type(child);
        // String, number and bool members are read; a null, array or object member ends the read,
        // so later fields stay as they were.
        if (type == JSON_NULL || type == JSON_ARRAY || type == JSON_NODE) return;
        json_char* name = json_name(child);
        if (std::strcmp(name, "status") == 0) {
            status = static_cast<int>(json_as_int(child));
        } else {
            // Unknown names are skipped; a repeated name overwrites the earlier value.
            for (const Field& field : fields) {
                if (std::strcmp(name, field.name) != 0) continue;
                json_char* value = json_as_string(child);
                *field.text = value;
                json_free(value);
                break;
            }
        }
        json_free(name);
    }
}

// ---------------------------------------------------------------------------
// The scene.

CCLoginScene* CCLoginScene::create() {
    // Autoreleased: a caller keeping the scene past the pool drain must retain it.
    CCLoginScene* scene = new CCLoginScene();
    scene->autorelease();
    return scene;
}

CCLoginScene::CCLoginScene() {
    const char* const background = "res/loading/loading_bg_1.csprite";
    m_first_bg = CCSpriteUI::createWithResCSpriteLoader(background, "default");
    m_second_bg = CCSpriteUI::createWithResCSpriteLoader(background, "default");
    for (CCSpriteUI* sprite : {m_first_bg, m_second_bg}) {
        sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
        sprite->setContentSize(CCSize(1850, 640));
    }
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    // Only m_v_ratio scales the backgrounds, so they fit the window height; a window twice
    // WIN_UI_HIGHT makes the 1850x640 content 3700x1280.
    m_h_ratio = window.width / static_cast<float>(ScreenAdaptRate::WIN_UI_WIDTH);
    m_v_ratio = window.height / static_cast<float>(ScreenAdaptRate::WIN_UI_HIGHT);
    m_second_bg->setScale(m_v_ratio);
    m_first_bg->setScale(m_v_ratio);
    // Both copies start at 0,0 in the background group; Update places them.
    addToRenderGroup(m_second_bg, kBackgroundGroup, 0, 0);
    addToRenderGroup(m_first_bg, kBackgroundGroup, 0, 0);

    CCParticleDataManager* particles = CCParticleDataManager::SharedParticleDataMgr();
    particles->SetScriptRootPath("/assets/media/effect/script");
    particles->SetMeshRootPath("/assets/media/effect/mesh");
    particles->SetTextureRootPath("/assets/media/effect/texture");
    // Effects are attached to each copy so they scroll with it.
    AddParticle(m_first_bg);
    AddParticle(m_second_bg);

    CCSpriteUI* title = CCSpriteUI::createWithResCSpriteLoader("/assets/ui/csprite/chose_server_new.csprite",
                                                               "select_title");
    m_first_bg->addChild(title);
    title->setVisible(false);
    // 0 means no token request is pending.
    m_token_request = 0;
}

CCLoginScene::~CCLoginScene() {
    if (m_token_listener) {
        // The reply must not reach this scene any more: the listener only
        // gets freed.
        m_token_listener->Detach();
        m_token_listener = nullptr;
        // The service is looked up again; with none, nothing is aborted.
        if (ResService* service = ResService::sharedResService()) service->AbortAsyncLoad(m_token_request);
        m_token_request = 0;
    }
}

void CCLoginScene::AddParticle(CCSpriteUI* sprite) {
    if (!sprite) return;
    // A missing effect is logged and skipped, and the remaining entries still load.
    for (const SceneEffect& entry : kSceneEffects) {
        CCMyParticleSystem* effect = CCMyParticleSystem::Create(entry.name, this);
        if (!effect) {
            CCLog(kLogWarning, "CCLoginScene: no effect %s", entry.name);
            continue;
        }
        effect->SetCycle(true);
        effect->setPosition(CCPoint(entry.x, entry.y));
        effect->setScaleX(entry.scaleX);
        effect->setScaleY(entry.scaleY);
        effect->SetRenderGroupID(kEffectGroup);
        effect->AddToCustomCCNode(sprite);
    }
}

void CCLoginScene::ResetScrollForTest() { g_scroll = ScrollState(); }
void CCLoginScene::SetTokenTimeoutForTest(int32_t millis) {
    // Zero or a negative value restores the 30 s default.
    s_tokenTimeout = millis > 0 ? millis : kTokenTimeoutMillis;
}
int CCLoginScene::GetScrollPosition() { return g_scroll.position; }
int CCLoginScene::GetScrollWrap() { return g_scroll.tran_pos; }

void CCLoginScene::Update() {
    ScrollState& s = g_scroll;
    s.background_x = static_cast<int>(m_first_bg->getContentSize().width * m_v_ratio);
    s.background_y = static_cast<int>(m_first_bg->getContentSize().height * m_v_ratio);
    if (!s.window_taken) {
        s.window_taken = true;
        s.windows_size = CCDirector::sharedDirector()->getWinSize();
        // E.g. a scaled width of 1850 and a 1136-wide window give tran_pos = (1850+1136)/2+10 =
        // 1503.
        s.tran_pos = static_cast<int>((s.background_x + s.windows_size.width) / 2 + 10);
    }
    // One pixel per call, so the scroll speed follows the frame rate.
    --s.position;
    m_first_bg->setPosition(CCPoint(static_cast<float>(s.position), 0));
    // The second copy sits right behind the first, one scaled width further right.
    m_second_bg->setPosition(CCPoint(m_first_bg->getPositionX() + s.background_x, 0));
    // At position -1504 with width 1850, the copy behind (at 346) becomes the front, position
    // becomes 346, and the old front moves to 2196.
    if (s.position < -s.tran_pos) {
        std::swap(m_first_bg, m_second_bg);
        s.position = static_cast<int>(m_first_bg->getPositionX());
        m_second_bg->setPosition(CCPoint(m_first_bg->getPositionX() + s.background_x, 0));
    }
}

void CCLoginScene::OnLoginFinsh(int code, const std::string& message, LoginData& data) {
    // Only code 1 goes on; any other code is logged, with no token request and no message box.
    if (code != 1) {
        CCLog(kLogInfo, "OnLoginFinsh error  %d  %s", code, message.c_str());
        return;
    }
    ResService::sharedResService()->StartHttpThread(kTokenHttpWorkers);
    sendGetLoginGameTokenRequest(data);
}

void CCLoginScene::sendGetLoginGameTokenRequest(LoginData& data) {
    if (m_token_request) {
        // A second tap, or a second platform answer: the first reply decides.
        CCLog(kLogWarning, "sendGetLoginGameTokenRequest: request %llu still pending; ignored",
              static_cast<unsigned long long>(m_token_request));
        return;
    }
    // Longer addresses are cut here, never copied past the buffer.
    char platUrl[kUrlField] = {};
    unsigned int capacity = sizeof(platUrl);
    // A non-zero return counts as failure and empties the buffer, so the check below refuses the
    // request.
    if (CCLuaEngine::defaultEngine()->getLuaVariable("ss>s#", "MobileTable", "plat_url", platUrl, &capacity) != 0)
        platUrl[0] = '\0';
    const CCLuaConfig& config = CCLuaConfig::Instance();
    const std::string root = config.GetTicketUrlRoot();
    const std::string ditch = config.getPlatDitchName();
    // E.g. plat_url P, root R and ditch D give P/R/D.php.
    const std::string url = std::string(platUrl) + "/" + root + "/" + ditch + ".php";
    CCLog(kLogInfo, "[keypath]sendGetLoginGameTokenRequest [%s]  plat_url[%s]  tick_root[%s] ", url.c_str(),
          platUrl, root.c_str());
    if (platUrl[0] == '\0') {
        CCLog(kLogError, "sendGetLoginGameTokenRequest: MobileTable.plat_url is missing; no request");
        ShowFailure();
        return;
    }

    HttpRequestInfo info;
    CopyCut(info.url, kUrlField, url);
    std::string fileName, folder;
    // The cgi name is the file part of the already cut url, D.php in the example.
    StrUtil::splitFilename(info.url, fileName, folder);
    CopyCut(info.cgi_name, kCgiField, fileName);
    info.reserved_setting = s_tokenTimeout;
    // Slot 0 goes to ditch_name, so the count is the data size plus one, capped at kMaxParams;
    // entries beyond the cap are dropped in iteration order.
    const size_t count = std::min<size_t>(data.size() + 1, HttpRequestInfo::kMaxParams);
    info.param_count = static_cast<uint8_t>(count);
    CopyCut(info.param_names[0], kNameField, "ditch_name");
    CopyCut(info.param_values[0], kValueField, ditch);
    size_t index = 1;
    for (auto it = data.begin(); it != data.end() && index < count; ++it, ++index) {
        CCLog(kLogInfo, "iiiiiiiii name  %d ========= ", static_cast<int>(kNameField));
        CCLog(kLogInfo, "iiiiiiiii value  %d ========= ", static_cast<int>(kValueField));
        CCLog(kLogInfo, "[keypath]sendGetLoginGameTokenRequest parameter key [%s] value [%s]", it->first.c_str(),
              it->second.c_str());
        CopyCut(info.param_names[index], kNameField, it->first);
        CopyCut(info.param_values[index], kValueField, it->second);
        CCLog(kLogInfo, "[keypath]sendGetLoginGameTokenRequest parameter2 key [%s] value [%s]",
              info.param_names[index], info.param_values[index]);
    }

    m_token_request = 0;
    GetLoginGameTokenHttpListner* listener = new GetLoginGameTokenHttpListner(this);
    const uint64_t handle =
        ResService::sharedResService()->AsyncHttpRequest(info, listener, false, nullptr, false, kTokenRetry, "");
    if (handle == 0) {
        // Detached so its Free does not call back into the scene, which holds no request yet.
        listener->Detach();
        listener->Free();
        ShowFailure();
        return;
    }
    // The handle and listener are stored as a pair only on success, for the reply check.
    m_token_request = handle;
    m_token_listener = listener;
}

void CCLoginScene::OnTokenListenerFreed(GetLoginGameTokenHttpListner* listener) {
    // A listener from an earlier request leaves the current pair alone.
    if (listener != m_token_listener) return;
    m_token_listener = nullptr;
    m_token_request = 0;
}

void CCLoginScene::ShowFailure() {
    CCMessageBox(LanguageConfig::shareLanguageConfig()->GetString("CHECK_WIFI").c_str(), "");
}

void CCLoginScene::onGetLoginGameTokenFinish(uint64_t handle, ResLoadInfo& info) {
    // Settled before anything runs: finishing the login may replace this
    // scene, and a new request may start from here on.
    if (handle == m_token_request && m_token_listener) {
        m_token_listener->Detach();
        m_token_listener = nullptr;
        m_token_request = 0;
    }
    const char* body = reinterpret_cast<const char*>(info.data);
    CCLog(kLogInfo, "[KeyPath] onGetLoginGameTokenFinish[%s] %d %s", info.path_info.path, info.load_result,
          body ? body : "");
    int status = 0;
    std::string userName, time, cm, ticket;
    // A failed load, a missing body or a refused body leaves status at 0 and ends in the failure
    // box.
    if (info.load_result == 0 && body) {
        // A negative data_len is refused as well.
        if (info.data_len < 0 || std::memchr(body, '\0', static_cast<size_t>(info.data_len)) != nullptr) {
            // A JSON text holds no zero byte; what follows one would go unread.
            CCLog(kLogError, "onGetLoginGameTokenFinish: the reply holds a zero byte; refused");
        } else {
            // The ext fields are members, cleared so a reply without them does not keep the
            // previous values.
            m_ext1.clear();
            m_ext2.clear();
            m_ext3.clear();
            JSONNODE* root = json_parse(body);
            ParseJSON_Help(root, status, userName, time, cm, ticket, m_ext1, m_ext2, m_ext3);
            json_delete(root);
        }
    }
    // Any status but 1, including a reply with none, shows the failure box.
    if (status != 1) {
        ShowFailure();
        return;
    }
    LoginData data;
    data["plat_user_name"] = userName;
    data["ticket"] = ticket;
    data["time"] = time;
    data["cm"] = cm;
    data["ext1"] = m_ext1;
    data["ext2"] = m_ext2;
    data["ext3"] = m_ext3;
    // Goes to the shared module, built anew if none is active; finishing may free that module and,
    // with it, this scene.
    CCLoginMudule::sharedCCLoginMudule()->LoginFinsh(data);
}

}  // namespace kite
