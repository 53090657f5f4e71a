/*
 * Runs per-frame callbacks of three kinds: update entries that call a target's update each tick,
 * selector timers grouped by target, and script timers kept in an array. Update entries live in
 * three doubly linked lists, split by the sign of their priority, and a hash maps each target to
 * its entry; a second hash maps each target to its timers. update(dt) scales dt, runs the
 * negative, zero and positive update lists, then each target's timers, then the script entries,
 * and finally sweeps the update entries that were marked. During a tick, removals are deferred
 * through markedForDeletion, the salvage flags and timerIndex adjustments, so a callback may
 * unschedule anything, itself included. Each hash element retains its target and releases it only
 * after the element is freed.
 */
#include "kite/CCScheduler.h"

#include <cstdlib>

#include <uthash.h>
#include <utlist.h>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCSet.h"
#include "kite/cocoa/ccCArray.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {

// One update entry, linked into the list of its priority class.
struct _listEntry {
    _listEntry* prev;
    _listEntry* next;
    CCObject* target;  // retained through the hash element
    int priority;
    bool paused;
    // Set instead of unlinking while m_bUpdateHashLocked is on. The tick skips a marked entry and
    // its final sweep frees it; scheduling the same target again clears the mark.
    bool markedForDeletion;
};

// Maps a target to its update entry; list records which of the three priority lists holds the
// entry, so removal can unlink it without knowing the priority.
struct _hashUpdateEntry {
    _listEntry** list;  // the list the entry is in
    _listEntry* entry;
    CCObject* target;  // retained
    UT_hash_handle hh;
};

// Holds one target's selector timers. timerIndex, currentTimer and currentTimerSalvaged record
// where the tick is in timers, so timers can be removed mid-walk, including the one running now.
struct _hashSelectorEntry {
    ccArray* timers;
    CCObject* target;  // retained
    unsigned int timerIndex;
    CCTimer* currentTimer;
    // True once the running timer has taken an extra retain to outlive its removal from timers;
    // the tick releases it after the timer's update returns.
    bool currentTimerSalvaged;
    bool paused;
    UT_hash_handle hh;
};

// ---------------------------------------------------------------- CCTimer

CCTimer::CCTimer()
    : m_pTarget(nullptr),
      m_fElapsed(-1),
      m_bRunForever(false),
      m_bUseDelay(false),
      m_uTimesExecuted(0),
      m_uRepeat(0),
      m_fDelay(0.0f),
      m_fInterval(0.0f),
      m_pfnSelector(nullptr),
      m_nScriptHandler(0),
      m_pScheduler(nullptr) {}

// A timer that holds a script handler removes it from the script engine here, so the handler lives
// only as long as the timer.
CCTimer::~CCTimer() {
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(m_nScriptHandler);
        m_nScriptHandler = 0;
    }
}

CCTimer* CCTimer::timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector) {
    return timerWithTarget(pTarget, pfnSelector, 0.0f);
}

// Repeats forever with no delay; the timer is returned autoreleased.
CCTimer* CCTimer::timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds) {
    CCTimer* timer = new CCTimer();
    timer->initWithTarget(pTarget, pfnSelector, fSeconds, kCCRepeatForever, 0.0f);
    timer->autorelease();
    return timer;
}

CCTimer* CCTimer::timerWithScriptHandler(int nHandler, float fSeconds) {
    CCTimer* timer = new CCTimer();
    timer->initWithScriptHandler(nHandler, fSeconds);
    timer->autorelease();
    return timer;
}

bool CCTimer::initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector) {
    return initWithTarget(pTarget, pfnSelector, 0.0f, kCCRepeatForever, 0.0f);
}

// m_fElapsed of -1 marks a timer that has not yet seen a tick. nRepeat equal to kCCRepeatForever
// makes it endless, while any other n gives n+1 fires in total.
bool CCTimer::initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds, unsigned int nRepeat,
                             float fDelay) {
    m_pTarget = pTarget;
    m_pfnSelector = pfnSelector;
    m_fElapsed = -1;
    m_fInterval = fSeconds;
    m_fDelay = fDelay;
    // A positive delay sends update through the delay branch, for the first fire only.
    m_bUseDelay = fDelay > 0.0f;
    m_uRepeat = nRepeat;
    m_bRunForever = nRepeat == kCCRepeatForever;
    return true;
}

