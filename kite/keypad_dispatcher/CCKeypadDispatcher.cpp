#include "kite/keypad_dispatcher/CCKeypadDispatcher.h"

#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/ccCArray.h"

namespace kite {

CCKeypadDispatcher::CCKeypadDispatcher()
    : m_pDelegates(new CCArray()), m_pHandlersToAdd(ccCArrayNew(8)), m_pHandlersToRemove(ccCArrayNew(8)) {
    // Owned from the start, not autoreleased: the director makes the
    // dispatcher before any autorelease pool should exist.
    m_pDelegates->init();
}

CCKeypadDispatcher::~CCKeypadDispatcher() {
    m_pDelegates->release();
    ccCArrayFree(m_pHandlersToAdd);
    ccCArrayFree(m_pHandlersToRemove);
}

void CCKeypadDispatcher::addDelegate(CCKeypadDelegate* pDelegate) {
    if (!pDelegate) return;
    if (!m_bLocked) {
        forceAddDelegate(pDelegate);
        return;
    }
    ccCArrayAppendValueWithResize(m_pHandlersToAdd, pDelegate);
    m_bToAdd = true;
}

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate* pDelegate) {
    if (!pDelegate) return;
    if (!m_bLocked) {
        forceRemoveDelegate(pDelegate);
        return;
    }
    // Removals are applied before additions: a waiting addition has to be
    // withdrawn here, or the receiver would end up registered.
    const unsigned int waiting = ccCArrayGetIndexOfValue(m_pHandlersToAdd, pDelegate);
    if (waiting != kCCNotFound) {
        ccCArrayRemoveValueAtIndex(m_pHandlersToAdd, waiting);
        return;
    }
    ccCArrayAppendValueWithResize(m_pHandlersToRemove, pDelegate);
    m_bToRemove = true;
}

void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate* pDelegate) {
    if (CCKeypadHandler* handler = CCKeypadHandler::handlerWithDelegate(pDelegate))
        m_pDelegates->addObject(handler);
}

void CCKeypadDispatcher::forceRemoveDelegate(CCKeypadDelegate* pDelegate) {
    for (unsigned int i = 0; i < m_pDelegates->count(); ++i) {
        CCKeypadHandler* handler = static_cast<CCKeypadHandler*>(m_pDelegates->objectAtIndex(i));
        if (handler->getDelegate() == pDelegate) {
            m_pDelegates->removeObjectAtIndex(i);
            return;
        }
    }
}

bool CCKeypadDispatcher::dispatchKeypadMSG(ccKeypadMSGType nMsgType) {
    m_bLocked = true;
    if (m_pDelegates->count() > 0) {
        // Changes wait until the end, so the array stays as it is; the
        // handlers are held anyway, in case a receiver drops its last
        // reference elsewhere.
        std::vector<CCKeypadHandler*> handlers;
        for (CCObject* object : *m_pDelegates) {
            object->retain();
            handlers.push_back(static_cast<CCKeypadHandler*>(object));
        }
        for (CCKeypadHandler* handler : handlers) {
            CCKeypadDelegate* delegate = handler->getDelegate();
            if (!delegate) break;
            switch (nMsgType) {
                case kTypeBackClicked: delegate->keyBackClicked(); break;
                case kTypeMenuClicked: delegate->keyMenuClicked(); break;
                default: break;
            }
        }
        for (CCKeypadHandler* handler : handlers) handler->release();
    }
    m_bLocked = false;

    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i)
            forceRemoveDelegate(static_cast<CCKeypadDelegate*>(m_pHandlersToRemove->arr[i]));
        ccCArrayRemoveAllValues(m_pHandlersToRemove);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        for (unsigned int i = 0; i < m_pHandlersToAdd->num; ++i)
            forceAddDelegate(static_cast<CCKeypadDelegate*>(m_pHandlersToAdd->arr[i]));
        ccCArrayRemoveAllValues(m_pHandlersToAdd);
    }
    return true;
}

}  // namespace kite
