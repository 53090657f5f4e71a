// CCTextFieldTTF: the engine's editable text label.
//
// A TTF label that is also a text receiver of the keyboard (CCIMEDelegate):
// text typed while it is attached is appended, delete-backward removes the
// last UTF-8 character, and while the entered text is empty the label shows
// the placeholder, drawn in the placeholder colour. An optional delegate may
// refuse each step (attach, detach, insert, delete, draw). Attaching and
// detaching also show and hide the on-screen keyboard through the director's
// view.
//
// Characters are counted as UTF-8 lead bytes: every byte that is not a
// continuation byte (0x80 to 0xBF) counts one.
//
// Main thread only.
#pragma once

#include <string>

#include "kite/cocoa/ccTypes.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/text_input_node/CCIMEDelegate.h"

namespace kite {

class CCTextFieldTTF;

// Each answer true refuses the step; for vetoDraw, true means the delegate
// drew the field itself.
class CCTextFieldDelegate {
public:
    virtual ~CCTextFieldDelegate() {}
    virtual bool vetoAttachWithIME(CCTextFieldTTF* sender) {
        (void)sender;
        return false;
    }
    virtual bool vetoDetachWithIME(CCTextFieldTTF* sender) {
        (void)sender;
        return false;
    }
    // `length` bytes of `text`, not terminated.
    virtual bool vetoInsertText(CCTextFieldTTF* sender, const char* text, int length) {
        (void)sender;
        (void)text;
        (void)length;
        return false;
    }
    // The last character inside the field's text, `length` bytes.
    virtual bool vetoDeleteBackward(CCTextFieldTTF* sender, const char* deletedText, int length) {
        (void)sender;
        (void)deletedText;
        (void)length;
        return false;
    }
    virtual bool vetoDraw(CCTextFieldTTF* sender) {
        (void)sender;
        return false;
    }
};

// Number of UTF-8 characters: the bytes that are not continuation bytes.
int _calcCharCount(const char* pszText);

class CCTextFieldTTF : public CCLabelTTF, public CCIMEDelegate {
public:
    CCTextFieldTTF();
    ~CCTextFieldTTF() override;

    // Autoreleased, with the placeholder set when it is not null; null when
    // the label cannot be set up.
    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                                    CCTextAlignment alignment, const char* fontName,
                                                    float fontSize);
    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);

    // A non-null placeholder replaces the stored one, which the label then
    // shows.
    bool initWithPlaceHolder(const char* placeholder, const CCSize& dimensions, CCTextAlignment alignment,
                             const char* fontName, float fontSize);
    bool initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);

    // The entered text (null gives ""); the label shows it, or the
    // placeholder while it is empty.
    void setString(const char* text) override;
    // The entered text, never the placeholder.
    const char* getString() override { return m_pInputText.c_str(); }

    // Attaches to the keyboard and, when that worked, shows it.
    bool attachWithIME() override;
    // Detaches and, when that worked, hides the keyboard.
    bool detachWithIME() override;

    CCTextFieldDelegate* getDelegate() { return m_pDelegate; }
    // Not retained.
    void setDelegate(CCTextFieldDelegate* pDelegate) { m_pDelegate = pDelegate; }
    int getCharCount() const { return m_nCharCount; }
    const ccColor3B& getColorSpaceHolder() const { return m_ColorSpaceHolder; }
    void setColorSpaceHolder(const ccColor3B& color) { m_ColorSpaceHolder = color; }
    // Null gives "".
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() { return m_pPlaceHolder.c_str(); }

    void draw() override;

protected:
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    // Appends the first `length` bytes of `text` (fewer when its terminator
    // comes first).
    void insertText(const char* text, int length) override;
    void deleteBackward() override;
    const char* getContentText() override { return m_pInputText.c_str(); }

private:
    // What the label shows for the entered text.
    void showText();

    CCTextFieldDelegate* m_pDelegate = nullptr;
    int m_nCharCount = 0;
    std::string m_pInputText;
    std::string m_pPlaceHolder;
    ccColor3B m_ColorSpaceHolder = {127, 127, 127};
};

}  // namespace kite