// Repeat, delay and run-forever keep their constructor values (0, false, false), so update counts
// fires through the counted path. m_pScheduler stays null, though, so such a timer never
// unschedules itself.
bool CCTimer::initWithScriptHandler(int nHandler, float fSeconds) {
    m_nScriptHandler = nHandler;
    m_fElapsed = -1;
    m_fInterval = fSeconds;
    return true;
}

// Calls the member selector, the script handler or both, passing the time accumulated since the
// last fire; update resets that time only after fire returns.
void CCTimer::fire() {
    if (m_pTarget && m_pfnSelector) (m_pTarget->*m_pfnSelector)(m_fElapsed);
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine =
                CCScriptEngineManager::sharedManager()->getScriptEngineFor(m_nScriptHandler, "a scheduled tick"))
            engine->executeSchedule(this, m_fElapsed);
    }
}

void CCTimer::update(float dt) {
    // The first frame only starts the timer: its time is not counted.
    if (m_fElapsed == -1) {
        m_fElapsed = 0;
        m_uTimesExecuted = 0;
        return;
    }
    // Fast path for endless timers with no delay, which skips repeat counting. Example: interval
    // 0.5 with ticks of 0.2 gives elapsed 0.2, 0.4, 0.6; it fires on the third counted tick and
    // restarts at 0, dropping the 0.1 overshoot.
    if (m_bRunForever && !m_bUseDelay) {
        m_fElapsed += dt;
        if (m_fElapsed >= m_fInterval) {
            fire();
            m_fElapsed = 0;
        }
        return;
    }
    m_fElapsed += dt;
    if (m_bUseDelay) {
        if (m_fElapsed >= m_fDelay) {
            fire();
            // Unlike the interval branches, this keeps the overshoot past the delay. Example:
            // delay 1.0 with elapsed reaching 1.3 fires, then leaves 0.3 counting toward the first
            // interval.
            m_fElapsed = m_fElapsed - m_fDelay;
            m_uTimesExecuted += 1;
            // From now on the timer takes the interval branch, and the delayed fire has already
            // counted as one execution.
            m_bUseDelay = false;
        }
    } else if (m_fElapsed >= m_fInterval) {
        fire();
        m_fElapsed = 0;
        // The check below unschedules once m_uTimesExecuted exceeds m_uRepeat. Example: repeat 2
        // gives three fires, the delayed one included.
        m_uTimesExecuted += 1;
    }
    // The scheduler keeps a removed running timer alive until its update
    // returns, so `this` is still valid here.
    if (!m_bRunForever && m_uTimesExecuted > m_uRepeat && m_pScheduler)
        m_pScheduler->unscheduleSelector(m_pfnSelector, m_pTarget);
}

// ------------------------------------------------ CCSchedulerScriptHandlerEntry

CCSchedulerScriptHandlerEntry* CCSchedulerScriptHandlerEntry::create(int nHandler, float fInterval, bool bPaused) {
    CCSchedulerScriptHandlerEntry* entry = new CCSchedulerScriptHandlerEntry(nHandler);
    entry->init(fInterval, bPaused);
    entry->autorelease();
    return entry;
}

// The timer belongs to the entry and is released in its destructor. It fires the handler every
// fInterval until the scheduler drops the entry.
bool CCSchedulerScriptHandlerEntry::init(float fInterval, bool bPaused) {
    m_pTimer = new CCTimer();
    m_pTimer->initWithScriptHandler(m_nHandler, fInterval);
    m_bPaused = bPaused;
    return true;
}

CCSchedulerScriptHandlerEntry::~CCSchedulerScriptHandlerEntry() {
    if (m_pTimer) m_pTimer->release();
}

// ------------------------------------------------------------- CCScheduler

