/*
 * Implements the editable label, keeping the entered text and the placeholder apart. The label's
 * string is the entered text or, while that is empty, the placeholder. Insert and delete rebuild
 * the entered text and pass it through setString, which also recounts the characters. Attach and
 * detach ask the optional delegate through canAttachWithIME and canDetachWithIME, and switch the
 * keyboard through the director's view.
 */
#include "kite/text_input_node/CCTextFieldTTF.h"

#include <cstring>

#include "kite/CCDirector.h"
#include "kite/platform/CCEGLViewProtocol.h"

namespace kite {

namespace {

bool IsContinuationByte(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

void SetKeyboardState(bool open) {
    // Without a view the keyboard state is left alone, but the attach or detach result still
    // stands.
    if (CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView()) view->setIMEKeyboardState(open);
}

// A failed init releases the object made with new and yields null. A good one is autoreleased, and
// since no text has been entered yet, setPlaceHolder makes the label show the placeholder.
CCTextFieldTTF* Made(CCTextFieldTTF* field, const char* placeholder, bool ok) {
    if (!ok) {
        field->release();
        return nullptr;
    }
    field->autorelease();
    if (placeholder) field->setPlaceHolder(placeholder);
    return field;
}

}  // namespace

// For "aé", bytes 61 C3 A9, the count is 2, because only the lead byte of é counts; the bytes are
// not checked for valid UTF-8.
int _calcCharCount(const char* pszText) {
    if (!pszText) return 0;
    int count = 0;
    for (const char* p = pszText; *p; ++p) {
        if (!IsContinuationByte(static_cast<unsigned char>(*p))) ++count;
    }
    return count;
}

CCTextFieldTTF::CCTextFieldTTF() {}

CCTextFieldTTF::~CCTextFieldTTF() {}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                                         CCTextAlignment alignment, const char* fontName,
                                                         float fontSize) {
    CCTextFieldTTF* field = new CCTextFieldTTF();
    return Made(field, placeholder, field->initWithPlaceHolder("", dimensions, alignment, fontName, fontSize));
}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const char* fontName,
                                                         float fontSize) {
    CCTextFieldTTF* field = new CCTextFieldTTF();
    // This calls the label's init directly, so m_pPlaceHolder stays as it was until Made sets it.
    return Made(field, placeholder, field->CCLabelTTF::initWithString("", fontName, fontSize, 0));
}

bool CCTextFieldTTF::initWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                         CCTextAlignment alignment, const char* fontName, float fontSize) {
    if (placeholder) m_pPlaceHolder = placeholder;
    return CCLabelTTF::initWithString(m_pPlaceHolder.c_str(), fontName, fontSize, dimensions, alignment, 0);
}

bool CCTextFieldTTF::initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize) {
    if (placeholder) m_pPlaceHolder = placeholder;
    return CCLabelTTF::initWithString(m_pPlaceHolder.c_str(), fontName, fontSize, 0);
}

void CCTextFieldTTF::showText() {
    CCLabelTTF::setString(m_pInputText.empty() ? m_pPlaceHolder.c_str() : m_pInputText.c_str());
}

void CCTextFieldTTF::setString(const char* text) {
    m_pInputText = text ? text : "";
    showText();
    // The count is taken from the whole text, so every path through here leaves it matching the
    // entered text.
    m_nCharCount = _calcCharCount(m_pInputText.c_str());
}

void CCTextFieldTTF::setPlaceHolder(const char* text) {
    m_pPlaceHolder = text ? text : "";
    if (m_pInputText.empty()) CCLabelTTF::setString(m_pPlaceHolder.c_str());
}

bool CCTextFieldTTF::attachWithIME() {
    const bool attached = CCIMEDelegate::attachWithIME();
    if (attached) SetKeyboardState(true);
    return attached;
}

bool CCTextFieldTTF::detachWithIME() {
    const bool detached = CCIMEDelegate::detachWithIME();
    if (detached) SetKeyboardState(false);
    return detached;
}

bool CCTextFieldTTF::canAttachWithIME() { return !m_pDelegate || !m_pDelegate->vetoAttachWithIME(this); }

bool CCTextFieldTTF::canDetachWithIME() { return !m_pDelegate || !m_pDelegate->vetoDetachWithIME(this); }

void CCTextFieldTTF::insertText(const char* text, int length) {
    if (!text || length < 1) return;
    // The length comes from the platform or a script: never read past the
    // text's terminator.
    const std::string inserted(text, strnlen(text, static_cast<size_t>(length)));
    // For a length of 10 and the text "ab", only 2 bytes are kept; a text that starts with its
    // terminator keeps none and is dropped below.
    const int bytes = static_cast<int>(inserted.size());
    if (bytes < 1) return;
    // The delegate sees the clipped, terminated bytes, and a veto leaves the text and the count
    // unchanged.
    if (m_pDelegate && m_pDelegate->vetoInsertText(this, inserted.c_str(), bytes)) return;
    m_nCharCount += _calcCharCount(inserted.c_str());
    setString((m_pInputText + inserted).c_str());
}

void CCTextFieldTTF::deleteBackward() {
    const size_t length = m_pInputText.size();
    if (length == 0) return;
    // The last character: its continuation bytes back to its lead byte. A
    // text of continuation bytes only (a script may set one) has no lead
    // byte, so the walk stops at the start and the whole text goes.
    size_t last = 1;
    while (last < length && IsContinuationByte(static_cast<unsigned char>(m_pInputText[length - last]))) ++last;
    // For "aé" (3 bytes) the walk stops at C3, so last is 2 and the delegate is shown the bytes C3
    // A9.
    if (m_pDelegate &&
        m_pDelegate->vetoDeleteBackward(this, m_pInputText.c_str() + length - last, static_cast<int>(last)))
        return;
    // When the whole text goes, it is cleared directly and the placeholder shown, without a call
    // to setString.
    if (last >= length) {
        m_pInputText.clear();
        m_nCharCount = 0;
        CCLabelTTF::setString(m_pPlaceHolder.c_str());
        return;
    }
    setString(m_pInputText.substr(0, length - last).c_str());
}

void CCTextFieldTTF::draw() {
    // A veto means the delegate drew the field itself, so the label's own drawing is skipped.
    if (m_pDelegate && m_pDelegate->vetoDraw(this)) return;
    if (!m_pInputText.empty()) {
        CCLabelTTF::draw();
        return;
    }
    // The placeholder colour is swapped in only for this draw and the caller's colour is put back,
    // so getColor keeps reporting it.
    const ccColor3B colour = getColor();
    setColor(m_ColorSpaceHolder);
    CCLabelTTF::draw();
    setColor(colour);
}

}  // namespace kite
