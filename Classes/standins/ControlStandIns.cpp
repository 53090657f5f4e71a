// The recording stand-ins of the push button and the csprite nine-slice
// sprite (headers in extensions/GUI/CCControlExtension).
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/support/StandInRecord.h"

namespace kite {

namespace extension {

namespace {
bool g_failCreation = false;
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

void CCControlButton::addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                          unsigned int events) {
    m_bindings.push_back({target, action, events});
}

void CCControlButton::sendActionsForControlEvents(unsigned int events) {
    // A handler may bind more targets or drop this button: work on a copy
    // and keep the button alive until the last call returns.
    retain();
    const std::vector<Binding> bindings = m_bindings;
    for (const Binding& b : bindings)
        if ((b.events & events) && b.target && b.action) (b.target->*b.action)(this, events & b.events);
    release();
}

}  // namespace extension
}  // namespace kite
