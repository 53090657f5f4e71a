#include "kite/platform/linux/CustomUITextField.h"

#include <algorithm>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCEGLViewProtocol.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/platform/linux/EAGLView.h"

namespace kite {

const char* const CustomUITextField::kClassName = "CustomUITextField";

CustomUITextField::CustomUITextField(const CCRect& frame) : m_frame(frame) {}

CustomUITextField::~CustomUITextField() {
    // Gone without a word to a delegate that may be going too.
    m_delegate = nullptr;
    HostResponder::resignFirstResponder();
}

Utf16String CustomUITextField::FromUtf8(const std::string& utf8) {
    bool replaced = false;
    Utf16String text = Utf8ToUtf16(utf8, &replaced);
    if (replaced) CCLog(kLogWarning, "CustomUITextField: text that is not UTF-8, replaced by U+FFFD");
    return text;
}

bool CustomUITextField::becomeFirstResponder() {
    if (m_editing && isFirstResponder()) return true;
    if (m_delegate && !m_delegate->textFieldShouldBeginEditing(this)) return false;
    m_editing = true;
    if (!HostResponder::becomeFirstResponder()) {
        m_editing = false;
        return false;
    }
    return true;
}

bool CustomUITextField::resignFirstResponder() {
    if (!m_editing) return HostResponder::resignFirstResponder();
    // A composition still open is kept, as the keyboard going away commits it.
    if (m_hasMarked) {
        replaceText(m_text.size(), 0, m_marked);
        m_marked.clear();
        m_hasMarked = false;
    }
    if (m_delegate && !m_delegate->textFieldShouldEndEditing(this)) return false;
    m_editing = false;
    return HostResponder::resignFirstResponder();
}

bool CustomUITextField::change(size_t location, size_t length, const Utf16String& replacement) {
    if (m_delegate && !m_delegate->shouldChangeCharactersInRange(this, location, length, replacement)) return false;
    replaceText(location, length, replacement);
    if (m_delegate) m_delegate->textFieldEditingChanged(this);
    return true;
}

void CustomUITextField::replaceText(size_t location, size_t length, const Utf16String& replacement) {
    location = std::min(location, m_text.size());
    length = std::min(length, m_text.size() - location);
    // A change at the end after a whole code point: the UTF-8 of the text
    // before it stays as it is (a pair is never cut there), and only the
    // units taken away and put in are converted.
    const bool atEnd = location + length == m_text.size();
    const char16_t before = location > 0 ? m_text[location - 1] : 0;
    if (atEnd && !(before >= 0xD800 && before <= 0xDBFF)) {
        const size_t gone = Utf16ToUtf8(m_text.substr(location)).size();
        m_utf8.resize(m_utf8.size() - std::min(gone, m_utf8.size()));
        m_text.replace(location, length, replacement);
        m_utf8 += Utf16ToUtf8(replacement);
        return;
    }
    m_text.replace(location, length, replacement);
    m_utf8 = Utf16ToUtf8(m_text);
}

void CustomUITextField::insertText(const std::string& utf8) {
    m_marked.clear();
    m_hasMarked = false;
    change(m_text.size(), 0, FromUtf8(utf8));
}

void CustomUITextField::deleteBackward() {
    if (m_hasMarked) {
        m_marked.clear();
        m_hasMarked = false;
        if (m_delegate) m_delegate->textFieldEditingChanged(this);
        return;
    }
    if (m_text.empty()) return;
    const size_t start = LastComposedSequenceStart(m_text);
    change(start, m_text.size() - start, Utf16String());
}

void CustomUITextField::setMarkedText(const std::string& utf8) {
    const Utf16String marked = FromUtf8(utf8);
    // Checked as the insertion it would become, so a composition never
    // shows more than the field could take.
    if (!marked.empty() && m_delegate &&
        !m_delegate->shouldChangeCharactersInRange(this, m_text.size(), 0, marked))
        return;
    m_marked = marked;
    m_hasMarked = !marked.empty();
    // The composition shows as it grows, as a device's field fires its
    // editing-changed event for it.
    if (m_delegate) m_delegate->textFieldEditingChanged(this);
}

void CustomUITextField::unmarkText() {
    if (!m_hasMarked) return;
    const Utf16String marked = m_marked;
    m_marked.clear();
    m_hasMarked = false;
    change(m_text.size(), 0, marked);
}

void CustomUITextField::returnKey() {
    unmarkText();
    if (m_delegate) m_delegate->textFieldShouldReturn(this);
}

void CustomUITextField::setText(const std::string& utf8) { setText16(FromUtf8(utf8)); }

void CustomUITextField::setText16(const Utf16String& text) {
    m_text = text;
    m_utf8 = Utf16ToUtf8(m_text);
    m_marked.clear();
    m_hasMarked = false;
}

CCRect CustomUITextField::textRect() const {
    float scaleX = 1;
    if (CCEGLView* view = CCEGLView::sharedOpenGLView()) scaleX = view->getScaleX();
    float content = 1;
    if (EAGLViewInput* platform = EAGLViewInput::windowView()) content = platform->contentScaleFactor();
    if (content <= 0) content = 1;
    const float inset = 5 * scaleX / content;
    return CCRectMake(inset, inset, m_frame.size.width - 2 * inset, m_frame.size.height - 2 * inset);
}

}  // namespace kite
