// CustomUITextField: the edit box's native text field on the host.
//
// The edit box makes one per box and puts it among the platform view's
// subviews (EAGLView::addSubview). It keeps what a device's text field
// keeps: its text as UTF-16 units, a composition in progress (marked text,
// kept apart from the text until committed), secure entry, the keyboard
// kind, the return key, autocorrection and capitals as the platform's
// numbers, the font, the text colour, the content alignments, a hidden flag
// and its frame in screen points. It has no pixels of its own: the edit box
// shows its text.
//
// What the user types reaches the field holding the keyboard focus
// (HostInput routes it here) and goes through the delegate first:
//
//   insertText t     change (end, 0) → t; replaces the composition if any
//   deleteBackward   change (last composed sequence) → ""
//   setMarkedText t  the composition becomes t (checked as an insertion)
//   unmarkText       the composition is inserted
//   returnKey        the composition is inserted, then "should return?"
//
// Taking the focus asks "should begin?" first and brings up the keyboard;
// giving it up asks "should end?" first.
//
// The field keeps its text in UTF-8 as well, changed with the UTF-16 units
// at the end where typing changes them: a keystroke costs what it changes,
// however long the text, and the text is read without a conversion.
// Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "kite/platform/linux/HostKeyboard.h"
#include "kite/platform/linux/Utf16Text.h"

namespace kite {

class CustomUITextField;

class CustomUITextFieldDelegate {
public:
    virtual ~CustomUITextFieldDelegate() {}
    virtual bool textFieldShouldBeginEditing(CustomUITextField*) { return true; }
    virtual bool textFieldShouldEndEditing(CustomUITextField*) { return true; }
    virtual bool textFieldShouldReturn(CustomUITextField*) { return true; }
    // The units [location, location + length) of the text would become
    // `replacement`; false refuses (the delegate may set the text itself).
    virtual bool shouldChangeCharactersInRange(CustomUITextField*, size_t location, size_t length,
                                               const Utf16String& replacement) {
        (void)location, (void)length, (void)replacement;
        return true;
    }
    // The text or the composition changed through typing.
    virtual void textFieldEditingChanged(CustomUITextField*) {}
};

class CustomUITextField : public HostResponder {
public:
    static const char* const kClassName;  // "CustomUITextField"

    // The platform's numbers.
    enum KeyboardType { kKeyboardDefault = 0, kKeyboardNumbersAndPunctuation = 2, kKeyboardURL = 3,
                        kKeyboardPhonePad = 5, kKeyboardEmailAddress = 7, kKeyboardDecimalPad = 8 };
    enum ReturnKeyType { kReturnDefault = 0, kReturnGo = 1, kReturnSearch = 6, kReturnSend = 7, kReturnDone = 9 };
    enum { kAutocorrectionNo = 1 };
    enum { kCapitalsWords = 1, kCapitalsSentences = 2, kCapitalsAll = 3 };
    // Horizontal: left 1, centre 0, right 2; vertical: top 1, centre 0, bottom 2.
    enum { kAlignCentre = 0, kAlignLeftOrTop = 1, kAlignRightOrBottom = 2 };

    struct Colour {
        float r = 0, g = 0, b = 0, a = 1;
    };

    explicit CustomUITextField(const CCRect& frame = CCRect());
    ~CustomUITextField() override;

    const char* className() const override { return kClassName; }
    bool canBecomeFirstResponder() override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const { return m_editing; }

    void setDelegate(CustomUITextFieldDelegate* delegate) { m_delegate = delegate; }

    // ---- typing (HostInput)
    void insertText(const std::string& utf8);
    void deleteBackward();
    void setMarkedText(const std::string& utf8);
    void unmarkText();
    void returnKey();

    // ---- text: set directly, no delegate asked; drops any composition.
    void setText(const std::string& utf8);
    void setText16(const Utf16String& text);
    // Until the text next changes.
    const std::string& text() const { return m_utf8; }
    const Utf16String& text16() const { return m_text; }
    bool hasMarkedText() const { return m_hasMarked; }
    const Utf16String& markedText() const { return m_marked; }

    // ---- look and behaviour
    bool secureTextEntry = false;
    int keyboardType = kKeyboardDefault;
    int returnKeyType = kReturnDefault;
    int autocorrectionType = 0;
    int autocapitalizationType = 0;
    std::string fontName;
    float fontSize = 0;
    Colour textColor{1, 1, 1, 1};
    int contentHorizontalAlignment = kAlignLeftOrTop;
    int contentVerticalAlignment = kAlignCentre;
    bool hidden = true;

    const CCRect& frame() const { return m_frame; }
    void setFrame(const CCRect& frame) { m_frame = frame; }
    // The frame's bounds inset on every side by 5 × the engine view's x
    // scale / the platform view's content scale.
    CCRect textRect() const;

private:
    // Asks the delegate, applies an agreed change, tells of it.
    bool change(size_t location, size_t length, const Utf16String& replacement);
    // Replaces units of the text, and the UTF-8 text with them.
    void replaceText(size_t location, size_t length, const Utf16String& replacement);
    static Utf16String FromUtf8(const std::string& utf8);

    Utf16String m_text;
    std::string m_utf8;  // m_text in UTF-8
    Utf16String m_marked;
    bool m_hasMarked = false;
    bool m_editing = false;
    CCRect m_frame;
    CustomUITextFieldDelegate* m_delegate = nullptr;
};

}  // namespace kite
