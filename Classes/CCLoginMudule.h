// CCLoginMudule: the owner of the login phase between the update flow and
// the scripts' Start. Start-up hands it a completion listener and runs the
// scene it builds; the module sends the "enter_login" statistics request,
// steps the scene once a frame and, when a scene (or its token request)
// reports a finished login, writes the login data into the scripts' global
// LoginHelp and into the "Common" cookie file, then calls the listener,
// which ends the phase and frees the module.
//
// The scene it builds: the automatic re-login's plain base scene (which
// finishes by itself from the stored login), the background scene of the
// channel platform's login when either login mode is 1, else the default
// scene with its account form (GetSceneKind says which). A run given an
// account (a robot) types it into the default scene's form and presses its
// login button on the first frame; the platform's scene logs in through the
// channel kit instead. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "Classes/CCCLoginSceneBase.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

// Told once that the login phase is over, then freed through Free().
class ILoginListner {
public:
    virtual void LoginFinish() = 0;
    virtual void Free() = 0;

protected:
    virtual ~ILoginListner() {}
};

class CCLoginMudule : public CCObject {
public:
    enum SceneKind {
        kNoScene = 0,
        kAutoLoginScene,    // the base scene of the automatic re-login
        kBackgroupScene,    // the platform's login
        kDefaultScene,      // the account form
    };

    // The shared module, built on the first call (both login modes are read
    // then).
    static CCLoginMudule* sharedCCLoginMudule();
    // Lets the shared module go (autoreleased); the next call builds a new one.
    static void Free();
    // Whether a login is under way: the shared module exists and was not
    // let go.
    static bool IsActive();

    // Takes the listener over and schedules the module's update every frame.
    void SetLoinLinstner(ILoginListner* listener, bool autoRelogin, bool reconnecting);
    void SetLoginAccount(const std::string& account) { m_account = account; }
    const std::string& GetLoginAccount() const { return m_account; }
    // Builds the scene on the first call; the same scene afterwards.
    CCCLoginSceneBase* GetLoginScene();
    SceneKind GetSceneKind() const { return m_scene_kind; }
    int GetPlatLoginMode() const { return m_plat_login_mode; }
    int GetServerLoginMode() const { return m_server_login_mode; }

    void update(float dt) override;
    // Ends the login with the data (changed in place: the keys the scripts
    // read are added).
    void LoginFinsh(LoginData& data);

    // Receives "CCLoginMudule::SetLoinLinstner <auto> <reconnect>",
    // "CCLoginMudule::LoginFinish" and "CCLoginMudule::Free" while set; the
    // application tests trace the launch's calls with it.
    static void SetTraceForTest(std::function<void(const std::string&)> trace);
    // While armed, the module's first update ends the login with the stored
    // login (the application tests, which have no login server).
    static void SetFinishOnUpdateForTest(bool armed);

private:
    CCLoginMudule();
    ~CCLoginMudule() override;
    void Unschedule();
    // A run given an account (a robot) logs in with it once, through the
    // default scene's form.
    void PressLoginForRobot();

    CCCLoginSceneBase* m_scene = nullptr;
    ILoginListner* m_listener = nullptr;
    bool m_auto_relogin = false;
    bool m_reconnecting = false;
    std::string m_account;
    int m_plat_login_mode = 0;
    int m_server_login_mode = 0;
    SceneKind m_scene_kind = kNoScene;
    bool m_robot_pressed = false;
    // The scheduler the update runs on (retained: a test may replace the
    // director before the module is freed).
    CCObject* m_scheduler = nullptr;
};

}  // namespace kite
