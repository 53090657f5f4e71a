// CCBackgroupLoginScene: the login scene of a game whose login mode asks for
// the channel platform. Over the scrolling background of the token login
// scene it shows the logo and one large platform-login button on a panel in
// render group 100; on its first frame it opens the platform's own login by
// itself (once per scene), and the button opens it again. The scene
// registers itself with the channel adapter as the scene waiting for the
// platform's login, whose result the adapter hands to OnLoginFinsh (the
// token request); going away, it takes itself off again, so a login the
// platform reports later is dropped instead of reaching a freed scene.
//
// It also carries an account form with a direct-login button and a back
// button, both hidden; nothing in the scene shows them. The direct login
// sends the typed account with "ditch_name" = "188".
//
// Every picture comes from "/res/loading/login_new.csprite". Main thread
// only.
#pragma once

#include "Classes/CCLoginScene.h"

namespace kite {

namespace extension {
class CCControl;
class CCControlButton;
class CCEditBox;
class CCScale9SpriteUI;
}  // namespace extension

class CCBackgroupLoginScene : public CCLoginScene {
public:
    static constexpr int kPanelGroup = 100;

    static CCBackgroupLoginScene* create();

    CCBackgroupLoginScene();
    ~CCBackgroupLoginScene() override;

    // The scroll step; the first one also opens the platform's login.
    void Update() override;

    // The platform-login button: the platform's login again.
    void touchUpInsideActionLogin(CCObject* sender, unsigned int controlEvent);
    // The back button: the platform button instead of the form.
    void touchUpInsideActionBackLogin(CCObject* sender, unsigned int controlEvent);
    // The form's direct login with the typed account, if any.
    void test_touchUpInsideAction(CCObject* sender, unsigned int controlEvent);
    // Shows the platform-login button.
    void SetLoginVirtual();

    bool IsPlatformLoginOpened() const { return m_platform_login_opened; }
    extension::CCControl* GetPanel() const { return m_panel; }
    extension::CCControlButton* GetPlatformLoginButton() const { return m_platform_login_button; }
    extension::CCScale9SpriteUI* GetLogo() const { return m_logo; }
    extension::CCControlButton* GetBackButton() const { return m_back_button; }
    extension::CCScale9SpriteUI* GetForm() const { return m_form; }
    extension::CCEditBox* GetAccountBox() const { return m_account_box; }
    extension::CCControlButton* GetDirectLoginButton() const { return m_direct_login_button; }

private:
    bool m_platform_login_opened = false;
    // All held by the scene's tree.
    extension::CCControlButton* m_platform_login_button = nullptr;
    extension::CCScale9SpriteUI* m_logo = nullptr;
    extension::CCControlButton* m_back_button = nullptr;
    extension::CCScale9SpriteUI* m_form = nullptr;
    extension::CCEditBox* m_account_box = nullptr;
    extension::CCControl* m_panel = nullptr;
    extension::CCControlButton* m_direct_login_button = nullptr;
};

}  // namespace kite