namespace {

// Collects targets (retained) so that unscheduling them cannot run a target's
// destructor in the middle of a walk over the lists or the hash: a destructor
// may unschedule the very entry the walk would visit next.
class TargetBatch {
public:
    TargetBatch() : m_targets(ccArrayNew(16)) {}
    // Runs at the end of each block in unscheduleAllWithMinPriority, after every collected target
    // has been unscheduled.
    ~TargetBatch() { ccArrayFree(m_targets); }
    void Add(CCObject* target) { ccArrayAppendObjectWithResize(m_targets, target); }
    unsigned int Count() const { return m_targets->num; }
    CCObject* At(unsigned int i) const { return m_targets->arr[i]; }

private:
    ccArray* m_targets;
};

// With all set, priority is ignored; otherwise only entries at or above minPriority are taken.
// Callers pass all for the zero list, whose entries keep the priority 0 that calloc gives them in
// appendIn.
void CollectUpdateTargets(_listEntry* list, bool all, int minPriority, TargetBatch* out) {
    _listEntry* entry;
    DL_FOREACH(list, entry) {
        if (all || entry->priority >= minPriority) out->Add(entry->target);
    }
}

}  // namespace

CCScheduler::CCScheduler()
    : m_fTimeScale(1.0f),
      m_pUpdatesNegList(nullptr),
      m_pUpdates0List(nullptr),
      m_pUpdatesPosList(nullptr),
      m_pHashForUpdates(nullptr),
      m_pHashForSelectors(nullptr),
      m_pCurrentTarget(nullptr),
      m_bCurrentTargetSalvaged(false),
      m_bUpdateHashLocked(false),
      m_pScriptHandlerEntries(nullptr),
      m_pfnUpdateObserver(nullptr),
      m_pUpdateObserverUser(nullptr) {}

// Drops every timer, every update entry at or above kCCPrioritySystem and every script entry, then
// releases the script array.
CCScheduler::~CCScheduler() {
    unscheduleAll();
    if (m_pScriptHandlerEntries) m_pScriptHandlerEntries->release();
}

// Callers never pass the element the tick is walking; for that one they set
// m_bCurrentTargetSalvaged, and the tick frees it after reading hh.next.
void CCScheduler::removeHashElement(_hashSelectorEntry* pElement) {
    CCObject* target = pElement->target;
    HASH_DEL(m_pHashForSelectors, pElement);
    ccArrayFree(pElement->timers);
    free(pElement);
    // Last: the target's destructor may call back into the scheduler.
    target->release();
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval, bool bPaused) {
    scheduleSelector(pfnSelector, pTarget, fInterval, kCCRepeatForever, 0.0f, bPaused);
}

// The first call for a target creates its element, retains the target and takes bPaused as the
// element's pause state; later calls keep that state, and the assert only checks it. Scheduling a
// selector the target already has changes only its interval, and the new repeat and delay are
// ignored.
void CCScheduler::scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval,
                                   unsigned int repeat, float delay, bool bPaused) {
    if (!KITE_ASSERT(pfnSelector, "Argument selector must be non-NULL")) return;
    if (!KITE_ASSERT(pTarget, "Argument target must be non-NULL")) return;

    _hashSelectorEntry* pElement = nullptr;
    HASH_FIND_PTR(m_pHashForSelectors, &pTarget, pElement);
    if (!pElement) {
        pElement = static_cast<_hashSelectorEntry*>(calloc(1, sizeof(*pElement)));
        if (!pElement) exit(-1);
        pElement->target = pTarget;
        pTarget->retain();
        HASH_ADD_PTR(m_pHashForSelectors, target, pElement);
        pElement->paused = bPaused;
    } else {
        KITE_ASSERT(pElement->paused == bPaused, "");
    }

    // A fresh element has null timers because calloc zeroes it.
    if (!pElement->timers) {
        pElement->timers = ccArrayNew(10);
    } else {
        for (unsigned int i = 0; i < pElement->timers->num; ++i) {
            CCTimer* timer = static_cast<CCTimer*>(pElement->timers->arr[i]);
            if (timer->m_pfnSelector == pfnSelector) {
                timer->setInterval(fInterval);
                return;
            }
        }
    }
    // The reference from new is released once the timer is appended, so the timer then lives
    // through the array's hold on it.
    CCTimer* timer = new CCTimer();
    timer->initWithTarget(pTarget, pfnSelector, fInterval, repeat, delay);
    // This lets the timer unschedule itself once its repeats run out.
    timer->m_pScheduler = this;
    ccArrayAppendObjectWithResize(pElement->timers, timer);
    timer->release();
}

