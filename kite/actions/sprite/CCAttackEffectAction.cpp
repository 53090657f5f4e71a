#include "kite/actions/sprite/CCAttackEffectAction.h"

#include <algorithm>
#include <cstdint>

#include "kite/actions/ActionCopy.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCArray.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {

namespace {

// A float cut toward zero to an int; values past the int range (or not a
// number) would be undefined, so they end at its edge (or 0).
int TruncToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(v);
}

}  // namespace

CCAttackEffectAction::CCAttackEffectAction()
    : m_fAccumulatedTime(0),
      m_nStartX(0),
      m_nStartY(0),
      m_bDone(false),
      m_nKeyFrameCount(0),
      m_fTotalTime(0),
      m_keyFrames(),
      m_bRemoving(false) {}

CCAttackEffectAction* CCAttackEffectAction::create(float totalTime) {
    CCAttackEffectAction* action = new CCAttackEffectAction();
    if (!action->init(totalTime)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCAttackEffectAction::init(float totalTime) {
    // The interval's duration stays 0: the effect keeps its own time.
    m_fTotalTime = totalTime;
    return true;
}

CCObject* CCAttackEffectAction::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCAttackEffectAction* copy = ActionCopyTarget<CCAttackEffectAction>(pZone, made);
    // The tag; the interval's own copy would give the copy a duration.
    CCFiniteTimeAction::copyWithZone(pZone);
    copy->init(m_fTotalTime);
    delete made;
    return copy;
}

void CCAttackEffectAction::update(float t) { (void)t; }

void CCAttackEffectAction::addFrameValue(int key, int offsetX, int offsetY, int scalePercent, int opacityPercent) {
    if (m_nKeyFrameCount >= kMaxKeyFrames) return;
    m_keyFrames[m_nKeyFrameCount++] = KeyFrame{key, offsetX, offsetY, scalePercent, opacityPercent};
}

void CCAttackEffectAction::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) return;
    m_nStartX = TruncToInt(pTarget->getPositionX());
    m_nStartY = TruncToInt(pTarget->getPositionY());
}

void CCAttackEffectAction::stop() {
    CCNode* target = m_pTarget;
    if (m_bRemoving || !target || !target->getParent()) {
        CCActionInterval::stop();
        return;
    }
    // The removal cleans the node up, which stops and takes out this action
    // (possibly its last reference) from inside this call.
    retain();
    m_bRemoving = true;
    target->getParent()->removeChild(target);
    m_bRemoving = false;
    CCActionInterval::stop();
    release();
}

void CCAttackEffectAction::step(float dt) {
    m_fAccumulatedTime += dt;
    const float total = m_fTotalTime;
    const int n = m_nKeyFrameCount;
    if (m_fAccumulatedTime > total || n <= 0) {
        m_bDone = true;
        return;
    }
    const int d = TruncToInt((m_fAccumulatedTime / total) * static_cast<float>(n));
    const float segment = total / static_cast<float>(n);
    if (d <= 0) return;
    if (d > n || d >= kMaxKeyFrames || segment < 0.001f) {
        m_bDone = true;
        return;
    }
    // The last segment, and a step ending exactly at the total time, hold
    // the last key frame: there is none after it.
    const KeyFrame& at = m_keyFrames[std::min(d, n - 1)];
    const KeyFrame& next = d >= n ? at : m_keyFrames[std::min(d + 1, n - 1)];
    Apply(at, next, m_fAccumulatedTime - static_cast<float>(d) * segment);
}

void CCAttackEffectAction::Apply(const KeyFrame& at, const KeyFrame& next, float u) {
    CCNode* target = m_pTarget;
    if (!target) return;
    // Sums in 64 bits: offsets come from scripts and must not overflow.
    const float x = static_cast<float>(int64_t(m_nStartX) + at.offsetX) +
                    static_cast<float>(int64_t(next.offsetX) - at.offsetX) * u;
    const float y = static_cast<float>(int64_t(m_nStartY) + at.offsetY) +
                    static_cast<float>(int64_t(next.offsetY) - at.offsetY) * u;
    target->setPosition(x, y);
    target->setScale(static_cast<float>(at.scalePercent) / 100.0f);

    // Percent of 255 in float, cut, its low byte: 50 gives 127, 300 wraps.
    const float opacity = static_cast<float>(int64_t(at.opacityPercent) * 255) / 100.0f;
    const GLubyte byte = static_cast<GLubyte>(static_cast<int64_t>(opacity) & 0xFF);
    CCArray* children = target->getChildren();
    if (!children) return;
    for (unsigned int i = 0; i < children->count(); ++i)
        if (CCSprite* sprite = dynamic_cast<CCSprite*>(children->objectAtIndex(i))) sprite->setOpacity(byte);
}

}  // namespace kite
