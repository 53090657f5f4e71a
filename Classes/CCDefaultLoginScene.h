// CCDefaultLoginScene: the login scene of a game whose login modes do not
// ask for the channel platform. Over the scrolling background of the token
// login scene it shows a form (logo, account field filled with the last
// account, password field, a check box and two buttons) on a panel in render
// group 100. Either button logs in with the typed account alone, through the
// token request; an empty account does nothing, and the password and the
// check box never leave the form. While the keyboard is up the panel slides
// up 220 points over 0.2 s, and down again after; each slide starts where
// the panel is when the event comes.
//
// Every picture comes from "/res/loading/login_new.csprite". Main thread
// only.
#pragma once

#include <string>

#include "Classes/CCLoginScene.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"

namespace kite {

namespace extension {
class CCControl;
class CCControlButton;
class CCControlCheckButton;
}  // namespace extension

class CCDefaultLoginScene : public CCLoginScene, public extension::CCEditBoxDelegate {
public:
    static constexpr int kPanelGroup = 100;
    // How far and how fast the form makes room for the keyboard.
    static constexpr float kKeyboardLift = 220;
    static constexpr float kKeyboardMoveSeconds = 0.2f;

    static CCDefaultLoginScene* create();

    CCDefaultLoginScene();
    ~CCDefaultLoginScene() override;

    void editBoxEditingDidBegin(extension::CCEditBox* editBox) override;
    void editBoxEditingDidEnd(extension::CCEditBox* editBox) override;
    void editBoxTextChanged(extension::CCEditBox* editBox, const std::string& text) override;
    void editBoxReturn(extension::CCEditBox* editBox) override;

    // Both buttons: logs in with the account box's text, if any.
    void touchUpInsideAction(CCObject* sender, unsigned int controlEvent);

    // A run given an account (a robot) types it and presses the login button.
    void LoginAs(const std::string& account);

    extension::CCControl* GetPanel() const { return m_panel; }
    extension::CCEditBox* GetAccountBox() const { return m_account_box; }
    extension::CCEditBox* GetPasswordBox() const { return m_password_box; }
    extension::CCControlButton* GetLoginButton() const { return m_login_button; }
    extension::CCControlButton* GetRegisterButton() const { return m_register_button; }
    extension::CCControlCheckButton* GetCheckButton() const { return m_check_button; }

private:
    void MovePanel(float dy);

    extension::CCEditBox* m_account_box = nullptr;   // retained
    extension::CCEditBox* m_password_box = nullptr;  // retained
    extension::CCControl* m_panel = nullptr;
    // Parts of the form, held by it.
    extension::CCControlButton* m_login_button = nullptr;
    extension::CCControlButton* m_register_button = nullptr;
    extension::CCControlCheckButton* m_check_button = nullptr;
};

}  // namespace kite
