// CCLoginScene: the common base of the interactive login scenes. It draws the
// scrolling login background (two copies of a wide picture moving left one
// point a frame, each carrying nine particle effects) and trades a platform
// login for a game login: the user's login data goes to the login server's
// ticket page, whose JSON reply, when its status is 1, ends the login phase
// through the login module; any other outcome shows the "CHECK_WIFI" box and
// the scene stays.
//
// One token request at a time: a second one while the first is pending is
// refused with a log line, and a scene destroyed with a request pending
// aborts it, so its reply never reaches a freed scene. The reply is the
// server's and is read as hostile: a body that is not one JSON text, a
// member holding an array or object before "status", or anything but status
// 1 is a failure. Main thread only (the listener's parse step on the HTTP
// worker does nothing).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Classes/CCCLoginSceneBase.h"
#include "Classes/json/libjson.h"
#include "kite/resource/ResRecords.h"

namespace kite {

class CCLoginScene;
class CCSpriteUI;

// Carries one token reply to its scene; freed by the resource service.
class GetLoginGameTokenHttpListner final : public IResourceLoadListner {
public:
    explicit GetLoginGameTokenHttpListner(CCLoginScene* scene) : m_scene(scene) {}
    void ParserResource(ResLoadInfo&) override {}
    void OperationCompleted(uint64_t handle, ResLoadInfo& info) override;
    void Free() override;
    // The scene lets go of its request: nothing is delivered any more.
    void Detach() { m_scene = nullptr; }

private:
    ~GetLoginGameTokenHttpListner() = default;
    CCLoginScene* m_scene;
};

// Reads the reply's members in document order into the status and the seven
// texts (user name, time, cm, ticket, ext1, ext2, ext3); stops at a null,
// array or object member. Prints "Invalid JSON Node" for no node.
void ParseJSON_Help(JSONNODE* node, int& status, std::string& userName, std::string& time, std::string& cm,
                    std::string& ticket, std::string& ext1, std::string& ext2, std::string& ext3);

class CCLoginScene : public CCCLoginSceneBase {
public:
    // The effect names of the background, each with its place on the picture
    // and its scale.
    struct SceneEffect {
        const char* name;
        float x, y, scaleX, scaleY;
    };
    static const SceneEffect kSceneEffects[9];
    static constexpr int kBackgroundGroup = 10;
    static constexpr int kEffectGroup = 35;

    static CCLoginScene* create();

    CCLoginScene();
    ~CCLoginScene() override;

    void AddParticle(CCSpriteUI* sprite);
    // One scroll step; the login module calls it once a frame.
    void Update() override;

    // A platform login ended: code 1 sends the token request, any other code
    // is only logged.
    void OnLoginFinsh(int code, const std::string& message, LoginData& data);
    void sendGetLoginGameTokenRequest(LoginData& data);
    void onGetLoginGameTokenFinish(uint64_t handle, ResLoadInfo& info);

    CCSpriteUI* GetFirstBackground() const { return m_first_bg; }
    CCSpriteUI* GetSecondBackground() const { return m_second_bg; }
    // The pending token request's handle, 0 when none is.
    uint64_t GetTokenRequest() const { return m_token_request; }
    const std::string& GetExt1() const { return m_ext1; }

    // The scroll state is shared by every login scene of the process (a new
    // scene goes on where the last stopped); tests start it afresh.
    static void ResetScrollForTest();
    // The time-out written into the token request's record (30000 ms; 0
    // puts that back), so a test sees a stalled login server fail soon.
    static void SetTokenTimeoutForTest(int32_t millis);
    static int GetScrollPosition();
    static int GetScrollWrap();

private:
    friend class GetLoginGameTokenHttpListner;
    // The listener was freed without delivering (the service stopped).
    void OnTokenListenerFreed(GetLoginGameTokenHttpListner* listener);
    void ShowFailure();

    CCSpriteUI* m_first_bg = nullptr;
    CCSpriteUI* m_second_bg = nullptr;
    float m_v_ratio = 1.0f;
    float m_h_ratio = 1.0f;
    // The whole handle: the service's handles are 64-bit, and a cut one could
    // name another request when aborting.
    uint64_t m_token_request = 0;
    GetLoginGameTokenHttpListner* m_token_listener = nullptr;
};

}  // namespace kite
