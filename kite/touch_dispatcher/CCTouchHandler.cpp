/*
 * Builds touch handlers through one factory path. Each handlerWithDelegate creates a handler and
 * runs its initWithDelegate. The handler comes back autoreleased, or, when init refuses a null
 * receiver, it is released and the factory answers null. The base handler holds a reference on its
 * receiver through the receiver's CCObject base; setDelegate takes it and the destructor drops it.
 * The targeted kind also owns its set of claimed touches.
 */
#include "kite/touch_dispatcher/CCTouchHandler.h"

#include "kite/cocoa/CCSet.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// A receiver's reference count lives in its CCObject base.
CCObject* ObjectOf(CCTouchDelegate* pDelegate) { return dynamic_cast<CCObject*>(pDelegate); }

// Shared by the three factories: the extra arguments go straight to the class's own
// initWithDelegate, so the targeted factory reaches the three-argument overload.
template <class Handler, class... Args>
Handler* Made(Handler* handler, Args... args) {
    if (handler->initWithDelegate(args...)) {
        handler->autorelease();
        return handler;
    }
    // A refused init releases the fresh handler instead of handing out a half-made one, and the
    // factory answers null.
    handler->release();
    return nullptr;
}

}  // namespace

CCTouchHandler::~CCTouchHandler() {
    // A receiver without a CCObject base was never retained, so it is not released either.
    if (CCObject* object = ObjectOf(m_pDelegate)) object->release();
}

CCTouchHandler* CCTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    return Made(new CCTouchHandler(), pDelegate, nPriority);
}

bool CCTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    // A handler without receiver would be called on null at the next event.
    if (!KITE_ASSERT(pDelegate != NULL, "touch delegate should not be null")) return false;
    setDelegate(pDelegate);
    m_nPriority = nPriority;
    m_nEnabledSelectors = 0;
    return true;
}

void CCTouchHandler::setDelegate(CCTouchDelegate* pDelegate) {
    // Retain comes before release, so setting the current receiver again never drops its count to
    // zero in between.
    if (CCObject* object = ObjectOf(pDelegate)) object->retain();
    if (CCObject* object = ObjectOf(m_pDelegate)) object->release();
    m_pDelegate = pDelegate;
}

CCStandardTouchHandler* CCStandardTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate,
                                                                    int nPriority) {
    return Made(new CCStandardTouchHandler(), pDelegate, nPriority);
}

bool CCStandardTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    return CCTouchHandler::initWithDelegate(pDelegate, nPriority);
}

CCTargetedTouchHandler::~CCTargetedTouchHandler() {
    if (m_pClaimedTouches) m_pClaimedTouches->release();
}

CCTargetedTouchHandler* CCTargetedTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate,
                                                                    int nPriority, bool bSwallow) {
    return Made(new CCTargetedTouchHandler(), pDelegate, nPriority, bSwallow);
}

bool CCTargetedTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                              bool bSwallow) {
    if (!CCTouchHandler::initWithDelegate(pDelegate, nPriority)) return false;
    // A second init keeps the existing set instead of making another.
    if (!m_pClaimedTouches) m_pClaimedTouches = new CCSet();
    m_bSwallowsTouches = bSwallow;
    return true;
}

}  // namespace kite