// Removes the timer matching the selector; a null argument or an unknown target is ignored.
void CCScheduler::unscheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget) {
    if (!pTarget || !pfnSelector) return;

    _hashSelectorEntry* pElement = nullptr;
    HASH_FIND_PTR(m_pHashForSelectors, &pTarget, pElement);
    if (!pElement) return;
    for (unsigned int i = 0; i < pElement->timers->num; ++i) {
        CCTimer* timer = static_cast<CCTimer*>(pElement->timers->arr[i]);
        if (timer->m_pfnSelector != pfnSelector) continue;

        // If this timer is running in the current tick, retain it once so that removing it cannot
        // destroy it mid-update; the tick releases it after the update returns.
        if (timer == pElement->currentTimer && !pElement->currentTimerSalvaged) {
            pElement->currentTimer->retain();
            pElement->currentTimerSalvaged = true;
        }
        // Example: with the walk at timerIndex 2, removing timer 2 drops the index to 1, and the
        // loop's ++ brings it back to 2, which now holds the former timer 3.
        ccArrayRemoveObjectAtIndex(pElement->timers, i, true);
        // Keep the tick's walk on the timer after the one running now; the
        // index may pass below 0 (wraps) and the walk's increment restores it.
        if (pElement->timerIndex >= i) pElement->timerIndex--;

        // When the last timer is gone, the element is freed now, unless the tick is inside it; in
        // that case the tick frees it after moving past it.
        if (pElement->timers->num == 0) {
            if (m_pCurrentTarget == pElement)
                m_bCurrentTargetSalvaged = true;
            else
                removeHashElement(pElement);
        }
        // One match at most: scheduleSelector never adds a second timer with the same selector for
        // a target.
        return;
    }
}

// Inserts a new update entry into a list kept sorted ascending and indexes it by target, retaining
// the target.
void CCScheduler::priorityIn(_listEntry** ppList, CCObject* pTarget, int nPriority, bool bPaused) {
    _listEntry* entry = static_cast<_listEntry*>(calloc(1, sizeof(_listEntry)));
    if (!entry) exit(-1);
    entry->target = pTarget;
    entry->priority = nPriority;
    entry->paused = bPaused;

    // Before the first entry of strictly greater priority: equal priorities
    // keep their scheduling order.
    _listEntry* elem = nullptr;
    DL_FOREACH(*ppList, elem) {
        if (nPriority < elem->priority) break;
    }
    // Example: in a list of -5, -3, -3, a new -3 finds no greater entry and is appended after
    // both; a new -4 goes in front of the first -3.
    if (elem) {
        DL_PREPEND_ELEM(*ppList, elem, entry);
    } else {
        DL_APPEND(*ppList, entry);
    }

    // Recording ppList lets removal unlink the entry from the right list.
    _hashUpdateEntry* hashElement = static_cast<_hashUpdateEntry*>(calloc(1, sizeof(_hashUpdateEntry)));
    if (!hashElement) exit(-1);
    hashElement->target = pTarget;
    pTarget->retain();
    hashElement->list = ppList;
    hashElement->entry = entry;
    HASH_ADD_PTR(m_pHashForUpdates, target, hashElement);
}

// No search is needed: every entry in the zero list has priority 0, so appending keeps scheduling
// order.
void CCScheduler::appendIn(_listEntry** ppList, CCObject* pTarget, bool bPaused) {
    _listEntry* entry = static_cast<_listEntry*>(calloc(1, sizeof(_listEntry)));
    if (!entry) exit(-1);
    entry->target = pTarget;
    entry->paused = bPaused;
    DL_APPEND(*ppList, entry);

    _hashUpdateEntry* hashElement = static_cast<_hashUpdateEntry*>(calloc(1, sizeof(_hashUpdateEntry)));
    if (!hashElement) exit(-1);
    hashElement->target = pTarget;
    pTarget->retain();
    hashElement->list = ppList;
    hashElement->entry = entry;
    HASH_ADD_PTR(m_pHashForUpdates, target, hashElement);
}

