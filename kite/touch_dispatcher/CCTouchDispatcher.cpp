#include "kite/touch_dispatcher/CCTouchDispatcher.h"

#include <algorithm>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCSet.h"
#include "kite/cocoa/ccCArray.h"
#include "kite/platform/CCCommon.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "kite/touch_dispatcher/CCTouchHandler.h"

namespace kite {

namespace {

// The engine assertion with the condition's text of our choosing: logged,
// and the caller goes on as its comment says.
bool Check(bool held, const char* condition, const char* message) {
    if (!held) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return held;
}

// Owned from the start: the director makes the dispatcher before any
// autorelease pool should exist.
CCArray* NewArray(unsigned int capacity) {
    CCArray* array = new CCArray();
    array->initWithCapacity(capacity);
    return array;
}

// The handlers of an array as the event found them, each held until the
// event is over.
class Snapshot {
public:
    explicit Snapshot(CCArray* array) {
        for (CCObject* object : *array) {
            object->retain();
            m_handlers.push_back(static_cast<CCTouchHandler*>(object));
        }
    }
    ~Snapshot() {
        for (CCTouchHandler* handler : m_handlers) handler->release();
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    const std::vector<CCTouchHandler*>& handlers() const { return m_handlers; }

private:
    std::vector<CCTouchHandler*> m_handlers;
};

}  // namespace

CCTouchDispatcher::CCTouchDispatcher() {}

CCTouchDispatcher::~CCTouchDispatcher() {
    if (m_pTargetedHandlers) m_pTargetedHandlers->release();
    if (m_pStandardHandlers) m_pStandardHandlers->release();
    if (m_pHandlersToAdd) m_pHandlersToAdd->release();
    if (m_pHandlersToRemove) ccCArrayFree(m_pHandlersToRemove);
}

bool CCTouchDispatcher::init() {
    m_bDispatchEvents = true;
    if (!m_pTargetedHandlers) {
        m_pTargetedHandlers = NewArray(8);
    }
    if (!m_pStandardHandlers) {
        m_pStandardHandlers = NewArray(4);
    }
    if (!m_pHandlersToAdd) {
        m_pHandlersToAdd = NewArray(8);
    }
    if (!m_pHandlersToRemove) m_pHandlersToRemove = ccCArrayNew(8);
    m_bToRemove = false;
    m_bToAdd = false;
    m_bToQuit = false;
    m_bLocked = false;
    for (int i = 0; i < ccTouchMax; ++i) m_sHandlerHelperData[i] = i;
    return true;
}

// ------------------------------------------------------------ registration

void CCTouchDispatcher::forceAddHandler(CCTouchHandler* pHandler, CCArray* pArray) {
    CCTouchDelegate* delegate = pHandler->getDelegate();
    // A second handler would deliver every touch twice and outlive the
    // receiver's removal, which takes out only one.
    if (!Check(!findHandler(pArray, delegate), "0", "a touch delegate registers only once per kind")) return;
    // Before every handler of its priority: the lowest rank yet. Appended;
    // the array is sorted when it is next walked.
    pHandler->setTieRank(--m_nFrontRank);
    pArray->addObject(pHandler);
    if (auto* table = tableOf(pArray)) (*table)[delegate] = pHandler;
    if (pArray == m_pTargetedHandlers) m_bTargetedUnsorted = true;
    else if (pArray == m_pStandardHandlers) m_bStandardUnsorted = true;
}

void CCTouchDispatcher::addHandler(CCTouchHandler* pHandler, bool bTargeted) {
    if (!pHandler) return;  // the null receiver was reported
    if (!m_bLocked) {
        forceAddHandler(pHandler, bTargeted ? m_pTargetedHandlers : m_pStandardHandlers);
        return;
    }
    CCTouchDelegate* delegate = pHandler->getDelegate();
    if (ccCArrayContainsValue(m_pHandlersToRemove, delegate)) {
        // Removed and added again inside one event: it keeps the handler it
        // has, with its old kind, priority and swallow switch. One whose
        // removal found no handler to take waits like any other addition,
        // or it would be left with none.
        ccCArrayRemoveValue(m_pHandlersToRemove, delegate);
        if (findHandler(m_pTargetedHandlers, delegate) || findHandler(m_pStandardHandlers, delegate)) return;
    }
    m_pHandlersToAdd->addObject(pHandler);
    m_bToAdd = true;
}

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    if (!m_pStandardHandlers) init();
    addHandler(CCStandardTouchHandler::handlerWithDelegate(pDelegate, nPriority), false);
}

void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                            bool bSwallowsTouches) {
    if (!m_pTargetedHandlers) init();
    addHandler(CCTargetedTouchHandler::handlerWithDelegate(pDelegate, nPriority, bSwallowsTouches), true);
}

