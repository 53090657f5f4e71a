/*
 * Lays out the platform-login scene's nodes in its constructor, then hands the finished scene to
 * the channel adapter, which keeps the pointer until the destructor clears it. Update relies on
 * the base scene's step and adds a one-time call that opens the platform's login. The button
 * handlers switch which nodes are visible. The direct login builds a LoginData map and passes it
 * to OnLoginFinsh, the same place the adapter delivers a platform login.
 */
#include "Classes/CCBackgroupLoginScene.h"

#include "Classes/LoginForm.h"
#include "Classes/PlatFormAdapter.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"

namespace kite {

using namespace extension;
using login_form::Place;
using login_form::Plain;
using login_form::Stretched;

namespace {

// A push button with one stretched picture for its normal and highlighted
// states, calling `handler` on touch up inside.
CCControlButton* PictureButton(const char* piece, CCObject* target, SEL_CCControlHandler handler) {
    CCControlButton* button = CCControlButton::create();
    // Stretched is called once for each state, so each state gets a sprite of its own.
    button->setBackgroundSpriteForState(Stretched(piece), CCControlStateNormal);
    button->setBackgroundSpriteForState(Stretched(piece), CCControlStateHighlighted);
    button->addTargetWithActionForControlEvents(target, handler, CCControlEventTouchUpInside);
    return button;
}

}  // namespace

CCBackgroupLoginScene* CCBackgroupLoginScene::create() {
    CCBackgroupLoginScene* scene = new CCBackgroupLoginScene();
    scene->autorelease();
    return scene;
}

CCBackgroupLoginScene::CCBackgroupLoginScene() {
    const CCPoint corner(0, 0);
    const CCPoint centre(0.5f, 0.5f);

    // The panel has the 960×640 design size and is shifted by half that size in each direction.
    m_panel = CCControl::create();
    m_panel->setAnchorPoint(centre);
    m_panel->setPosition(CCPoint(-480, -320));
    m_panel->setContentSize(CCSize(960, 640));
    addToRenderGroup(m_panel, kPanelGroup, 0, 0);

    m_logo = Place(Stretched("logo"), corner, CCPoint(402, 398), m_panel);

    m_platform_login_button = PictureButton(
        "platform_login", this, static_cast<SEL_CCControlHandler>(&CCBackgroupLoginScene::touchUpInsideActionLogin));
    // Turning off background adjustment keeps the preferred size set below from being recomputed
    // from the picture.
    m_platform_login_button->setAdjustBackgroundImage(false, false);
    Place(m_platform_login_button, centre, CCPoint(475.5f, 248), m_panel);
    // The size is set after Place, so it applies to the button at its final position.
    m_platform_login_button->setPreferredSize(CCSize(251, 66), true);

    m_back_button = PictureButton(
        "back_login", this, static_cast<SEL_CCControlHandler>(&CCBackgroupLoginScene::touchUpInsideActionBackLogin));
    m_back_button->setAdjustBackgroundImage(false, false);
    Place(m_back_button, centre, CCPoint(876.5f, 99), m_panel);
    m_back_button->setPreferredSize(CCSize(140, 126), true);
    m_back_button->setVisible(false);

    m_form = Place(Stretched("back"), corner, CCPoint(196, 147), m_panel);
    Place(Plain("account"), corner, CCPoint(114, 153), m_form);
    Place(Plain("pawwrord"), corner, CCPoint(114, 101), m_form);
    CCNode* accountBar = Place(Stretched("bar"), corner, CCPoint(195, 153), m_form);
    m_account_box = CCEditBox::create(CCSize(218, 38), CCScale9Sprite::create());
    // m_last_account was filled by the base constructor, which runs before this body, so the box
    // starts with the stored account (empty if none was stored).
    m_account_box->setText(m_last_account.c_str());
    Place(m_account_box, centre, CCPoint(109, 19), accountBar);
    Place(Stretched("bar"), corner, CCPoint(195, 100), m_form);
    m_direct_login_button = PictureButton(
        "login_button", this, static_cast<SEL_CCControlHandler>(&CCBackgroupLoginScene::test_touchUpInsideAction));
    m_direct_login_button->setContentSize(CCSize(199, 61));
    Place(m_direct_login_button, centre, CCPoint(304.5f, 59.5f), m_form);

    if (m_form) m_form->setVisible(false);
    SetLoginVirtual();
    // Registration comes last, after every node exists. The adapter holds this pointer until the
    // destructor clears it.
    PlatFormAdapter::sharedInstance()->InitParentScene(this);
}

CCBackgroupLoginScene::~CCBackgroupLoginScene() {
    // The platform may still report a login (a re-login from its user
    // centre); it must find no scene rather than this one freed.
    if (PlatFormAdapter* adapter = PlatFormAdapter::existingInstance()) adapter->ClearParentScene(this);
}

void CCBackgroupLoginScene::Update() {
    // The base step runs every frame, including the first frame that opens the platform login.
    CCLoginScene::Update();
    // The flag is set before OpenLogin, so each scene opens the platform login at most once by
    // itself. Further openings come only from the button.
    if (m_platform_login_opened) return;
    m_platform_login_opened = true;
    PlatFormAdapter::sharedInstance()->OpenLogin();
}

void CCBackgroupLoginScene::touchUpInsideActionLogin(CCObject*, unsigned int) {
    PlatFormAdapter::sharedInstance()->OpenLogin();
}

void CCBackgroupLoginScene::touchUpInsideActionBackLogin(CCObject*, unsigned int) {
    // Shows the platform button again and hides the back button and the form, which is the same
    // state the constructor leaves.
    SetLoginVirtual();
    m_back_button->setVisible(false);
    if (m_form) m_form->setVisible(false);
}

void CCBackgroupLoginScene::test_touchUpInsideAction(CCObject*, unsigned int) {
    const std::string account = m_account_box->getText();
    // An empty box sends nothing and leaves the form as it was.
    if (account.empty()) return;
    LoginData data;
    data["plat_user_name"] = account;
    data["ditch_name"] = "188";
    // The form is hidden before the result is handed on, so it is not shown while the login
    // proceeds.
    if (m_form) m_form->setVisible(false);
    OnLoginFinsh(1, "", data);
}

void CCBackgroupLoginScene::SetLoginVirtual() {
    // The button may still be null if this runs before the constructor has created it.
    if (m_platform_login_button) m_platform_login_button->setVisible(true);
}

}  // namespace kite
