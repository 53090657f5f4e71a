// The least stand-ins of the interface controls the application builds and
// that are not built yet: check button, slider, rich label and edit box (on
// the real push button) (headers in extensions/GUI/CCControlExtension and
// extensions/GUI/CCEditBox). The controls among them stand on the real
// control base (kite_gui), so they take touches and send events as every
// control does, and draw their real nine-slice backgrounds; they draw well
// enough for the loading screen's and the film's pictures. Each is replaced
// in place: its issue deletes its part here.
#include <map>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/touch_dispatcher/CCTouch.h"

namespace kite {

namespace extension {

namespace {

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

template <typename T>
void Swap(T*& slot, T* object) {
    if (object) object->retain();
    if (slot) slot->release();
    slot = object;
}

// Draws `node` (no parent of its own) from the current node's space: its
// lower-left corner at `origin`, stretched to `size`.
void DrawStretched(CCNode* node, const CCPoint& origin, const CCSize& size) {
    if (!node || size.width <= 0 || size.height <= 0) return;
    node->ignoreAnchorPointForPosition(false);
    node->setAnchorPoint(CCPointZero);
    node->setPosition(origin);
    node->setContentSize(size);
    node->visit();
}

}  // namespace

// ---------------------------------------------------------------- slider

CCControlSlider::~CCControlSlider() {
    Swap<CCScale9Sprite>(m_background, nullptr);
    Swap<CCScale9Sprite>(m_progress, nullptr);
    Swap<CCSprite>(m_thumb, nullptr);
}

CCControlSlider* CCControlSlider::create(CCScale9Sprite* background, CCScale9Sprite* progress, CCSprite* thumb) {
    if (!background || !progress) return nullptr;
    CCControlSlider* slider = new CCControlSlider();
    slider->init();
    // Placed by its centre, as buttons are.
    slider->ignoreAnchorPointForPosition(false);
    slider->setAnchorPoint(CCPoint(0.5f, 0.5f));
    Swap(slider->m_background, background);
    Swap(slider->m_progress, progress);
    Swap(slider->m_thumb, thumb);
    slider->autorelease();
    return slider;
}

void CCControlSlider::setValue(float value) { m_value = value < 0 ? 0 : value > 1 ? 1 : value; }

void CCControlSlider::draw() {
    const CCSize size = getContentSize();
    DrawStretched(m_background, CCPointZero, size);
    DrawStretched(m_progress, CCPointZero, CCSize(size.width * m_value, size.height));
    if (m_thumb && m_thumb->getTexture()) {
        m_thumb->setAnchorPoint(CCPoint(0.5f, 0.5f));
        m_thumb->setPosition(CCPoint(size.width * m_value, size.height / 2));
        m_thumb->visit();
    }
}

// ---------------------------------------------------------------- rich label

CCControlRichLabel::~CCControlRichLabel() { Swap<CCLabelTTF>(m_label, nullptr); }

CCControlRichLabel* CCControlRichLabel::create(const CCSize& size, const char* text) {
    CCControlRichLabel* label = new CCControlRichLabel();
    label->init();
    label->setContentSize(size);
    label->m_text = text ? text : "";
    label->Relabel();
    label->autorelease();
    return label;
}

void CCControlRichLabel::setString(const char* text) {
    m_text = text ? text : "";
    Relabel();
}

void CCControlRichLabel::setDefaultFontName(const char* name) {
    m_fontName = name && *name ? name : "Arial";
    Relabel();
}

void CCControlRichLabel::setDefaultFontSize(float size) {
    m_fontSize = size;
    Relabel();
}

void CCControlRichLabel::Relabel() {
    if (m_text.empty()) {
        Swap<CCLabelTTF>(m_label, nullptr);
        return;
    }
    CCLabelTTF* label = CCLabelTTF::create(m_text.c_str(), m_fontName.c_str(), m_fontSize, 0);
    label->ignoreAnchorPointForPosition(false);
    label->setAnchorPoint(CCPoint(0, 1));
    Swap(m_label, label);
}

void CCControlRichLabel::draw() {
    if (!m_label) return;
    m_label->setPosition(CCPoint(0, getContentSize().height));
    m_label->visit();
}

bool CCControlCheckButton::init() {
    if (!CCControl::init()) return false;
    setContentSize(CCSizeZero);
    return true;
}

CCControlCheckButton::~CCControlCheckButton() { ReleaseAll(m_backgrounds); }

CCControlCheckButton* CCControlCheckButton::create() {
    CCControlCheckButton* button = new CCControlCheckButton();
    button->init();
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
    box->init();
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
