// The recording stand-ins of the interface controls the application builds:
// the control base, push button, check button, edit box and the nine-slice
// sprites (headers in extensions/GUI/CCControlExtension and
// extensions/GUI/CCEditBox).
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/support/StandInRecord.h"

namespace kite {

namespace extension {

namespace {
bool g_failCreation = false;

// Replaces the retained object of a state's slot.
template <typename T>
void Keep(std::map<unsigned int, T*>& slots, unsigned int state, T* object) {
    if (object) object->retain();
    auto found = slots.find(state);
    if (found != slots.end()) {
        found->second->release();
        slots.erase(found);
    }
    if (object) slots[state] = object;
}

template <typename T>
T* Find(const std::map<unsigned int, T*>& slots, unsigned int state) {
    auto found = slots.find(state);
    return found == slots.end() ? nullptr : found->second;
}

template <typename T>
void ReleaseAll(std::map<unsigned int, T*>& slots) {
    for (auto& slot : slots) slot.second->release();
    slots.clear();
}
}  // namespace

CCScale9Sprite* CCScale9Sprite::create() {
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    return sprite;
}

void CCScale9SpriteUI::SetFailCreation(bool fail) { g_failCreation = fail; }

CCScale9SpriteUI* CCScale9SpriteUI::create() {
    if (g_failCreation) return nullptr;
    CCScale9SpriteUI* sprite = new CCScale9SpriteUI();
    sprite->autorelease();
    return sprite;
}

CCScale9SpriteUI* CCScale9SpriteUI::createWithResCSpriteLoader(const char* package, const char* piece) {
    CCScale9SpriteUI* sprite = create();
    if (!sprite) return nullptr;
    sprite->m_package = package ? package : "";
    sprite->m_piece = piece ? piece : "";
    if (doubles::IsRecording())
        doubles::Note("CCScale9SpriteUI(" + sprite->m_package + "," + sprite->m_piece + ")");
    return sprite;
}

// Controls are placed by their centre, unlike the plain layer.
CCControl::CCControl() {
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCControl* CCControl::create() {
    CCControl* control = new CCControl();
    control->autorelease();
    return control;
}

void CCControl::addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                    unsigned int events) {
    m_bindings.push_back({target, action, events});
}

void CCControl::sendActionsForControlEvents(unsigned int events) {
    // A handler may bind more targets or drop this control: work on a copy
    // and keep the control alive until the last call returns.
    retain();
    const std::vector<Binding> bindings = m_bindings;
    for (const Binding& b : bindings)
        if ((b.events & events) && b.target && b.action) (b.target->*b.action)(this, events & b.events);
    release();
}

CCControlButton::~CCControlButton() { ReleaseAll(m_backgrounds); }

CCControlButton* CCControlButton::create() {
    CCControlButton* button = new CCControlButton();
    button->autorelease();
    return button;
}

void CCControlButton::setTitleForState(CCString* title, unsigned int state, bool) {
    if (title) m_titles[state] = title->getCString();
    else m_titles.erase(state);
}

const char* CCControlButton::getTitleForState(unsigned int state) const {
    auto found = m_titles.find(state);
    return found == m_titles.end() ? nullptr : found->second.c_str();
}

void CCControlButton::setTitleColorForState(const ccColor3B& color, unsigned int state) { m_titleColors[state] = color; }

ccColor3B CCControlButton::getTitleColorForState(unsigned int state) const {
    auto found = m_titleColors.find(state);
    return found == m_titleColors.end() ? ccc3(255, 255, 255) : found->second;
}

void CCControlButton::setBackgroundSpriteForState(CCScale9Sprite* sprite, unsigned int state) {
    Keep(m_backgrounds, state, sprite);
}

CCScale9Sprite* CCControlButton::getBackgroundSpriteForState(unsigned int state) const {
    return Find(m_backgrounds, state);
}

void CCControlButton::setPreferredSize(const CCSize& size, bool) { m_preferredSize = size; }

void CCControlButton::setAdjustBackgroundImage(bool adjust, bool) { m_adjustBackgroundImage = adjust; }

CCControlCheckButton::~CCControlCheckButton() { ReleaseAll(m_backgrounds); }

CCControlCheckButton* CCControlCheckButton::create() {
    CCControlCheckButton* button = new CCControlCheckButton();
    button->autorelease();
    return button;
}

void CCControlCheckButton::setBackgroundSpriteForState(CCSprite* sprite, unsigned int state) {
    Keep(m_backgrounds, state, sprite);
}

CCSprite* CCControlCheckButton::getBackgroundSpriteForState(unsigned int state) const {
    return Find(m_backgrounds, state);
}

CCEditBox* CCEditBox::create(const CCSize& size, CCScale9Sprite* normal, CCScale9Sprite* pressed,
                             CCScale9Sprite* disabled) {
    if (!normal) return nullptr;
    CCEditBox* box = new CCEditBox();
    box->setBackgroundSpriteForState(normal, CCControlStateNormal);
    if (pressed) box->setBackgroundSpriteForState(pressed, CCControlStateHighlighted);
    if (disabled) box->setBackgroundSpriteForState(disabled, CCControlStateDisabled);
    box->setContentSize(size);
    box->autorelease();
    return box;
}

void CCEditBox::BeginEditingForTest() {
    if (m_delegate) m_delegate->editBoxEditingDidBegin(this);
}

void CCEditBox::EndEditingForTest() {
    if (m_delegate) m_delegate->editBoxEditingDidEnd(this);
}

}  // namespace extension
}  // namespace kite
