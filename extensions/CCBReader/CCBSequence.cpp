/*
 * Keyframes hold one retained value, and sequence properties hold a keyframe array made in init;
 * each releases what it holds when destroyed.
 */
#include "extensions/CCBReader/CCBSequence.h"

namespace kite {
namespace extension {

CCBKeyframe::~CCBKeyframe() {
    if (m_pValue) m_pValue->release();
}

void CCBKeyframe::setValue(CCObject* value) {
    // Retaining the new value before releasing the old one keeps it alive when the same object is
    // set again.
    if (value) value->retain();
    if (m_pValue) m_pValue->release();
    m_pValue = value;
}

CCBSequenceProperty::CCBSequenceProperty() { init(); }

CCBSequenceProperty::~CCBSequenceProperty() {
    if (m_pKeyframes) m_pKeyframes->release();
}

bool CCBSequenceProperty::init() {
    // Calling init again drops the earlier array and starts an empty one.
    if (m_pKeyframes) m_pKeyframes->release();
    m_pKeyframes = new CCArray();
    return true;
}

}  // namespace extension
}  // namespace kite
