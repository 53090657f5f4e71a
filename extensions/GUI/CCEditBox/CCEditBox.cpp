/*
 * Implements the edit box as a control button that owns a platform text field (m_impl) and mirrors
 * every setting into it. initWithSizeAndBackgroundSprite creates the field through
 * __createSystemEditBox and wires a finished tap to touchDownAction, which opens the keyboard.
 * Setters store the value on the box, then pass it to the field when one exists. The node
 * overrides forward position, size, visibility, visit and scene entry to the field. Editing events
 * go to a delegate; once a Lua handler is registered, the box owns a CCEditBoxScriptDelegate that
 * turns those events, like the keyboard notifications, into callScriptHandler calls.
 */
#include "extensions/GUI/CCEditBox/CCEditBox.h"

#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCEditBox/CCEditBoxImpl.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {
namespace extension {

// ---------------------------------------------------------- script delegate

void CCEditBoxScriptDelegate::editBoxEditingDidBegin(CCEditBox* editBox) {
    // Each forwarder ignores a null box and passes only the event code; nothing happens unless the
    // box has a handler.
    if (editBox) editBox->callScriptHandler("CCEditBox::editBoxEditingDidBegin", eEditBoxEditingDidBegin);
}

void CCEditBoxScriptDelegate::editBoxEditingDidEnd(CCEditBox* editBox) {
    if (editBox) editBox->callScriptHandler("editBoxEditingDidEnd", eEditBoxEditingDidEnd);
}

void CCEditBoxScriptDelegate::editBoxTextChanged(CCEditBox* editBox, const std::string&) {
    // The script reads the text itself (getText).
    if (editBox) editBox->callScriptHandler("CCEditBox::editBoxTextChanged", eEditBoxTextChanged);
}

void CCEditBoxScriptDelegate::editBoxReturn(CCEditBox* editBox) {
    if (editBox) editBox->callScriptHandler("CCEditBox::editBoxReturn", eEditBoxReturn);
}

// ---------------------------------------------------------------- edit box

const char* const CCEditBox::TypeName = "CCEditBox";

// Marks the instance with TypeName through the inherited m_pszTypeName.
CCEditBox::CCEditBox() { m_pszTypeName = TypeName; }

CCEditBox::~CCEditBox() {
    // The Lua handler is released from the script engine before anything is deleted.
    unregisterEditBoxScriptHandler();
    // The field is deleted before the script delegate, so the field never holds a deleted
    // delegate.
    delete m_impl;
    m_impl = nullptr;
    delete m_scriptDelegate;
    m_scriptDelegate = nullptr;
}

// Returns null without a normal background or when initialisation fails; the failed box is deleted
// directly because it was never autoreleased.
CCEditBox* CCEditBox::create(const CCSize& size, CCScale9Sprite* normal, CCScale9Sprite* pressed,
                             CCScale9Sprite* disabled) {
    CCEditBox* box = new CCEditBox();
    if (!box->initWithSizeAndBackgroundSprite(size, normal)) {
        delete box;
        return nullptr;
    }
    if (pressed) box->setBackgroundSpriteForState(pressed, CCControlStateHighlighted);
    if (disabled) box->setBackgroundSpriteForState(disabled, CCControlStateDisabled);
    // This goes through the setContentSize override, so the field also gets the size and is placed
    // and aligned again.
    box->setContentSize(size);
    box->autorelease();
    return box;
}

// A null normal sprite fails before the button is initialised, so no field is made.
bool CCEditBox::initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* normal) {
    if (!normal || !initWithBackgroundSprite(normal)) return false;
    // The field exists from here on, so the setPosition below also places it.
    m_impl = __createSystemEditBox(this);
    m_impl->initWithSize(size);
    // The field starts with the box's default alignment: left, and centred vertically.
    m_impl->updateAlignment(m_hAlignment, m_vAlignment);
    setZoomOnTouchDown(false);
    setPreferredSize(size);
    setPosition(CCPoint(0, 0));
    // Registered for touch-up-inside, so the keyboard opens only when a tap ends inside the box.
    addTargetWithActionForControlEvents(this, static_cast<SEL_CCControlHandler>(&CCEditBox::touchDownAction),
                                        CCControlEventTouchUpInside);
    return true;
}

void CCEditBox::touchDownAction(CCObject*, unsigned int) {
    if (m_impl) m_impl->openKeyboard();
}