// A target has at most one update entry. A repeated call leaves the existing entry's priority and
// pause flag as they are and only clears its deletion mark.
void CCScheduler::scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused) {
    if (!KITE_ASSERT(pTarget, "Argument target must be non-NULL")) return;

    _hashUpdateEntry* hashElement = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, hashElement);
    if (hashElement) {
        // Scheduled again inside the tick that unscheduled it: it survives.
        hashElement->entry->markedForDeletion = false;
        return;
    }
    // The sign of the priority picks the list; the tick runs negative, then zero, then positive,
    // ascending within each list.
    if (nPriority == 0)
        appendIn(&m_pUpdates0List, pTarget, bPaused);
    else if (nPriority < 0)
        priorityIn(&m_pUpdatesNegList, pTarget, nPriority, bPaused);
    else
        priorityIn(&m_pUpdatesPosList, pTarget, nPriority, bPaused);
}

// Unlinks and frees both the list entry and its hash element, and releases the target last, after
// nothing of the entry remains to be touched.
void CCScheduler::removeUpdateFromHash(_listEntry* entry) {
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &entry->target, element);
    if (!element) return;
    DL_DELETE(*element->list, element->entry);
    free(element->entry);
    CCObject* target = element->target;
    HASH_DEL(m_pHashForUpdates, element);
    free(element);
    target->release();
}

// Inside a tick the entry is only marked, and the tick skips it and sweeps it at the end; outside
// a tick it is removed at once.
void CCScheduler::unscheduleUpdateForTarget(const CCObject* pTarget) {
    if (!pTarget) return;
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, element);
    if (!element) return;
    if (m_bUpdateHashLocked)
        element->entry->markedForDeletion = true;
    else
        removeUpdateFromHash(element->entry);
}

// Drops all of the target's timers and its update entry.
void CCScheduler::unscheduleAllForTarget(CCObject* pTarget) {
    if (!pTarget) return;

    _hashSelectorEntry* pElement = nullptr;
    HASH_FIND_PTR(m_pHashForSelectors, &pTarget, pElement);
    if (pElement) {
        // currentTimer is non-null and in this array only while the tick is running one of this
        // element's timers; that timer then gets the one extra retain, as in unscheduleSelector.
        if (ccArrayContainsObject(pElement->timers, pElement->currentTimer) && !pElement->currentTimerSalvaged) {
            pElement->currentTimer->retain();
            pElement->currentTimerSalvaged = true;
        }
        // The running timer, if any, outlives this clear through the retain just taken.
        ccArrayRemoveAllObjects(pElement->timers);
        if (m_pCurrentTarget == pElement)
            m_bCurrentTargetSalvaged = true;
        else
            removeHashElement(pElement);
    }
    unscheduleUpdateForTarget(pTarget);
}

void CCScheduler::unscheduleAll() { unscheduleAllWithMinPriority(kCCPrioritySystem); }

// Targets are gathered first and unscheduled afterwards, so each call may free hash and list
// elements without breaking the walk that found them. nMinPriority filters only update entries:
// every selector timer and every script entry is dropped.
void CCScheduler::unscheduleAllWithMinPriority(int nMinPriority) {
    {
        TargetBatch withTimers;
        for (_hashSelectorEntry* element = m_pHashForSelectors; element;
             element = static_cast<_hashSelectorEntry*>(element->hh.next))
            withTimers.Add(element->target);
        for (unsigned int i = 0; i < withTimers.Count(); ++i) unscheduleAllForTarget(withTimers.At(i));
    }
    {
        TargetBatch updates;
        // The negative list is scanned only when the floor is negative, and the zero list is taken
        // whole when the floor is at most 0. Example: a floor of -2 collects -2 and -1, every zero
        // entry and every positive entry.
        if (nMinPriority < 0) CollectUpdateTargets(m_pUpdatesNegList, false, nMinPriority, &updates);
        if (nMinPriority <= 0) CollectUpdateTargets(m_pUpdates0List, true, 0, &updates);
        CollectUpdateTargets(m_pUpdatesPosList, false, nMinPriority, &updates);
        for (unsigned int i = 0; i < updates.Count(); ++i) unscheduleUpdateForTarget(updates.At(i));
    }
    if (m_pScriptHandlerEntries) {
        // Inside a tick the script entries are being walked (a script may
        // call this from its own timer): mark them, and the walk drops them
        // without running any of them again.
        if (m_bUpdateHashLocked) {
            for (unsigned int i = 0; i < m_pScriptHandlerEntries->count(); ++i)
                static_cast<CCSchedulerScriptHandlerEntry*>(m_pScriptHandlerEntries->objectAtIndex(i))
                    ->markedForDeletion();
        } else {
            m_pScriptHandlerEntries->removeAllObjects();
        }
    }
}