void CCTouchDispatcher::forceRemoveDelegate(CCTouchDelegate* pDelegate) {
    for (CCArray* array : {m_pStandardHandlers, m_pTargetedHandlers}) {
        auto* table = tableOf(array);
        auto found = table->find(pDelegate);
        if (found == table->end()) continue;
        CCTouchHandler* handler = found->second;
        table->erase(found);
        // Taking one out leaves the others in order.
        array->removeObject(handler);
    }
}

void CCTouchDispatcher::removeDelegate(CCTouchDelegate* pDelegate) {
    if (!pDelegate || !m_pTargetedHandlers) return;
    if (!m_bLocked) {
        forceRemoveDelegate(pDelegate);
        return;
    }
    // Added and removed inside one event: it never registers.
    if (CCTouchHandler* pending = findHandler(m_pHandlersToAdd, pDelegate)) {
        m_pHandlersToAdd->removeObject(pending);
        return;
    }
    // Listed once, however often it is removed, so that one addition
    // afterwards cancels the removal.
    if (!ccCArrayContainsValue(m_pHandlersToRemove, pDelegate))
        ccCArrayAppendValueWithResize(m_pHandlersToRemove, pDelegate);
    m_bToRemove = true;
}

void CCTouchDispatcher::forceRemoveAllDelegates() {
    m_standardByDelegate.clear();
    m_targetedByDelegate.clear();
    m_pStandardHandlers->removeAllObjects();
    m_pTargetedHandlers->removeAllObjects();
    m_bStandardUnsorted = false;
    m_bTargetedUnsorted = false;
}

void CCTouchDispatcher::removeAllDelegates() {
    if (!m_pTargetedHandlers) return;
    if (m_bLocked) m_bToQuit = true;
    else forceRemoveAllDelegates();
}

// ------------------------------------------------------------ lookup and order

CCTouchHandler* CCTouchDispatcher::findHandler(CCTouchDelegate* pDelegate) {
    if (!m_pTargetedHandlers) return nullptr;
    if (CCTouchHandler* handler = findHandler(m_pTargetedHandlers, pDelegate)) return handler;
    return findHandler(m_pStandardHandlers, pDelegate);
}

CCTouchHandler* CCTouchDispatcher::findHandler(CCArray* pArray, CCTouchDelegate* pDelegate) {
    if (!Check(pArray && pDelegate, "pArray != NULL && pDelegate != NULL", "nothing to search") || !pArray)
        return nullptr;
    if (auto* table = tableOf(pArray)) {
        auto found = table->find(pDelegate);
        return found == table->end() ? nullptr : found->second;
    }
    // The registrations waiting for an event's end: a few.
    for (CCObject* object : *pArray) {
        CCTouchHandler* handler = static_cast<CCTouchHandler*>(object);
        if (handler->getDelegate() == pDelegate) return handler;
    }
    return nullptr;
}

bool CCTouchDispatcher::less(const CCObject* a, const CCObject* b) {
    return static_cast<const CCTouchHandler*>(a)->getPriority() <
           static_cast<const CCTouchHandler*>(b)->getPriority();
}

bool CCTouchDispatcher::ordered(const CCObject* a, const CCObject* b) {
    const CCTouchHandler* x = static_cast<const CCTouchHandler*>(a);
    const CCTouchHandler* y = static_cast<const CCTouchHandler*>(b);
    if (x->getPriority() != y->getPriority()) return x->getPriority() < y->getPriority();
    return x->getTieRank() < y->getTieRank();
}

