/*
 * A handler wraps one keypad receiver and holds a CCObject reference to it for as long as it
 * points at it. The reference is taken in setDelegate and dropped in setDelegate or the
 * destructor.
 */
#include "kite/keypad_dispatcher/CCKeypadDelegate.h"

#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// dynamic_cast gives null both for null and for a receiver that is not a CCObject, so such
// receivers are stored but never retained or released.
CCObject* ObjectOf(CCKeypadDelegate* pDelegate) { return dynamic_cast<CCObject*>(pDelegate); }

}  // namespace

CCKeypadHandler::~CCKeypadHandler() {
    if (CCObject* object = ObjectOf(m_pDelegate)) object->release();
}

CCKeypadHandler* CCKeypadHandler::handlerWithDelegate(CCKeypadDelegate* pDelegate) {
    CCKeypadHandler* handler = new CCKeypadHandler();
    if (handler->initWithDelegate(pDelegate)) {
        handler->autorelease();
        return handler;
    }
    handler->release();
    return nullptr;
}

bool CCKeypadHandler::initWithDelegate(CCKeypadDelegate* pDelegate) {
    // A handler without receiver would be called on null at the next key.
    if (!KITE_ASSERT(pDelegate != NULL, "It's a wrong delegate!")) return false;
    setDelegate(pDelegate);
    return true;
}

void CCKeypadHandler::setDelegate(CCKeypadDelegate* pDelegate) {
    // The retain comes before the release, so setting the same receiver again cannot drop its
    // count to zero in between.
    if (CCObject* object = ObjectOf(pDelegate)) object->retain();
    if (CCObject* object = ObjectOf(m_pDelegate)) object->release();
    m_pDelegate = pDelegate;
}

}  // namespace kite