// The returned id is what unscheduleScriptEntry matches. The array is created on first use with
// capacity 20 and kept until the scheduler is destroyed.
unsigned int CCScheduler::scheduleScriptFunc(unsigned int nHandler, float fInterval, bool bPaused) {
    CCSchedulerScriptHandlerEntry* entry =
        CCSchedulerScriptHandlerEntry::create(static_cast<int>(nHandler), fInterval, bPaused);
    if (!m_pScriptHandlerEntries) {
        m_pScriptHandlerEntries = CCArray::createWithCapacity(20);
        m_pScriptHandlerEntries->retain();
    }
    m_pScriptHandlerEntries->addObject(entry);
    return static_cast<unsigned int>(entry->getEntryId());
}

// Only marks the entry; update's script pass removes it without running it. The search starts at
// the end and stops at the first matching id.
void CCScheduler::unscheduleScriptEntry(unsigned int uScheduleScriptEntryID) {
    if (!m_pScriptHandlerEntries) return;
    for (int i = static_cast<int>(m_pScriptHandlerEntries->count()) - 1; i >= 0; --i) {
        CCSchedulerScriptHandlerEntry* entry =
            static_cast<CCSchedulerScriptHandlerEntry*>(m_pScriptHandlerEntries->objectAtIndex(i));
        if (static_cast<unsigned int>(entry->getEntryId()) == uScheduleScriptEntryID) {
            entry->markedForDeletion();
            break;
        }
    }
}

// Sets the flag on the timer element and on the update entry, whichever exist; an unknown target
// is ignored.
void CCScheduler::setTargetPaused(CCObject* pTarget, bool paused) {
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForSelectors, &pTarget, element);
    if (element) element->paused = paused;
    _hashUpdateEntry* update = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, update);
    if (update) update->entry->paused = paused;
}

void CCScheduler::pauseTarget(CCObject* pTarget) {
    KITE_ASSERT(pTarget != NULL, "");
    setTargetPaused(pTarget, true);
}

void CCScheduler::resumeTarget(CCObject* pTarget) {
    KITE_ASSERT(pTarget != NULL, "");
    setTargetPaused(pTarget, false);
}

// When both exist, the timer element's flag wins; a target with neither reads as not paused.
bool CCScheduler::isTargetPaused(CCObject* pTarget) {
    KITE_ASSERT(pTarget != NULL, "target must be non nil");
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForSelectors, &pTarget, element);
    if (element) return element->paused;
    _hashUpdateEntry* update = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, update);
    if (update) return update->entry->paused;
    return false;
}

CCSet* CCScheduler::pauseAllTargets() { return pauseAllTargetsWithMinPriority(kCCPrioritySystem); }

// Pauses every timer element whatever the floor, and the update entries at or above it. The
// touched targets are returned in an autoreleased set for resumeTargets.
CCSet* CCScheduler::pauseAllTargetsWithMinPriority(int nMinPriority) {
    CCSet* paused = new CCSet();
    paused->autorelease();
    // A set takes one reference per add but gives back one per member, so a
    // target with both timers and an update entry is added once only.
    auto add = [paused](CCObject* target) {
        if (!paused->containsObject(target)) paused->addObject(target);
    };

    for (_hashSelectorEntry* element = m_pHashForSelectors; element;
         element = static_cast<_hashSelectorEntry*>(element->hh.next)) {
        element->paused = true;
        add(element->target);
    }
    _listEntry* entry;
    if (nMinPriority < 0) {
        DL_FOREACH(m_pUpdatesNegList, entry) {
            if (entry->priority >= nMinPriority) {
                entry->paused = true;
                add(entry->target);
            }
        }
    }
    if (nMinPriority <= 0) {
        DL_FOREACH(m_pUpdates0List, entry) {
            entry->paused = true;
            add(entry->target);
        }
    }
    DL_FOREACH(m_pUpdatesPosList, entry) {
        if (entry->priority >= nMinPriority) {
            entry->paused = true;
            add(entry->target);
        }
    }
    return paused;
}

