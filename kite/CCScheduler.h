// The scheduler: once per drawn frame it calls the per-frame `update` of
// registered targets in priority order, then runs interval timers that call a
// member of a target (selector timers), then timers that call script
// functions (script schedule entries).
//
//   update entries   three doubly linked lists: negative priorities
//                    (ascending), priority 0 (scheduling order), positive
//                    priorities (ascending). Equal priorities keep their
//                    scheduling order, so the engine services scheduled at
//                    the system priority tick in the order they were made.
//   timers hash      per target its array of CCTimer, iterated in the order
//                    the targets were first added.
//   script entries   a CCArray walked from the last to the first.
//
// Both hashes are uthash tables keyed by the target's address. Targets may
// schedule and unschedule themselves and each other from inside a callback:
// update entries are only marked while a tick runs and swept at its end, the
// running timer is kept alive ("salvaged") when it is removed, and the timer
// index is moved back so the walk neither skips nor repeats a timer. A
// steady tick allocates nothing.
//
// Main thread only; no locks.
#pragma once

#include <climits>
#include <cstdint>

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCArray;
class CCSet;
class CCScheduler;

typedef void (CCObject::*SEL_SCHEDULE)(float);
#define schedule_selector(_SELECTOR) (static_cast<::kite::SEL_SCHEDULE>(&_SELECTOR))

// The engine services run before everything else at this priority.
const int kCCPrioritySystem = INT_MIN;
const int kCCPriorityNonSystemMin = kCCPrioritySystem + 1;
// A timer's repeat count meaning "until unscheduled".
const unsigned int kCCRepeatForever = UINT_MAX - 1;

// One interval timer: calls a selector of a target, or a script function.
class CCTimer : public CCObject {
public:
    CCTimer();
    ~CCTimer() override;

    static CCTimer* timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector);
    static CCTimer* timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds);
    static CCTimer* timerWithScriptHandler(int nHandler, float fSeconds);

    bool initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector);
    bool initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds, unsigned int nRepeat,
                        float fDelay);
    bool initWithScriptHandler(int nHandler, float fSeconds);

    float getInterval() const { return m_fInterval; }
    void setInterval(float fInterval) { m_fInterval = fInterval; }
    SEL_SCHEDULE getSelector() const { return m_pfnSelector; }
    int getScriptHandler() const { return m_nScriptHandler; }

    // The first call only starts the timer; later calls add dt and fire when
    // the delay or the interval is reached. A timer with a repeat count
    // unschedules itself after firing repeat + 1 times.
    void update(float dt) override;

private:
    friend class CCScheduler;
    void fire();

    CCObject* m_pTarget;  // not retained
    float m_fElapsed;     // -1 until the first update
    bool m_bRunForever;
    bool m_bUseDelay;
    unsigned int m_uTimesExecuted;
    unsigned int m_uRepeat;
    float m_fDelay;
    float m_fInterval;
    SEL_SCHEDULE m_pfnSelector;
    int m_nScriptHandler;
    // The scheduler the timer was added to; a finished timer unschedules
    // itself there. Null for a timer that was never scheduled.
    CCScheduler* m_pScheduler;
};

struct _listEntry;
struct _hashSelectorEntry;
struct _hashUpdateEntry;

// Called once for every update entry that is about to run, with its target
// and priority; used by tools that trace the frame. One null check per entry
// when none is set.
typedef void (*SchedulerUpdateObserver)(CCObject* pTarget, int nPriority, void* pUser);

class CCScheduler : public CCObject {
public:
    CCScheduler();
    ~CCScheduler() override;

    float getTimeScale() const { return m_fTimeScale; }
    // Every target of a tick receives dt × time scale.
    void setTimeScale(float fTimeScale) { m_fTimeScale = fTimeScale; }

    // One tick; called by the director once per drawn frame.
    void update(float dt) override;

    // Adds a timer for the selector, or, when the target already has one for
    // it, sets only that timer's interval.
    void scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval, unsigned int repeat,
                          float delay, bool bPaused);
    void scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval, bool bPaused);
    // Runs the target's update(dt) every tick. A target that already has an
    // entry keeps it (priority and pause state unchanged).
    void scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused);

    void unscheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget);
    void unscheduleUpdateForTarget(const CCObject* pTarget);
    void unscheduleAllForTarget(CCObject* pTarget);
    // Everything, the engine services at the system priority included.
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int nMinPriority);

    // Adds a script function timer; returns its entry id.
    unsigned int scheduleScriptFunc(unsigned int nHandler, float fInterval, bool bPaused);
    // Marks the entry; it is dropped during the next tick.
    void unscheduleScriptEntry(unsigned int uScheduleScriptEntryID);

    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);
    bool isTargetPaused(CCObject* pTarget);
    // Pauses and returns (autoreleased) every target chosen as
    // unscheduleAllWithMinPriority would choose it.
    CCSet* pauseAllTargets();
    CCSet* pauseAllTargetsWithMinPriority(int nMinPriority);
    void resumeTargets(CCSet* targetsToResume);

    void setUpdateObserver(SchedulerUpdateObserver observer, void* user) {
        m_pfnUpdateObserver = observer;
        m_pUpdateObserverUser = user;
    }

private:
    // Marks the target's timers and its update entry, whichever exist.
    void setTargetPaused(CCObject* pTarget, bool paused);
    void removeHashElement(_hashSelectorEntry* pElement);
    void removeUpdateFromHash(_listEntry* entry);
    void priorityIn(_listEntry** ppList, CCObject* pTarget, int nPriority, bool bPaused);
    void appendIn(_listEntry** ppList, CCObject* pTarget, bool bPaused);

    float m_fTimeScale;
    _listEntry* m_pUpdatesNegList;
    _listEntry* m_pUpdates0List;
    _listEntry* m_pUpdatesPosList;
    _hashUpdateEntry* m_pHashForUpdates;
    _hashSelectorEntry* m_pHashForSelectors;
    _hashSelectorEntry* m_pCurrentTarget;
    bool m_bCurrentTargetSalvaged;
    bool m_bUpdateHashLocked;
    CCArray* m_pScriptHandlerEntries;
    SchedulerUpdateObserver m_pfnUpdateObserver;
    void* m_pUpdateObserverUser;
};

}  // namespace kite
