#include "kite/actions/CCActionManager.h"

#include <uthash.h>

#include <cstdlib>
#include <vector>

#include "kite/actions/CCAction.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCSet.h"
#include "kite/cocoa/ccCArray.h"
#include "kite/platform/CCCommon.h"

namespace kite {

// One target's entry; allocated zero-filled.
struct _hashElement {
    ccArray* actions;  // null until the first action arrives
    CCObject* target;  // retained while the entry exists
    // Where update is in the list. Signed: removing the action under the walk
    // moves it to one before the slot, and the walk's next turn lands on the
    // action that slid into that slot.
    int actionIndex;
    CCAction* currentAction;
    bool currentActionSalvaged;
    bool paused;
    // removeAllActionsFromTarget is stopping this entry's actions: the entry
    // stays even when a stop empties its list, and a nested call returns.
    bool stoppingAll;
    UT_hash_handle hh;
};

namespace {

bool Check(bool held, const char* condition, const char* message) {
    if (!held) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return held;
}

CCAction* ActionAt(_hashElement* element, unsigned int index) {
    return static_cast<CCAction*>(element->actions->arr[index]);
}

_hashElement* NextOf(const _hashElement* element) { return static_cast<_hashElement*>(element->hh.next); }

// A frame with many targets finds most entries, their action lists, the
// lists' storage and the actions out of cache, each reached through the one
// before: the entries ahead are asked for early, each at the depth where its
// address is known, so that their loads overlap the steps of this one. Only
// entries alive now are read; a prefetch of memory freed meanwhile is
// harmless. Forced inline: it runs for every target every frame.
__attribute__((always_inline)) inline void PrefetchAhead(const _hashElement* element) {
    const _hashElement* first = NextOf(element);
    const _hashElement* second = first ? NextOf(first) : nullptr;
    const _hashElement* third = second ? NextOf(second) : nullptr;
    if (third) {
        __builtin_prefetch(third->hh.next);
        __builtin_prefetch(third->actions);
    }
    if (second && second->actions) __builtin_prefetch(second->actions->arr);
    if (first && first->actions && first->actions->num > 0) __builtin_prefetch(first->actions->arr[0]);
}

}  // namespace

CCActionManager::CCActionManager() : m_pTargets(nullptr), m_pCurrentTarget(nullptr), m_bCurrentTargetSalvaged(false) {}

CCActionManager::~CCActionManager() {
    removeAllActions();
    // Actions that stops added meanwhile get a second pass; whatever even
    // that leaves (a stop that always adds another) goes without a stop.
    if (m_pTargets) removeAllActions();
    while (m_pTargets) {
        CCLog(kLogError, "CCActionManager: actions added while the manager was being destroyed are dropped");
        ccArrayRemoveAllObjects(m_pTargets->actions);
        deleteHashElement(m_pTargets);
    }
}

_hashElement* CCActionManager::find(CCObject* pTarget) {
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, element);
    return element;
}

void CCActionManager::deleteHashElement(_hashElement* pElement) {
    ccArrayFree(pElement->actions);
    HASH_DEL(m_pTargets, pElement);
    CCObject* target = pElement->target;
    std::free(pElement);
    // Last: the node may die here, and its clean-up asks this manager again.
    target->release();
}

void CCActionManager::dropIfEmpty(_hashElement* pElement) {
    if (pElement->actions->num != 0) return;
    if (pElement == m_pCurrentTarget) m_bCurrentTargetSalvaged = true;
    else if (!pElement->stoppingAll) deleteHashElement(pElement);
}

void CCActionManager::actionAllocWithHashElement(_hashElement* pElement) {
    if (!pElement->actions) pElement->actions = ccArrayNew(4);
    else if (pElement->actions->num == pElement->actions->max) ccArrayDoubleCapacity(pElement->actions);
}

