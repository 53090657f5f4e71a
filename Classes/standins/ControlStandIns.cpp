// The least stand-ins of the interface controls the application builds and
// that are not built yet: the rich label (header in
// extensions/GUI/CCControlExtension). The controls among them stand on the real
// control base (kite_gui), so they take touches and send events as every
// control does, and draw their real nine-slice backgrounds; they draw well
// enough for the loading screen's and the film's pictures. Each is replaced
// in place: the real class's arrival deletes its part here.
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/touch_dispatcher/CCTouch.h"

namespace kite {

namespace extension {

namespace {

template <typename T>
void Swap(T*& slot, T* object) {
    if (object) object->retain();
    if (slot) slot->release();
    slot = object;
}

}  // namespace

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

}  // namespace extension
}  // namespace kite