std::unordered_map<CCTouchDelegate*, CCTouchHandler*>* CCTouchDispatcher::tableOf(CCArray* pArray) {
    if (!pArray) return nullptr;
    if (pArray == m_pTargetedHandlers) return &m_targetedByDelegate;
    if (pArray == m_pStandardHandlers) return &m_standardByDelegate;
    return nullptr;
}

void CCTouchDispatcher::rearrangeHandlers(CCArray* pArray) {
    // The ranks are all different, so any sort gives the one order; after
    // a pass that changed nothing the check is all there is to it.
    if (!std::is_sorted(pArray->begin(), pArray->end(), ordered))
        std::sort(pArray->begin(), pArray->end(), ordered);
}

void CCTouchDispatcher::sortIfNeeded() {
    if (m_bTargetedUnsorted) {
        m_bTargetedUnsorted = false;
        rearrangeHandlers(m_pTargetedHandlers);
    }
    if (m_bStandardUnsorted) {
        m_bStandardUnsorted = false;
        rearrangeHandlers(m_pStandardHandlers);
    }
}

CCArray* CCTouchDispatcher::getTargetedHandlers() {
    if (m_pTargetedHandlers) sortIfNeeded();
    return m_pTargetedHandlers;
}

CCArray* CCTouchDispatcher::getStandardHandlers() {
    if (m_pStandardHandlers) sortIfNeeded();
    return m_pStandardHandlers;
}

void CCTouchDispatcher::setPriority(int nPriority, CCTouchDelegate* pDelegate) {
    if (!Check(pDelegate, "pDelegate != NULL", "no touch delegate")) return;
    CCTouchHandler* handler = findHandler(pDelegate);
    if (!Check(handler, "handler != NULL", "the touch delegate is not registered")) return;
    const int old = handler->getPriority();
    if (old == nPriority) return;
    handler->setPriority(nPriority);
    // Where a stable sort of the sorted array would put it: a raised handler
    // was before all of its new priority, a lowered one after them all.
    handler->setTieRank(nPriority > old ? --m_nFrontRank : ++m_nBackRank);
    if (m_targetedByDelegate.count(pDelegate)) m_bTargetedUnsorted = true;
    else m_bStandardUnsorted = true;
}

void CCTouchDispatcher::setTargetedHandlerSwallow(bool bSwallow, CCTouchDelegate* pDelegate) {
    if (!Check(pDelegate, "pDelegate != NULL", "no touch delegate") || !m_pTargetedHandlers) return;
    // One targeted handler at most per receiver.
    auto found = m_targetedByDelegate.find(pDelegate);
    if (found == m_targetedByDelegate.end()) return;
    CCTargetedTouchHandler* handler = static_cast<CCTargetedTouchHandler*>(found->second);
    if (handler->isSwallowsTouches() != bSwallow) handler->setSwallowsTouches(bSwallow);
}

bool CCTouchDispatcher::isTargetedHandlerSwallow(CCTouchDelegate* pDelegate) {
    if (!Check(pDelegate, "pDelegate != NULL", "no touch delegate") || !m_pTargetedHandlers) return false;
    CCTouchHandler* handler = findHandler(m_pTargetedHandlers, pDelegate);
    return handler && static_cast<CCTargetedTouchHandler*>(handler)->isSwallowsTouches();
}

// ------------------------------------------------------------ dispatch

