/*
 * Implements the root actions. CCAction keeps the targets and tag, and CCFiniteTimeAction adds a
 * duration. CCSpeed hands start, stop and step to a retained inner interval action, with the frame
 * time scaled. CCFollow moves its target to the negated position of a retained followed node,
 * clamped to bounds worked out once at init from the window size. Every create runs new, then
 * init, then autorelease, and releases the object when init fails. Each copyWithZone gets its
 * object from ActionCopyTarget, fills its own fields, calls its base's copyWithZone with the same
 * zone, then deletes any zone it made.
 */
#include "kite/actions/CCAction.h"

#include <cstdio>

#include "kite/CCDirector.h"
#include "kite/actions/ActionCopy.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/CCPointMath.h"

namespace kite {

namespace {

// Logs the failed condition and returns it so that callers can write `if (!Check(...)) return
// false`; it never aborts, so a failed precondition turns into a null from create.
bool Check(bool held, const char* condition, const char* message) {
    if (!held) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return held;
}

}  // namespace

// ------------------------------------------------------------ CCAction

CCAction::CCAction() : m_pOriginalTarget(nullptr), m_pTarget(nullptr), m_nTag(kCCActionTagInvalid), m_nPriority(0) {}

CCAction::~CCAction() {}

CCAction* CCAction::create() {
    CCAction* action = new CCAction();
    action->autorelease();
    return action;
}

std::string CCAction::description() const {
    char text[64];
    std::snprintf(text, sizeof text, "<CCAction | Tag = %d>", m_nTag);
    return text;
}

// When a subclass started the chain, the zone already names the object, so made is null and
// deleting it does nothing; called on its own, it makes a fresh CCAction.
CCObject* CCAction::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCAction* copy = ActionCopyTarget<CCAction>(pZone, made);
    copy->m_nTag = m_nTag;
    delete made;
    return copy;
}

void CCAction::update(float time) { (void)time; }

const char* CCAction::getActionType() { return "CCAction"; }

bool CCAction::isDone() { return true; }

void CCAction::startWithTarget(CCNode* pTarget) {
    m_pOriginalTarget = pTarget;
    m_pTarget = pTarget;
}

void CCAction::stop() { m_pTarget = nullptr; }

void CCAction::step(float dt) { (void)dt; }

void CCAction::NotifyEndTrail() {}

// ------------------------------------------------------------ CCFiniteTimeAction

CCFiniteTimeAction::CCFiniteTimeAction() : m_fDuration(0) {}

CCObject* CCFiniteTimeAction::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFiniteTimeAction* copy = ActionCopyTarget<CCFiniteTimeAction>(pZone, made);
    // This base call has to follow ActionCopyTarget, which may have swapped pZone for the
    // temporary zone naming copy; the base then fills that same object instead of building a
    // second one.
    CCAction::copyWithZone(pZone);
    copy->m_fDuration = m_fDuration;
    delete made;
    return copy;
}

CCFiniteTimeAction* CCFiniteTimeAction::reverse() { return nullptr; }

// ------------------------------------------------------------ CCSpeed

CCSpeed::CCSpeed() : m_fSpeed(0), m_pInnerAction(nullptr) {}

CCSpeed::~CCSpeed() {
    if (m_pInnerAction) m_pInnerAction->release();
}

CCSpeed* CCSpeed::create(CCActionInterval* pAction, float fSpeed) {
    CCSpeed* speed = new CCSpeed();
    // A failed init gives back the constructor's only reference, so the half-built object is freed
    // instead of being autoreleased.
    if (!speed->initWithAction(pAction, fSpeed)) {
        speed->release();
        return nullptr;
    }
    speed->autorelease();
    return speed;
}

bool CCSpeed::initWithAction(CCActionInterval* pAction, float fSpeed) {
    if (!Check(pAction != nullptr, "pAction != NULL", "CCSpeed needs an inner action")) return false;
    setInnerAction(pAction);
    m_fSpeed = fSpeed;
    return true;
}

CCObject* CCSpeed::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCSpeed* copy = ActionCopyTarget<CCSpeed>(pZone, made);
    CCAction::copyWithZone(pZone);
    if (m_pInnerAction) {
        CCActionInterval* inner = static_cast<CCActionInterval*>(m_pInnerAction->copy());
        // copy() returns an owned reference; autoreleasing it leaves the retain in setInnerAction
        // as the one that lasts.
        inner->autorelease();
        copy->initWithAction(inner, m_fSpeed);
    } else {
        // Without an inner action, initWithAction would report and fail, so only the speed is
        // copied.
        copy->m_fSpeed = m_fSpeed;
    }
    delete made;
    return copy;
}

void CCSpeed::startWithTarget(CCNode* pTarget) {
    CCAction::startWithTarget(pTarget);
    if (m_pInnerAction) m_pInnerAction->startWithTarget(pTarget);
}

void CCSpeed::stop() {
    if (m_pInnerAction) m_pInnerAction->stop();
    CCAction::stop();
}

void CCSpeed::step(float dt) {
    // Example: at speed 2, a 1/60 s frame steps the inner action by 1/30 s.
    if (m_pInnerAction) m_pInnerAction->step(dt * m_fSpeed);
}

bool CCSpeed::isDone() { return !m_pInnerAction || m_pInnerAction->isDone(); }

