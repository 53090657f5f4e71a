/*
 * CCAnimate plays a CCAnimation's frames on a sprite target. initWithAnimation sets the duration
 * to one pass times the loop count and works out each frame's start as a fraction of one pass.
 * startWithTarget keeps the target as a sprite and, when the restore flag is set, retains its
 * current frame; stop shows that frame again. update folds the progress into the current pass and
 * shows at most one due frame per call. reverse builds a new action from copies of the frames in
 * reverse order.
 */
#include "kite/actions/sprite/CCActionAnimate.h"

#include <cmath>

#include "kite/actions/ActionCopy.h"
#include "kite/cocoa/CCArray.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"

namespace kite {

CCAnimate::CCAnimate()
    : m_pAnimation(nullptr), m_nNextFrame(0), m_pOrigFrame(nullptr), m_uExecutedLoops(0), m_pSprite(nullptr) {}

CCAnimate::~CCAnimate() {
    if (m_pAnimation) m_pAnimation->release();
    if (m_pOrigFrame) m_pOrigFrame->release();
}

CCAnimate* CCAnimate::create(CCAnimation* pAnimation) {
    CCAnimate* action = new CCAnimate();
    if (!action->initWithAnimation(pAnimation)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCAnimate::initWithAnimation(CCAnimation* pAnimation) {
    if (!pAnimation) {
        CCLog(kLogError, "assertion failed:(%s) %s", "pAnimation!=NULL", "Animate: argument Animation must be non-NULL");
        return false;
    }
    // Worked out once, then used both to set the duration and to scale the split times below.
    const float onePass = pAnimation->getDuration();
    initWithDuration(onePass * static_cast<float>(pAnimation->getLoops()));
    m_nNextFrame = 0;
    setAnimation(pAnimation);
    // A repeated init must drop a frame kept by an earlier start, or it would stay retained.
    if (m_pOrigFrame) m_pOrigFrame->release();
    m_pOrigFrame = nullptr;
    m_uExecutedLoops = 0;

    CCArray* frames = pAnimation->getFrames();
    const unsigned int count = frames ? frames->count() : 0;
    m_splitTimes.clear();
    m_splitTimes.reserve(count);
    // Each split comes to the delay units before the frame over the total units. Units 2, 1, 1
    // give splits 0, 0.5 and 0.75.
    const float unit = onePass / pAnimation->getTotalDelayUnits();
    float accumulated = 0;
    for (unsigned int i = 0; i < count; ++i) {
        // A pass of no time (no frames with delay units, or no delay per
        // unit) would give 0 / 0: every frame then starts at once, and they
        // show one an update.
        const float split = onePass > 0 ? (accumulated * unit) / onePass : 0;
        m_splitTimes.push_back(std::isfinite(split) ? split : 0);
        CCAnimationFrame* frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(i));
        // Added after the push, so each split counts only the frames before it.
        accumulated += frame->getDelayUnits();
    }
    return true;
}

void CCAnimate::setAnimation(CCAnimation* pAnimation) {
    if (pAnimation == m_pAnimation) return;
    // The new animation is retained before the old one is released.
    if (pAnimation) pAnimation->retain();
    if (m_pAnimation) m_pAnimation->release();
    m_pAnimation = pAnimation;
}

CCObject* CCAnimate::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCAnimate* copy = ActionCopyTarget<CCAnimate>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    if (m_pAnimation) {
        CCAnimation* animation = static_cast<CCAnimation*>(m_pAnimation->copy());
        animation->autorelease();
        // The copy gets its own split times and its own animation object.
        copy->initWithAnimation(animation);
    }
    delete made;
    return copy;
}

void CCAnimate::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // Any target that is not a CCSprite gives null here, so update still moves through the frames
    // but shows none of them.
    m_pSprite = dynamic_cast<CCSprite*>(pTarget);
    if (pTarget && !m_pSprite) CCLog(kLogError, "CCAnimate: the target is no sprite; no frame is shown");
    if (m_pOrigFrame) m_pOrigFrame->release();
    m_pOrigFrame = nullptr;
    if (m_pSprite && m_pAnimation && m_pAnimation->getRestoreOriginalFrame()) {
        m_pOrigFrame = m_pSprite->displayFrame();
        if (m_pOrigFrame) m_pOrigFrame->retain();
    }
    m_nNextFrame = 0;
    m_uExecutedLoops = 0;
}

void CCAnimate::stop() {
    // The frame is restored only while the action still has a target.
    if (m_pSprite && m_pTarget && m_pAnimation && m_pAnimation->getRestoreOriginalFrame())
        m_pSprite->setDisplayFrame(m_pOrigFrame);
    m_pSprite = nullptr;
    CCActionInterval::stop();
}

void CCAnimate::update(float t) {
    if (!m_pAnimation) return;
    if (t < 1.0f) {
        // With 3 loops, t = 0.5 becomes 1.5, which is pass 1. That restarts the frames, and fmod
        // leaves 0.5.
        t *= static_cast<float>(m_pAnimation->getLoops());
        // A whole pass more than those begun: the frames start over.
        const float pass = std::floor(t);
        if (pass > static_cast<float>(m_uExecutedLoops)) {
            m_nNextFrame = 0;
            ++m_uExecutedLoops;
        }
        t = std::fmod(t, 1.0f);
    }
    CCArray* frames = m_pAnimation->getFrames();
    const unsigned int count = frames ? frames->count() : 0;
    // Scans from the next unshown frame, shows the first whose split is at or before t, then
    // stops.
    for (unsigned int i = static_cast<unsigned int>(m_nNextFrame); i < count && i < m_splitTimes.size(); ++i) {
        if (m_splitTimes[i] > t) continue;
        CCAnimationFrame* frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(i));
        if (m_pSprite) m_pSprite->setDisplayFrame(frame->getSpriteFrame());
        m_nNextFrame = static_cast<int>(i) + 1;
        break;
    }
}

CCActionInterval* CCAnimate::reverse() {
    if (!m_pAnimation) return nullptr;
    CCArray* frames = m_pAnimation->getFrames();
    const unsigned int count = frames ? frames->count() : 0;
    CCArray* reversed = CCArray::createWithCapacity(count ? count : 1);
    // Counting down with i-- > 0 visits count-1 through 0 without the unsigned index wrapping.
    for (unsigned int i = count; i-- > 0;) {
        CCObject* frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(i))->copy();
        reversed->addObject(frame);
        // Drops the reference the copy returned, so the array holds the frame.
        frame->release();
    }
    CCAnimation* animation =
        CCAnimation::create(reversed, m_pAnimation->getDelayPerUnit(), m_pAnimation->getLoops());
    animation->setRestoreOriginalFrame(m_pAnimation->getRestoreOriginalFrame());
    return create(animation);
}

}  // namespace kite
