// The action manager: steps every running action once a frame.
//
// For each target node it keeps an entry with the list of the actions
// started on it, in ascending priority and, at equal priority, in the order
// they were added. The entries sit in a hash table keyed by the node's
// address that iterates in the order the entries were made:
//
//   targets ──► entry(node A) ──► entry(node B) ──► ...   (insertion order)
//                 actions: [p-1][p0][p0][p3]  room 4, doubled when full
//                 actionIndex ─┘ (where update is)
//
// An entry retains its node and lives while its list is not empty. Every
// removal stops the action first; an action that finishes by itself is
// stopped twice (once by update, once by the removal).
//
// Every operation may be called from inside an action's step or stop. The
// walk in update survives that: the stepping action is kept alive when it is
// taken out ("salvaged") and is then not asked isDone; the entry being walked
// is deleted only when the walk leaves it; an insertion at or before the
// walk's position moves the position up, so no action is stepped twice in
// one update. removeAllActionsFromTarget entered again for a target whose
// actions it is already stopping returns at once; the outer call takes out
// exactly the actions it stopped.
//
// Bad arguments (a null action or target, an action added twice) are
// reported as engine assertions and change nothing; the tag -1 is reported
// and then looked up like any other tag.
//
// Main thread only; no locks. A steady update allocates nothing.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

class CCAction;
class CCNode;
class CCSet;
struct _hashElement;

class CCActionManager : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCActionManager();
    // Removes (and so stops) every action.
    ~CCActionManager() override;

    // Files the action under the target in priority order and starts it.
    // `paused` only counts when the target has no entry yet.
    void addAction(CCAction* pAction, CCNode* pTarget, bool paused);
    void removeAllActions();
    // Stops every action of the target in list order, then takes them out.
    void removeAllActionsFromTarget(CCObject* pTarget);
    // Stops the action, then takes it out of its original target's list.
    void removeAction(CCAction* pAction);
    // The first action of the target with the tag whose original target is
    // the target.
    void removeActionByTag(unsigned int tag, CCObject* pTarget);
    // The first action of the target with the tag, or null.
    CCAction* getActionByTag(unsigned int tag, CCObject* pTarget);
    // Paused actions included.
    unsigned int numberOfRunningActionsInTarget(CCObject* pTarget);

    // Nothing for a target without actions.
    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);
    // Pauses every running target; autoreleased set of exactly those.
    CCSet* pauseAllRunningActions();
    void resumeTargets(CCSet* targetsToResume);

    // The frame step, dt in seconds.
    void update(float dt) override;

protected:
    void removeActionAtIndex(unsigned int uIndex, _hashElement* pElement);
    void deleteHashElement(_hashElement* pElement);
    void actionAllocWithHashElement(_hashElement* pElement);

private:
    _hashElement* find(CCObject* pTarget);
    // Deletes an entry whose list is empty unless a walk still uses it.
    void dropIfEmpty(_hashElement* pElement);

    _hashElement* m_pTargets;
    _hashElement* m_pCurrentTarget;
    bool m_bCurrentTargetSalvaged;
};

}  // namespace kite