CCSpeed* CCSpeed::reverse() {
    // When the inner action's reverse is null, create reports and returns null as well.
    return m_pInnerAction ? CCSpeed::create(m_pInnerAction->reverse(), m_fSpeed) : nullptr;
}

void CCSpeed::setInnerAction(CCActionInterval* pAction) {
    // The early return stops a self-assignment from releasing the only reference; otherwise the
    // new action is retained before the old one is released.
    if (m_pInnerAction == pAction) return;
    if (pAction) pAction->retain();
    if (m_pInnerAction) m_pInnerAction->release();
    m_pInnerAction = pAction;
}

// ------------------------------------------------------------ CCFollow

CCFollow::CCFollow()
    : m_pobFollowedNode(nullptr),
      m_bBoundarySet(false),
      m_bBoundaryFullyCovered(false),
      m_obHalfScreenSize(0, 0),
      m_obFullScreenSize(0, 0),
      m_fLeftBoundary(0),
      m_fRightBoundary(0),
      m_fTopBoundary(0),
      m_fBottomBoundary(0) {}

CCFollow::~CCFollow() {
    if (m_pobFollowedNode) m_pobFollowedNode->release();
}

CCFollow* CCFollow::create(CCNode* pFollowedNode, const CCRect& rect) {
    CCFollow* follow = new CCFollow();
    if (!follow->initWithTarget(pFollowedNode, rect)) {
        follow->release();
        return nullptr;
    }
    follow->autorelease();
    return follow;
}

//   world rect (x, y, w, h) on a screen of W x H, origin at its centre:
//
//        target.x in [left, right] = [W/2 - (x + w), -x - W/2]
//        target.y in [bottom, top] = [H/2 - (y + h), -y - H/2]
//
// so the screen's edges never pass the rectangle's. An axis on which the
// rectangle is smaller than the screen has right < left (or top < bottom):
// both bounds take their mean, which holds the rectangle centred on that axis.
bool CCFollow::initWithTarget(CCNode* pFollowedNode, const CCRect& rect) {
    if (!Check(pFollowedNode != nullptr, "pFollowedNode != NULL", "CCFollow needs a node to follow")) return false;
    // Retaining before releasing keeps a re-init with the same node from freeing it.
    pFollowedNode->retain();
    if (m_pobFollowedNode) m_pobFollowedNode->release();
    m_pobFollowedNode = pFollowedNode;

    // Only the zero rectangle means no bounds; any other rectangle sets them.
    m_bBoundarySet = !rect.equals(CCRectZero);
    m_bBoundaryFullyCovered = false;

    const CCSize& winSize = CCDirector::sharedDirector()->getWinSize();
    m_obFullScreenSize = CCPoint(winSize.width, winSize.height);
    m_obHalfScreenSize = ccpMult(m_obFullScreenSize, 0.5f);

    if (m_bBoundarySet) {
        const float halfW = m_obHalfScreenSize.x;
        const float halfH = m_obHalfScreenSize.y;
        // Example: on a 480 x 320 window with rect (0, 0, 960, 640), left = -(960 - 480) - 240 =
        // -720 and right = -0 - 240 = -240.
        m_fLeftBoundary = -((rect.origin.x + rect.size.width) - m_obFullScreenSize.x) - halfW;
        m_fRightBoundary = -rect.origin.x - halfW;
        m_fTopBoundary = -rect.origin.y - halfH;
        m_fBottomBoundary = -((rect.origin.y + rect.size.height) - m_obFullScreenSize.y) - halfH;

        // Example: rect (0, 0, 200, 200) on 480 x 320 gives left 40 and right -240, so both become
        // -100; top -160 and bottom -40 also both become -100, which marks the boundary fully
        // covered.
        if (m_fRightBoundary < m_fLeftBoundary)
            m_fRightBoundary = m_fLeftBoundary = (m_fLeftBoundary + m_fRightBoundary) / 2;
        if (m_fTopBoundary < m_fBottomBoundary)
            m_fTopBoundary = m_fBottomBoundary = (m_fTopBoundary + m_fBottomBoundary) / 2;
        if (m_fTopBoundary == m_fBottomBoundary && m_fLeftBoundary == m_fRightBoundary)
            m_bBoundaryFullyCovered = true;
    }
    return true;
}

CCObject* CCFollow::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFollow* copy = ActionCopyTarget<CCFollow>(pZone, made);
    CCAction::copyWithZone(pZone);
    delete made;
    return copy;
}

void CCFollow::step(float dt) {
    (void)dt;
    if (!m_pobFollowedNode || !m_pTarget) return;
    // With a fully covered boundary, step never changes the target's position.
    if (m_bBoundarySet && m_bBoundaryFullyCovered) return;
    const CCPoint& followed = m_pobFollowedNode->getPosition();
    const CCPoint p(-followed.x, -followed.y);
    if (!m_bBoundarySet) {
        m_pTarget->setPosition(p);
        return;
    }
    // The averaging in initWithTarget ensures that each lower bound is at most its upper bound.
    m_pTarget->setPosition(CCPoint(clampf(p.x, m_fLeftBoundary, m_fRightBoundary),
                                   clampf(p.y, m_fBottomBoundary, m_fTopBoundary)));
}

bool CCFollow::isDone() { return !m_pobFollowedNode || !m_pobFollowedNode->isRunning(); }

void CCFollow::stop() {
    m_pTarget = nullptr;
    CCAction::stop();
}

}  // namespace kite
