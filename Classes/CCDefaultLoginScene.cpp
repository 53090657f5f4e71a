/*
 * Builds the account form in the constructor and wires both of its buttons to one login handler.
 * The two edit boxes are retained and use the scene as their delegate, so the start and end of
 * keyboard editing move the panel. The destructor undoes both steps. LoginAs drives the same login
 * path a tap would. A login passes only the typed account to OnLoginFinsh.
 */
#include "Classes/CCDefaultLoginScene.h"

#include "Classes/LoginForm.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/sprite_nodes/CCSpriteUI.h"

namespace kite {

using namespace extension;
using login_form::kPictures;
using login_form::Place;
using login_form::Plain;
using login_form::Stretched;

CCDefaultLoginScene* CCDefaultLoginScene::create() {
    CCDefaultLoginScene* scene = new CCDefaultLoginScene();
    scene->autorelease();
    return scene;
}

CCDefaultLoginScene::CCDefaultLoginScene() {
    const CCPoint corner(0, 0);
    const CCPoint centre(0.5f, 0.5f);

    m_panel = CCControl::create();
    m_panel->setAnchorPoint(centre);
    m_panel->setPosition(CCPoint(-480, -320));
    m_panel->setContentSize(CCSize(960, 640));
    addToRenderGroup(m_panel, kPanelGroup, 0, 0);

    Place(Stretched("logo"), corner, CCPoint(402, 398), m_panel);
    CCNode* form = Place(Stretched("back"), corner, CCPoint(196, 147), m_panel);
    Place(Plain("account"), corner, CCPoint(114, 153), form);
    Place(Plain("pawwrord"), corner, CCPoint(114, 101), form);
    CCNode* accountBar = Place(Stretched("bar"), corner, CCPoint(195, 153), form);

    m_account_box = CCEditBox::create(CCSize(218, 38), CCScale9Sprite::create());
    // The scene keeps a reference of its own, so the box pointers stay valid even if the tree lets
    // the boxes go. The destructor gives this reference back.
    m_account_box->retain();
    // As delegate, the scene gets the begin and end editing events that slide the panel.
    m_account_box->setDelegate(this);
    Place(m_account_box, centre, CCPoint(109, 19), accountBar);

    m_check_button = CCControlCheckButton::create();
    m_check_button->setBackgroundSpriteForState(Plain("unchoose"), CCControlStateNormal);
    m_check_button->setBackgroundSpriteForState(Plain("choose"), CCControlStateSelected);
    // The check button is placed directly rather than through Place, and it joins the form only if
    // the form exists.
    m_check_button->setPosition(CCPoint(419, 98));
    if (form) form->addChild(m_check_button);

    CCNode* passwordBar = Place(Stretched("bar"), corner, CCPoint(195, 100), form);
    m_password_box = CCEditBox::create(CCSize(218, 38), CCScale9Sprite::create());
    m_password_box->retain();
    m_password_box->setDelegate(this);
    // The password box masks what is typed. Its text is never read in this file.
    m_password_box->setInputFlag(kEditBoxInputFlagPassword);
    Place(m_password_box, centre, CCPoint(109, 19), passwordBar);

    Place(Plain("r_password"), corner, CCPoint(467, 102), form);

    m_login_button = CCControlButton::create();
    m_login_button->setBackgroundSpriteForState(Stretched("login_button"), CCControlStateNormal);
    m_login_button->setBackgroundSpriteForState(Stretched("login_button"), CCControlStateHighlighted);
    m_login_button->setContentSize(CCSize(199, 61));
    Place(m_login_button, centre, CCPoint(304.5f, 59.5f), form);

    m_register_button = CCControlButton::create();
    m_register_button->setBackgroundSpriteForState(Stretched("register"), CCControlStateNormal);
    m_register_button->setBackgroundSpriteForState(Stretched("register"), CCControlStateHighlighted);
    m_register_button->setPreferredSize(CCSize(140, 126), true);
    m_register_button->setAdjustBackgroundImage(false, false);
    // The register button sits on the panel rather than the form, in the lower right of the design
    // area.
    Place(m_register_button, centre, CCPoint(876.5f, 99), m_panel);

    const SEL_CCControlHandler login = static_cast<SEL_CCControlHandler>(&CCDefaultLoginScene::touchUpInsideAction);
    m_login_button->addTargetWithActionForControlEvents(this, login, CCControlEventTouchUpInside);
    // Both buttons share one handler, so registering behaves exactly like logging in.
    m_register_button->addTargetWithActionForControlEvents(this, login, CCControlEventTouchUpInside);

    // m_last_account comes from the base constructor, which runs before this body.
    m_account_box->setText(m_last_account.c_str());
}

CCDefaultLoginScene::~CCDefaultLoginScene() {
    // A box kept alive elsewhere must not call back into a freed scene.
    for (CCEditBox* box : {m_account_box, m_password_box}) {
        if (!box) continue;
        // The delegate is cleared before the release, so a box that outlives the scene calls back
        // into nothing.
        box->setDelegate(nullptr);
        box->release();
    }
}

void CCDefaultLoginScene::touchUpInsideAction(CCObject*, unsigned int) {
    const std::string account = m_account_box->getText();
    // An empty account sends nothing.
    if (account.empty()) return;
    LoginData data;
    data["plat_user_name"] = account;
    OnLoginFinsh(1, "", data);
}

void CCDefaultLoginScene::LoginAs(const std::string& account) {
    m_account_box->setText(account.c_str());
    // Firing the button's event, instead of calling the handler directly, runs every target
    // attached to the button, just as a real tap does.
    m_login_button->sendActionsForControlEvents(CCControlEventTouchUpInside);
}

void CCDefaultLoginScene::MovePanel(float dy) {
    const CCPoint at = m_panel->getPosition();
    // CCMoveTo heads for an absolute point worked out from the current position. For example, from
    // y = -320 editing start moves the panel to -100, and editing end from there moves it back to
    // -320.
    m_panel->runAction(CCMoveTo::create(kKeyboardMoveSeconds, CCPoint(at.x, at.y + dy)));
}

void CCDefaultLoginScene::editBoxEditingDidBegin(CCEditBox*) { MovePanel(kKeyboardLift); }

void CCDefaultLoginScene::editBoxEditingDidEnd(CCEditBox*) { MovePanel(-kKeyboardLift); }

// Typing and pressing return move nothing; only the start and end of editing do.
void CCDefaultLoginScene::editBoxTextChanged(CCEditBox*, const std::string&) {}

void CCDefaultLoginScene::editBoxReturn(CCEditBox*) {}

}  // namespace kite