void CCActionManager::removeActionAtIndex(unsigned int uIndex, _hashElement* pElement) {
    CCAction* action = ActionAt(pElement, uIndex);
    if (action == pElement->currentAction && !pElement->currentActionSalvaged) {
        pElement->currentAction->retain();
        pElement->currentActionSalvaged = true;
    }
    ccArrayRemoveObjectAtIndex(pElement->actions, uIndex, true);
    if (pElement->actionIndex >= static_cast<int>(uIndex)) pElement->actionIndex--;
    dropIfEmpty(pElement);
}

// ------------------------------------------------------------ adding

void CCActionManager::addAction(CCAction* pAction, CCNode* pTarget, bool paused) {
    if (!Check(pAction != nullptr, "pAction != NULL", "CCActionManager::addAction: no action")) return;
    if (!Check(pTarget != nullptr, "pTarget != NULL", "CCActionManager::addAction: no target")) return;

    CCObject* target = pTarget;
    _hashElement* element = find(target);
    if (!element) {
        element = static_cast<_hashElement*>(std::calloc(1, sizeof(_hashElement)));
        element->paused = paused;
        target->retain();
        element->target = target;
        HASH_ADD_PTR(m_pTargets, target, element);
    }
    actionAllocWithHashElement(element);
    if (!Check(!ccArrayContainsObject(element->actions, pAction),
               "! ccArrayContainsObject(pElement->actions, pAction)",
               "CCActionManager::addAction: the action is already running on the target"))
        return;

    // From the end, so that equal priorities go last at once.
    unsigned int position = element->actions->num;
    while (position > 0 && pAction->getPriority() < ActionAt(element, position - 1)->getPriority()) --position;
    ccArrayInsertObjectAtIndex(element->actions, pAction, position);
    if (element == m_pCurrentTarget && static_cast<int>(position) <= element->actionIndex) element->actionIndex++;

    pAction->startWithTarget(pTarget);
}

// ------------------------------------------------------------ removing

void CCActionManager::removeAllActions() {
    // The stops may remove other targets' entries, so the walk goes over a
    // list of its own.
    std::vector<CCObject*> targets;
    for (_hashElement* element = m_pTargets; element; element = static_cast<_hashElement*>(element->hh.next)) {
        element->target->retain();
        targets.push_back(element->target);
    }
    for (CCObject* target : targets) {
        removeAllActionsFromTarget(target);
        target->release();
    }
}

void CCActionManager::removeAllActionsFromTarget(CCObject* pTarget) {
    if (!pTarget) return;
    _hashElement* element = find(pTarget);
    if (!element || element->stoppingAll) return;
    element->stoppingAll = true;

    // The stops may add, remove or re-add actions of this target: the call
    // stops and takes out exactly the actions the list held when it began.
    std::vector<CCAction*> stopping;
    stopping.reserve(element->actions->num);
    for (unsigned int i = 0; i < element->actions->num; ++i) stopping.push_back(ActionAt(element, i));
    for (CCAction* action : stopping) action->retain();
    for (CCAction* action : stopping)
        if (ccArrayContainsObject(element->actions, action)) action->stop();
    for (auto it = stopping.rbegin(); it != stopping.rend(); ++it) {
        const unsigned int index = ccArrayGetIndexOfObject(element->actions, *it);
        if (index != kCCNotFound) removeActionAtIndex(index, element);
    }
    element->stoppingAll = false;
    dropIfEmpty(element);
    for (CCAction* action : stopping) action->release();
}

void CCActionManager::removeAction(CCAction* pAction) {
    if (!pAction) return;
    // The stop may take the action out itself (and with it the list's
    // reference): hold it until the look-up is done.
    pAction->retain();
    pAction->stop();
    _hashElement* element = find(pAction->getOriginalTarget());
    if (element && element->actions) {
        const unsigned int index = ccArrayGetIndexOfObject(element->actions, pAction);
        if (index != kCCNotFound) removeActionAtIndex(index, element);
    }
    pAction->release();
}