// Each target is resumed on both its timers and its update entry; a target unscheduled in the
// meantime is simply not found.
void CCScheduler::resumeTargets(CCSet* targetsToResume) {
    if (!targetsToResume) return;
    for (CCSetIterator it = targetsToResume->begin(); it != targetsToResume->end(); ++it) resumeTarget(*it);
}

// m_bUpdateHashLocked stays set for the whole tick, so unscheduleUpdateForTarget only marks
// entries until the sweep.
void CCScheduler::update(float dt) {
    m_bUpdateHashLocked = true;
    // The scale applies to every kind of callback. Example: a scale of 0.5 turns a 1/60 s frame
    // into 1/120 s.
    if (m_fTimeScale != 1.0f) dt *= m_fTimeScale;

    // Update entries. The successor is taken before the call; entries are
    // only marked, never unlinked, while the tick runs.
    _listEntry* entry;
    _listEntry* next;
    _listEntry** lists[3] = {&m_pUpdatesNegList, &m_pUpdates0List, &m_pUpdatesPosList};
    for (_listEntry** list : lists) {
        DL_FOREACH_SAFE(*list, entry, next) {
            if (entry->paused || entry->markedForDeletion) continue;
            // When set, the observer sees each target and its priority just before that target's
            // update, along with m_pUpdateObserverUser.
            if (m_pfnUpdateObserver) m_pfnUpdateObserver(entry->target, entry->priority, m_pUpdateObserverUser);
            entry->target->update(dt);
        }
    }

    // Selector timers, target by target in insertion order.
    for (_hashSelectorEntry* element = m_pHashForSelectors; element;) {
        // Marks this element as in use, so unschedule calls set m_bCurrentTargetSalvaged instead
        // of freeing it while its timers run.
        m_pCurrentTarget = element;
        m_bCurrentTargetSalvaged = false;
        if (!element->paused) {
            // timerIndex lives in the element so that removals made by a timer can shift it.
            for (element->timerIndex = 0; element->timerIndex < element->timers->num; ++element->timerIndex) {
                element->currentTimer = static_cast<CCTimer*>(element->timers->arr[element->timerIndex]);
                element->currentTimerSalvaged = false;
                element->currentTimer->update(dt);
                // Balances the retain taken when the running timer was unscheduled; this release
                // may destroy it.
                if (element->currentTimerSalvaged) element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }
        // hh.next is read before the current element may be freed below.
        element = static_cast<_hashSelectorEntry*>(element->hh.next);
        // The count is checked as well, because a timer scheduled for this target during its own
        // walk keeps the element alive.
        if (m_bCurrentTargetSalvaged && m_pCurrentTarget->timers->num == 0) removeHashElement(m_pCurrentTarget);
    }

    // Script timers, last to first; marked entries are dropped here.
    if (m_pScriptHandlerEntries) {
        // Walks from the end, so removeObjectAtIndex never shifts an entry not yet visited.
        for (int i = static_cast<int>(m_pScriptHandlerEntries->count()) - 1; i >= 0; --i) {
            CCSchedulerScriptHandlerEntry* scriptEntry =
                static_cast<CCSchedulerScriptHandlerEntry*>(m_pScriptHandlerEntries->objectAtIndex(i));
            if (scriptEntry->isMarkedForDeletion())
                m_pScriptHandlerEntries->removeObjectAtIndex(i);
            else if (!scriptEntry->isPaused())
                scriptEntry->getTimer()->update(dt);
        }
    }

    // Sweep the update entries unscheduled during the tick.
    for (_listEntry** list : lists) {
        // The successor is saved first, so freeing the current entry does not end the walk.
        DL_FOREACH_SAFE(*list, entry, next) {
            if (entry->markedForDeletion) removeUpdateFromHash(entry);
        }
    }

    // From here on, unscheduleUpdateForTarget removes entries at once again.
    m_bUpdateHashLocked = false;
    m_pCurrentTarget = nullptr;
}

}  // namespace kite
