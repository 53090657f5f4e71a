// The least stand-ins of the interface controls the application builds and
// that are not built yet: push button, rich label and edit box (headers in
// extensions/GUI/CCControlExtension and
// extensions/GUI/CCEditBox). The controls among them stand on the real
// control base (kite_gui), so they take touches and send events as every
// control does, and draw their real nine-slice backgrounds; they draw well
// enough for the loading screen's and the film's pictures. Each is replaced
// in place: its issue deletes its part here.
#include <map>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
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

// Buttons, unlike plain controls, are placed by their centre, and cover
// nothing (nor take touches) until given a size.
bool CCControlButton::init() {
    if (!CCControl::init()) return false;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setContentSize(CCSizeZero);
    return true;
}

CCControlButton::~CCControlButton() {
    ReleaseAll(m_backgrounds);
    if (m_titleLabel) m_titleLabel->release();
}

CCControlButton* CCControlButton::create() {
    CCControlButton* button = new CCControlButton();
    button->init();
    button->autorelease();
    return button;
}

void CCControlButton::setTitleForState(CCString* title, unsigned int state, bool) {
    if (title) m_titles[state] = title->getCString();
    else m_titles.erase(state);
    if (state == CCControlStateNormal) UpdateTitle();
}

void CCControlButton::setTitleTTFSizeForState(float size, unsigned int state, bool) {
    m_titleSizes[state] = size;
    if (state == CCControlStateNormal) UpdateTitle();
}

float CCControlButton::getTitleTTFSizeForState(unsigned int state) const {
    auto found = m_titleSizes.find(state);
    return found == m_titleSizes.end() ? 12.0f : found->second;
}

void CCControlButton::setTitleFontWeightForState(int weight, unsigned int state, bool) {
    m_titleWeights[state] = weight;
    if (state == CCControlStateNormal) UpdateTitle();
}

int CCControlButton::getTitleFontWeightForState(unsigned int state) const {
    auto found = m_titleWeights.find(state);
    return found == m_titleWeights.end() ? 0 : found->second;
}

void CCControlButton::UpdateTitle() {
    const char* title = getTitleForState(CCControlStateNormal);
    if (!title || !*title) {
        Swap<CCLabelTTF>(m_titleLabel, nullptr);
        return;
    }
    CCLabelTTF* label =
        CCLabelTTF::create(title, "Arial", getTitleTTFSizeForState(CCControlStateNormal),
                           getTitleFontWeightForState(CCControlStateNormal));
    label->setColor(getTitleColorForState(CCControlStateNormal));
    label->ignoreAnchorPointForPosition(false);
    label->setAnchorPoint(CCPoint(0.5f, 0.5f));
    Swap(m_titleLabel, label);
}

void CCControlButton::draw() {
    const CCSize size = getContentSize();
    DrawStretched(getBackgroundSpriteForState(CCControlStateNormal), CCPointZero, size);
    if (m_titleLabel) {
        m_titleLabel->setPosition(CCPoint(size.width / 2, size.height / 2));
        m_titleLabel->visit();
    }
}

const char* CCControlButton::getTitleForState(unsigned int state) const {
    auto found = m_titles.find(state);
    return found == m_titles.end() ? nullptr : found->second.c_str();
}

void CCControlButton::setTitleColorForState(const ccColor3B& color, unsigned int state) {
    m_titleColors[state] = color;
    if (state == CCControlStateNormal) UpdateTitle();
}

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