void CCActionManager::removeActionByTag(unsigned int tag, CCObject* pTarget) {
    Check(static_cast<int>(tag) != kCCActionTagInvalid, "(int)tag != kCCActionTagInvalid",
          "CCActionManager::removeActionByTag: the tag -1 marks untagged actions");
    if (!Check(pTarget != nullptr, "pTarget != NULL", "CCActionManager::removeActionByTag: no target")) return;
    _hashElement* element = find(pTarget);
    if (!element) return;
    for (unsigned int i = 0; i < element->actions->num; ++i) {
        CCAction* action = ActionAt(element, i);
        if (action->getTag() == static_cast<int>(tag) && action->getOriginalTarget() == pTarget) {
            removeAction(action);
            return;
        }
    }
}

// ------------------------------------------------------------ queries

CCAction* CCActionManager::getActionByTag(unsigned int tag, CCObject* pTarget) {
    Check(static_cast<int>(tag) != kCCActionTagInvalid, "(int)tag != kCCActionTagInvalid",
          "CCActionManager::getActionByTag: the tag -1 marks untagged actions");
    _hashElement* element = pTarget ? find(pTarget) : nullptr;
    if (!element) return nullptr;
    for (unsigned int i = 0; i < element->actions->num; ++i)
        if (ActionAt(element, i)->getTag() == static_cast<int>(tag)) return ActionAt(element, i);
    return nullptr;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCObject* pTarget) {
    _hashElement* element = pTarget ? find(pTarget) : nullptr;
    return element ? element->actions->num : 0;
}

// ------------------------------------------------------------ pausing

void CCActionManager::pauseTarget(CCObject* pTarget) {
    if (_hashElement* element = find(pTarget)) element->paused = true;
}

void CCActionManager::resumeTarget(CCObject* pTarget) {
    if (_hashElement* element = find(pTarget)) element->paused = false;
}

CCSet* CCActionManager::pauseAllRunningActions() {
    CCSet* paused = new CCSet();
    paused->autorelease();
    for (_hashElement* element = m_pTargets; element; element = static_cast<_hashElement*>(element->hh.next)) {
        if (element->paused) continue;
        element->paused = true;
        paused->addObject(element->target);
    }
    return paused;
}

void CCActionManager::resumeTargets(CCSet* targetsToResume) {
    if (!targetsToResume) return;
    for (CCSetIterator it = targetsToResume->begin(); it != targetsToResume->end(); ++it) resumeTarget(*it);
}

// ------------------------------------------------------------ the frame step

void CCActionManager::update(float dt) {
    for (_hashElement* element = m_pTargets; element;) {
        m_pCurrentTarget = element;
        m_bCurrentTargetSalvaged = false;
        PrefetchAhead(element);

        if (!element->paused) {
            // The length is read again on every turn: an action inserted
            // after the walk's position in this pass is stepped in it.
            for (element->actionIndex = 0; element->actionIndex < static_cast<int>(element->actions->num);
                 ++element->actionIndex) {
                CCAction* action = ActionAt(element, static_cast<unsigned int>(element->actionIndex));
                element->currentAction = action;
                if (!action) continue;

                element->currentActionSalvaged = false;
                action->step(dt);

                if (element->currentActionSalvaged) {
                    // Taken out during its own step: done with it.
                    action->release();
                } else if (action->isDone()) {
                    action->stop();
                    const bool salvagedInStop = element->currentActionSalvaged;
                    element->currentAction = nullptr;
                    removeAction(action);
                    if (salvagedInStop) action->release();
                }
                element->currentAction = nullptr;
            }
        }

        _hashElement* walked = element;
        element = static_cast<_hashElement*>(element->hh.next);
        if (m_bCurrentTargetSalvaged && walked->actions->num == 0) {
            m_pCurrentTarget = nullptr;
            deleteHashElement(walked);
        }
    }
    m_pCurrentTarget = nullptr;
}

}  // namespace kite
