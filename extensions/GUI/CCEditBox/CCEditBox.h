// CCEditBox: the single-line text input control, and CCEditBoxDelegate, the
// interface its editing events go to.
//
// For now a recording stand-in: a push button that keeps its text, its input
// flag and its delegate. There is no platform text field behind it: a test
// begins and ends an edit (BeginEditingForTest, EndEditingForTest), which
// tells the delegate as a tap and the keyboard's close would. The
// interface-controls issue replaces it in place.
#pragma once

#include <string>

#include "extensions/GUI/CCControlExtension/CCControlButton.h"

namespace kite {
namespace extension {

class CCEditBox;
class CCScale9Sprite;

enum EditBoxInputFlag {
    kEditBoxInputFlagPassword = 0,
    kEditBoxInputFlagSensitive = 1,
    kEditBoxInputFlagInitialCapsWord = 2,
    kEditBoxInputFlagInitialCapsSentence = 3,
    kEditBoxInputFlagInitialCapsAllCharacters = 4,
};

class CCEditBoxDelegate {
public:
    virtual ~CCEditBoxDelegate() {}
    virtual void editBoxEditingDidBegin(CCEditBox* editBox) { (void)editBox; }
    virtual void editBoxEditingDidEnd(CCEditBox* editBox) { (void)editBox; }
    virtual void editBoxTextChanged(CCEditBox* editBox, const std::string& text) {
        (void)editBox;
        (void)text;
    }
    virtual void editBoxReturn(CCEditBox* editBox) = 0;
};

// mempool-roster: stand-in
class CCEditBox : public CCControlButton {
public:
    // The normal background is required (null gives null); the pressed and
    // disabled ones become the highlighted and disabled backgrounds.
    static CCEditBox* create(const CCSize& size, CCScale9Sprite* normal, CCScale9Sprite* pressed = nullptr,
                             CCScale9Sprite* disabled = nullptr);

    void setText(const char* text) { m_text = text ? text : ""; }
    const char* getText() const { return m_text.c_str(); }
    void setInputFlag(EditBoxInputFlag flag) { m_inputFlag = flag; }
    EditBoxInputFlag getInputFlag() const { return m_inputFlag; }
    // Not owned.
    void setDelegate(CCEditBoxDelegate* delegate) { m_delegate = delegate; }
    CCEditBoxDelegate* getDelegate() const { return m_delegate; }

    // The delegate hears that editing began or ended.
    void BeginEditingForTest();
    void EndEditingForTest();

private:
    std::string m_text;
    EditBoxInputFlag m_inputFlag = kEditBoxInputFlagInitialCapsAllCharacters;
    CCEditBoxDelegate* m_delegate = nullptr;
};

}  // namespace extension
}  // namespace kite
