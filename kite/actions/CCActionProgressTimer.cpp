/*
 * Drives a CCProgressTimer's percentage along a straight line between two values as an interval
 * action advances time from 0 to 1. Each start checks the target's type once with dynamic_cast and
 * stores the answer in m_bTimerTarget; Timer() reads that flag, so update can use a plain cast and
 * skip any other node. CCProgressTo reads its start value from the timer at each start, while
 * CCProgressFromTo fixes both ends at init and also holds a script handler id, with 0 meaning
 * none, that update fires at most once.
 */
#include "kite/actions/CCActionProgressTimer.h"

#include "kite/actions/ActionCopy.h"
#include "kite/misc_nodes/CCProgressTimer.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {

namespace {

// Pairs with create: on a failed init it drops the reference new gave and returns null, so callers
// never get a half-built action; on success the object goes to the autorelease pool.
template <class T>
T* Autoreleased(T* made, bool ok) {
    if (!ok) {
        made->release();
        return nullptr;
    }
    made->autorelease();
    return made;
}

// Whether the action may drive the target; any other node is reported.
bool IsTimer(CCNode* target, const char* action) {
    if (dynamic_cast<CCProgressTimer*>(target)) return true;
    CCLog(kLogError, "%s: the target is no CCProgressTimer; the action leaves it alone", action);
    return false;
}

}  // namespace

// ------------------------------------------------------------ CCProgressTo

CCProgressTo::CCProgressTo() : m_fTo(0), m_fFrom(0), m_bTimerTarget(false) {}

CCProgressTo::~CCProgressTo() = default;

CCProgressTo* CCProgressTo::create(float duration, float percent) {
    CCProgressTo* action = new CCProgressTo();
    return Autoreleased(action, action->initWithDuration(duration, percent));
}

bool CCProgressTo::initWithDuration(float duration, float percent) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    m_fTo = percent;
    return true;
}

CCObject* CCProgressTo::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCProgressTo* copy = ActionCopyTarget<CCProgressTo>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_fTo);
    delete made;
    return copy;
}

CCProgressTimer* CCProgressTo::Timer() const {
    // The static_cast holds only because startWithTarget set the flag from a dynamic_cast on this
    // same target.
    return m_bTimerTarget ? static_cast<CCProgressTimer*>(m_pTarget) : nullptr;
}

void CCProgressTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_bTimerTarget = IsTimer(pTarget, "CCProgressTo");
    if (!m_bTimerTarget) return;
    // Read at every start, so a second run begins where the timer stands then; e.g. at 40 with
    // m_fTo 100, update(0.5) sets 70.
    m_fFrom = Timer()->getPercentage();
    // A full timer starts over from empty.
    if (m_fFrom == 100) m_fFrom = 0;
}

void CCProgressTo::update(float time) {
    if (CCProgressTimer* timer = Timer()) timer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
}

// ------------------------------------------------------------ CCProgressFromTo

CCProgressFromTo::CCProgressFromTo() : m_fTo(0), m_fFrom(0), m_nFinishHandler(0), m_bTimerTarget(false) {}

CCProgressFromTo::~CCProgressFromTo() { ClearFinishCallBackFunc(); }

CCProgressFromTo* CCProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    CCProgressFromTo* action = new CCProgressFromTo();
    return Autoreleased(action, action->initWithDuration(duration, fromPercentage, toPercentage));
}

bool CCProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    m_fTo = toPercentage;
    m_fFrom = fromPercentage;
    return true;
}

CCObject* CCProgressFromTo::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCProgressFromTo* copy = ActionCopyTarget<CCProgressFromTo>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_fFrom, m_fTo);
    delete made;
    return copy;
}

// A fresh action from create, so its handler id is 0 and the original keeps its own.
CCProgressFromTo* CCProgressFromTo::reverse() { return create(m_fDuration, m_fTo, m_fFrom); }

CCProgressTimer* CCProgressFromTo::Timer() const {
    return m_bTimerTarget ? static_cast<CCProgressTimer*>(m_pTarget) : nullptr;
}

void CCProgressFromTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_bTimerTarget = IsTimer(pTarget, "CCProgressFromTo");
}

void CCProgressFromTo::update(float time) {
    CCProgressTimer* timer = Timer();
    if (!timer) return;
    const float p = m_fFrom + (m_fTo - m_fFrom) * time;
    // Set before the finish test, so the handler sees the timer already at p;
    // DealFinishCallBackFunc zeroes the id, so later steps call nothing.
    timer->setPercentage(p);
    // The end of the run counts as reaching `to` even when the last value
    // lands one unit in the last place below it.
    if (p >= m_fTo - 0.000001f || time >= 1) DealFinishCallBackFunc();
}

void CCProgressFromTo::RegistFinishCallBackFunc(int handler) {
    // Drops the old id first so it is never overwritten while still held.
    ClearFinishCallBackFunc();
    m_nFinishHandler = handler;
}

void CCProgressFromTo::DealFinishCallBackFunc() {
    // Taken out before the call: the script may register a new handler on
    // this action (which must survive) or reach this action again.
    const int handler = m_nFinishHandler;
    m_nFinishHandler = 0;
    if (!handler) return;
    CallScriptHandler(handler, "CCProgressFromToCallBack", "");
    RemoveScriptHandler(handler);
}

void CCProgressFromTo::ClearFinishCallBackFunc() {
    if (!m_nFinishHandler) return;
    const int handler = m_nFinishHandler;
    m_nFinishHandler = 0;
    RemoveScriptHandler(handler);
}

}  // namespace kite