// m_text keeps the last text set, but getText reads from the field, so it returns what the user
// typed.
void CCEditBox::setText(const char* text) {
    if (!text) return;
    m_text = text;
    if (m_impl) m_impl->setText(text);
}

const char* CCEditBox::getText() {
    if (!m_impl) return "";
    const char* text = m_impl->getText();
    return text ? text : "";
}

void CCEditBox::setPlaceHolder(const char* text) {
    if (!text) return;
    m_placeHolder = text;
    if (m_impl) m_impl->setPlaceHolder(text);
}

// This needs the field: without one, neither the name nor the size is kept.
void CCEditBox::setFont(const char* fontName, int fontSize) {
    if (!fontName || !m_impl) return;
    m_fontName = fontName;
    // Stored as a float; clone casts it back to int, so 12 stays 12.
    m_fontSize = static_cast<float>(fontSize);
    m_impl->setFont(fontName, fontSize);
}

void CCEditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    if (fontName && m_impl) m_impl->setPlaceholderFont(fontName, fontSize);
}

void CCEditBox::setFontColor(const ccColor3B& color) {
    m_fontColor = color;
    if (m_impl) m_impl->setFontColor(color);
}

void CCEditBox::setPlaceholderFontColor(const ccColor3B& color) {
    m_placeholderFontColor = color;
    if (m_impl) m_impl->setPlaceholderFontColor(color);
}

void CCEditBox::setInputMode(EditBoxInputMode mode) {
    m_inputMode = mode;
    if (m_impl) m_impl->setInputMode(mode);
}

void CCEditBox::setInputFlag(EditBoxInputFlag flag) {
    m_inputFlag = flag;
    if (m_impl) m_impl->setInputFlag(flag);
}

void CCEditBox::setMaxLength(int maxLength) {
    m_maxLength = maxLength;
    if (m_impl) m_impl->setMaxLength(maxLength);
}

void CCEditBox::setReturnType(KeyboardReturnType type) {
    m_returnType = type;
    if (m_impl) m_impl->setReturnType(type);
}

// The bool is ignored. Both axes are sent again together, because the field takes them as a pair.
void CCEditBox::setHorizontalAlignment(CCTextAlignment alignment, bool) {
    m_hAlignment = alignment;
    if (m_impl) m_impl->updateAlignment(m_hAlignment, m_vAlignment);
}

void CCEditBox::setVerticalAlignment(CCVerticalTextAlignment alignment, bool) {
    m_vAlignment = alignment;
    if (m_impl) m_impl->updateAlignment(m_hAlignment, m_vAlignment);
}

void CCEditBox::setDelegate(CCEditBoxDelegate* delegate) {
    m_delegate = delegate;
    if (m_impl) m_impl->setDelegate(delegate);
}

// Passing the current script delegate again only reapplies it as the delegate; passing null
// deletes the old one and leaves the box with no delegate.
void CCEditBox::setScriptDelegateObject(CCEditBoxDelegate* delegate) {
    if (m_scriptDelegate && m_scriptDelegate != delegate) {
        // No dangling delegate on either side.
        if (m_delegate == m_scriptDelegate) setDelegate(nullptr);
        delete m_scriptDelegate;
    }
    // Whatever was passed becomes both the owned script delegate and the delegate of the box and
    // field, replacing any application delegate.
    m_scriptDelegate = delegate;
    setDelegate(delegate);
}

// Handler 0 means none: the old handler is released and m_scriptHandler stays 0, so
// callScriptHandler does nothing.
void CCEditBox::registerEditBoxScriptHandler(int handler) {
    if (m_scriptHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(m_scriptHandler);
        m_scriptHandler = 0;
    }
    // A script delegate is made only when there is none, so registering again reuses it.
    if (!m_scriptDelegate) setScriptDelegateObject(new CCEditBoxScriptDelegate());
    m_scriptHandler = handler;
}

