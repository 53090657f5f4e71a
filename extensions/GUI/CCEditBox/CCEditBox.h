// CCEditBox: the single-line text input control, a push button over a
// nine-slice background that edits its text in the host's text field.
//
// While idle, two labels inside the box show its text (masked in secure
// entry) or its placeholder; a finished tap inside opens the keyboard, the
// field takes the focus and a label standing for the field shows what is
// typed; when editing ends the idle labels come back. Editing events go to
// one delegate: an object of the application's, or the script delegate that
// forwards them to the box's Lua handler. The box also hears every keyboard
// show and hide (it is an IME receiver) and reports them to its handler,
// whether or not it is the box being edited.
//
// Script calls (event code "I", box "n"): 1 will-show (with the keyboard's
// rise, "InI"), 2 did-show, 3 will-hide, 4 did-hide, 6 editing began,
// 7 editing ended, 8 text changed (the script reads the text), 9 return.
// Every end of editing gives 7 then 9, not only the return key.
#pragma once

#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "kite/text_input_node/CCIMEDelegate.h"

namespace kite {
namespace extension {

class CCEditBox;
class CCEditBoxImpl;
class CCScale9Sprite;

// The three settings hold any int: a layout or a script may hand the box a
// number with no name, which it keeps and passes on (the text field treats
// it as the default), so the enumerations are int-wide.
enum EditBoxInputMode : int {
    kEditBoxInputModeAny = 0,
    kEditBoxInputModeEmailAddr = 1,
    kEditBoxInputModeNumeric = 2,
    kEditBoxInputModePhoneNumber = 3,
    kEditBoxInputModeUrl = 4,
    kEditBoxInputModeDecimal = 5,
    kEditBoxInputModeSingleLine = 6,
};

enum EditBoxInputFlag : int {
    kEditBoxInputFlagPassword = 0,
    kEditBoxInputFlagSensitive = 1,
    kEditBoxInputFlagInitialCapsWord = 2,
    kEditBoxInputFlagInitialCapsSentence = 3,
    kEditBoxInputFlagInitialCapsAllCharacters = 4,
};

enum KeyboardReturnType : int {
    kKeyboardReturnTypeDefault = 0,
    kKeyboardReturnTypeDone = 1,
    kKeyboardReturnTypeSend = 2,
    kKeyboardReturnTypeSearch = 3,
    kKeyboardReturnTypeGo = 4,
};

// The codes the script handler gets; 0 and 5 only name the two groups.
enum {
    eKeyboardStateEventType = 0,
    eKeyboardWillShow = 1,
    eKeyboardDidShow = 2,
    eKeyboardWillHide = 3,
    eKeyboardDidHide = 4,
    eEditBoxEditingEventType = 5,
    eEditBoxEditingDidBegin = 6,
    eEditBoxEditingDidEnd = 7,
    eEditBoxTextChanged = 8,
    eEditBoxReturn = 9,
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

// Forwards every editing event to the script handler of the box it is
// told about.
class CCEditBoxScriptDelegate : public CCEditBoxDelegate {
public:
    void editBoxEditingDidBegin(CCEditBox* editBox) override;
    void editBoxEditingDidEnd(CCEditBox* editBox) override;
    void editBoxTextChanged(CCEditBox* editBox, const std::string& text) override;
    void editBoxReturn(CCEditBox* editBox) override;
};

class CCEditBox : public CCControlButton, public CCIMEDelegate {
public:
    static const char* const TypeName;
    KITE_MEM_POOL_DECLARE();

    CCEditBox();
    ~CCEditBox() override;

    // The normal background is required (null gives null); the pressed and
    // disabled ones become the highlighted and disabled backgrounds.
    static CCEditBox* create(const CCSize& size, CCScale9Sprite* normal, CCScale9Sprite* pressed = nullptr,
                             CCScale9Sprite* disabled = nullptr);
    bool initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* normal);

    // Null strings and names are ignored.
    void setText(const char* text);
    // "" without a field text.
    const char* getText();
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const { return m_placeHolder.c_str(); }
    void setFont(const char* fontName, int fontSize);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setFontColor(const ccColor3B& color);
    void setPlaceholderFontColor(const ccColor3B& color);
    void setInputMode(EditBoxInputMode mode);
    EditBoxInputMode getInputMode() const { return m_inputMode; }
    void setInputFlag(EditBoxInputFlag flag);
    EditBoxInputFlag getInputFlag() const { return m_inputFlag; }
    // In width units (a Latin letter half, a Chinese character one); below
    // 1: no limit.
    void setMaxLength(int maxLength);
    int getMaxLength() const { return m_maxLength; }
    void setReturnType(KeyboardReturnType type);
    KeyboardReturnType getReturnType() const { return m_returnType; }
    void setHorizontalAlignment(CCTextAlignment alignment, bool unused = true);
    CCTextAlignment getHorizontalAlignment() const { return m_hAlignment; }
    void setVerticalAlignment(CCVerticalTextAlignment alignment, bool unused = true);
    CCVerticalTextAlignment getVerticalAlignment() const { return m_vAlignment; }

    // Not owned.
    void setDelegate(CCEditBoxDelegate* delegate);
    CCEditBoxDelegate* getDelegate() const { return m_delegate; }
    // Owned: replaces (and deletes) the previous script delegate and
    // becomes the delegate.
    void setScriptDelegateObject(CCEditBoxDelegate* delegate);

    CCEditBoxImpl* getImpl() const { return m_impl; }
    // Opens the keyboard; a finished tap inside calls it.
    void touchDownAction(CCObject* sender, unsigned int event);

    CCObject* clone(CCObject* target) override;
    void setPosition(const CCPoint& position) override;
    void setAnchorPoint(const CCPoint& anchor) override;
    void setContentSize(const CCSize& size) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void draw() override;
    void visit() override;

    void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) override;

    // The old handler is released from the script engine; one script
    // delegate is made for the first.
    virtual void registerEditBoxScriptHandler(int handler);
    virtual void unregisterEditBoxScriptHandler() { registerEditBoxScriptHandler(0); }
    int getEditBoxScriptHandler() const { return m_scriptHandler; }

    // Calls the script handler with an event code and this box (and the
    // rise for will-show); nothing without a handler.
    void callScriptHandler(const char* debugName, int event, bool withRise = false, int rise = 0);

private:
    CCEditBoxImpl* m_impl = nullptr;
    CCEditBoxDelegate* m_delegate = nullptr;
    CCEditBoxDelegate* m_scriptDelegate = nullptr;
    CCTextAlignment m_hAlignment = kCCTextAlignmentLeft;
    CCVerticalTextAlignment m_vAlignment = kCCVerticalTextAlignmentCenter;
    EditBoxInputMode m_inputMode = kEditBoxInputModeSingleLine;
    EditBoxInputFlag m_inputFlag = kEditBoxInputFlagInitialCapsAllCharacters;
    KeyboardReturnType m_returnType = kKeyboardReturnTypeDefault;
    std::string m_text;
    std::string m_placeHolder;
    ccColor3B m_fontColor = {255, 255, 255};
    ccColor3B m_placeholderFontColor = {255, 255, 255};
    int m_maxLength = 0;
    std::string m_fontName;
    float m_fontSize = 12;
    int m_scriptHandler = 0;
};

}  // namespace extension
}  // namespace kite