void CCTouchDispatcher::touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex) {
    if (!Check(uIndex < ccTouchMax, "uIndex >= 0 && uIndex < 4", "no such touch phase") || !pTouches ||
        !m_pTargetedHandlers)
        return;

    // What changed since the last event takes its place now; changes made
    // during this one wait for the next.
    sortIfNeeded();
    m_bLocked = true;
    const unsigned int targetedCount = m_pTargetedHandlers->count();
    const unsigned int standardCount = m_pStandardHandlers->count();
    // Swallowed touches leave the copy; without standard handlers nobody
    // reads what is left, so no copy is needed.
    const bool needsMutableSet = targetedCount > 0 && standardCount > 0;
    CCSet* working = needsMutableSet ? pTouches->mutableCopy() : pTouches;
    const int phase = m_sHandlerHelperData[uIndex];
    bool swallowedAny = false;
    // Both walks keep the order the event started with: a re-sort from
    // inside a callback counts from the next event.
    const Snapshot targeted(m_pTargetedHandlers);
    const Snapshot standard(m_pStandardHandlers);

    if (targetedCount > 0) {
        for (CCSetIterator it = pTouches->begin(); it != pTouches->end(); ++it) {
            CCTouch* touch = static_cast<CCTouch*>(*it);
            for (CCTouchHandler* base : targeted.handlers()) {
                CCTargetedTouchHandler* handler = static_cast<CCTargetedTouchHandler*>(base);
                CCTouchDelegate* delegate = handler->getDelegate();
                if (!delegate) break;
                bool claimed = false;
                if (uIndex == CCTOUCHBEGAN) {
                    if (delegate->ccTouchInside(touch)) {
                        claimed = delegate->ccTouchBegan(touch, pEvent);
                        if (claimed) handler->getClaimedTouches()->addObject(touch);
                    }
                } else if (handler->getClaimedTouches()->containsObject(touch)) {
                    claimed = true;
                    switch (phase) {
                        case CCTOUCHMOVED: delegate->ccTouchMoved(touch, pEvent); break;
                        case CCTOUCHENDED:
                            delegate->ccTouchEnded(touch, pEvent);
                            handler->getClaimedTouches()->removeObject(touch);
                            break;
                        case CCTOUCHCANCELLED:
                            delegate->ccTouchCancelled(touch, pEvent);
                            handler->getClaimedTouches()->removeObject(touch);
                            break;
                    }
                }
                if (claimed && handler->isSwallowsTouches()) {
                    if (needsMutableSet) working->removeObject(touch);
                    swallowedAny = true;
                    break;
                }
            }
        }
    }

    // One swallowed touch keeps the whole event from the standard handlers.
    if (!swallowedAny && standardCount > 0 && working->count() > 0) {
        for (CCTouchHandler* handler : standard.handlers()) {
            CCTouchDelegate* delegate = handler->getDelegate();
            if (!delegate) break;
            switch (phase) {
                case CCTOUCHBEGAN: delegate->ccTouchesBegan(working, pEvent); break;
                case CCTOUCHMOVED: delegate->ccTouchesMoved(working, pEvent); break;
                case CCTOUCHENDED: delegate->ccTouchesEnded(working, pEvent); break;
                case CCTOUCHCANCELLED: delegate->ccTouchesCancelled(working, pEvent); break;
            }
        }
    }

    if (needsMutableSet) working->release();
    m_bLocked = false;
    applyDeferred();
}

void CCTouchDispatcher::applyDeferred() {
    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i)
            forceRemoveDelegate(static_cast<CCTouchDelegate*>(m_pHandlersToRemove->arr[i]));
        ccCArrayRemoveAllValues(m_pHandlersToRemove);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        for (CCObject* object : *m_pHandlersToAdd) {
            CCTouchHandler* handler = static_cast<CCTouchHandler*>(object);
            forceAddHandler(handler, dynamic_cast<CCTargetedTouchHandler*>(handler) ? m_pTargetedHandlers
                                                                                     : m_pStandardHandlers);
        }
        m_pHandlersToAdd->removeAllObjects();
    }
    if (m_bToQuit) {
        m_bToQuit = false;
        forceRemoveAllDelegates();
    }
}

void CCTouchDispatcher::touchesBegan(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) this->touches(touches, pEvent, CCTOUCHBEGAN);
}

void CCTouchDispatcher::touchesMoved(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) this->touches(touches, pEvent, CCTOUCHMOVED);
}

void CCTouchDispatcher::touchesEnded(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) this->touches(touches, pEvent, CCTOUCHENDED);
}

void CCTouchDispatcher::touchesCancelled(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) this->touches(touches, pEvent, CCTOUCHCANCELLED);
}

}  // namespace kite