// Returns early without a handler or a script engine, so events that come before registration are
// dropped.
void CCEditBox::callScriptHandler(const char* debugName, int event, bool withRise, int rise) {
    if (!m_scriptHandler) return;
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (!engine) return;
    // The script may release the box from its handler.
    retain();
    // The saved stack top is restored after the call, so the pushed function and its results leave
    // the script stack as it was.
    engine->SaveStackTop();
    engine->pushFunction(m_scriptHandler);
    if (withRise)
        engine->CallFunctionInStackTop(debugName, "InI", static_cast<unsigned int>(event), this,
                                       static_cast<unsigned int>(rise));
    else
        engine->CallFunctionInStackTop(debugName, "In", static_cast<unsigned int>(event), this);
    engine->RestoreStackTop();
    // Balances the retain. If the handler dropped every other reference, the box may be freed
    // here, so nothing follows this line.
    release();
}

// Clones into the given target, which must be an edit box. With no target, it makes a new box of
// the preferred size with a clone of the normal background, and returns null when there is no
// normal background.
CCObject* CCEditBox::clone(CCObject* target) {
    CCEditBox* copy = nullptr;
    if (target) {
        copy = dynamic_cast<CCEditBox*>(target);
        if (!copy) {
            CCLog(kLogError, "CCEditBox: cannot clone into an object of another class");
            return nullptr;
        }
    } else {
        CCScale9Sprite* normal = getBackgroundSpriteForState(CCControlStateNormal);
        copy = create(getPreferredSize(), normal ? static_cast<CCScale9Sprite*>(normal->clone(nullptr)) : nullptr);
        if (!copy) return nullptr;
    }
    // The button's own state is copied first, then the box's settings, which go through the copy's
    // field.
    CCControlButton::clone(copy);
    // Copies the text read from the field, not m_text.
    copy->setText(getText());
    copy->setFont(m_fontName.c_str(), static_cast<int>(m_fontSize));
    copy->setFontColor(m_fontColor);
    copy->setPlaceHolder(getPlaceHolder());
    copy->setInputMode(getInputMode());
    copy->setMaxLength(getMaxLength());
    copy->setInputFlag(getInputFlag());
    copy->setInputMode(getInputMode());
    copy->setReturnType(getReturnType());
    return copy;
}

// Each node override updates the button first, then mirrors the value to the field.
void CCEditBox::setPosition(const CCPoint& position) {
    CCControlButton::setPosition(position);
    if (m_impl) m_impl->setPosition(position);
}

void CCEditBox::setAnchorPoint(const CCPoint& anchor) {
    CCControlButton::setAnchorPoint(anchor);
    if (m_impl) m_impl->setAnchorPoint(anchor);
}

void CCEditBox::setVisible(bool visible) {
    CCControlButton::setVisible(visible);
    if (m_impl) m_impl->setVisible(visible);
}

void CCEditBox::setContentSize(const CCSize& size) {
    CCControlButton::setContentSize(size);
    if (!m_impl) return;
    m_impl->setContentSize(size);
    // After a size change, the field is placed and aligned again for the new size.
    m_impl->setPosition(getPosition());
    m_impl->updateAlignment(m_hAlignment, m_vAlignment);
}

void CCEditBox::visit() {
    CCControlButton::visit();
    if (m_impl) m_impl->visit();
}

void CCEditBox::onEnter() {
    CCControlButton::onEnter();
    if (m_impl) m_impl->onEnter();
}

void CCEditBox::onExit() {
    CCControlButton::onExit();
    // Leaving the scene closes the keyboard, while onEnter forwards to the field's own onEnter.
    if (m_impl) m_impl->closeKeyboard();
}

// Calls the plain node draw directly, skipping the button class's draw.
void CCEditBox::draw() { CCNode::draw(); }

void CCEditBox::keyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    // The rise is the change in the keyboard rectangle's top edge: a begin max Y of 0 and an end
    // max Y of 216 give 216, truncated to int.
    const int rise = static_cast<int>(info.end.getMaxY() - info.begin.getMaxY());
    callScriptHandler("CCEditBox::keyboardWillShow", eKeyboardWillShow, true, rise);
}

void CCEditBox::keyboardDidShow(CCIMEKeyboardNotificationInfo&) {
    callScriptHandler("CCEditBox::keyboardDidShow", eKeyboardDidShow);
}

void CCEditBox::keyboardWillHide(CCIMEKeyboardNotificationInfo&) {
    callScriptHandler("keyboardWillHide", eKeyboardWillHide);
}

void CCEditBox::keyboardDidHide(CCIMEKeyboardNotificationInfo&) {
    callScriptHandler("CCEditBox::keyboardDidHide", eKeyboardDidHide);
}

}  // namespace extension
}  // namespace kite
