// Timed actions and the actions that compose them.
//
//   CCActionInterval   turns the frame times into a progress 0 .. 1 for
//                      `update`; every timed action builds on it
//   CCSequence         two actions one after the other
//   CCSpawn            two actions together, the shorter padded with a delay
//   CCRepeat           an action a number of times
//   CCRepeatForever    an interval action until stopped
//   CCDelayTime        waits
//   CCReverseTime      an action run backwards in time
//   CCTargetedAction   an action run on another node than its own target
//
// Progress: the first step after a start shows 0 (the first frame time is
// not counted); then elapsed ÷ duration, at most 1. A duration of 0 becomes
// the single-precision epsilon, so an action is always stepped at least
// twice and never divides by zero.
//
// Longer lists of a sequence or spawn are folded from the left into pairs:
// (a, b, c, d) is pair(pair(pair(a, b), c), d). A list of one is that action
// itself. Composites start their inner actions in their own start (the
// sequence only when it reaches one) and stop them in their own stop, except
// the repeat-forever (inner not stopped: it is restarted at every pass) and
// the targeted action (only its inner action is stopped).
//
// An initialiser given a null action reports it and fails, so `create`
// answers null and no composite ever holds a null action.
//
// Main thread only.
#pragma once

#include <cstdarg>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCAction.h"

namespace kite {

class CCArray;

class CCActionInterval : public CCFiniteTimeAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCActionInterval();

    // Autoreleased.
    static CCActionInterval* create(float d);
    static CCActionInterval* actionWithDuration(float d) { return create(d); }
    // Duration 0 becomes the single-precision epsilon.
    bool initWithDuration(float d);

    float getElapsed() const { return m_elapsed; }
    void setElapsed(float fElapsed) { m_elapsed = fElapsed; }

    CCObject* copyWithZone(CCZone* pZone) override;
    bool isDone() override;
    void step(float dt) override;
    void startWithTarget(CCNode* pTarget) override;
    // Reported and null: a plain interval has no reverse.
    CCActionInterval* reverse() override;

    // Overridden by the grid effects that have an amplitude; the base
    // reports the call and keeps nothing.
    virtual void setAmplitudeRate(float amp);
    virtual float getAmplitudeRate();

protected:
    float m_elapsed;
    bool m_bFirstTick;
};

class CCSequence : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCSequence();
    ~CCSequence() override;

    // Autoreleased; null when either action is null.
    static CCSequence* createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo);
    static CCSequence* actionOneTwo(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo) {
        return createWithTwoActions(pActionOne, pActionTwo);
    }
    // A list ending with null, folded from the left; a list of one is that
    // action itself, a first null gives null.
    static CCFiniteTimeAction* create(CCFiniteTimeAction* pAction1, ...);
    static CCFiniteTimeAction* createWithVariableList(CCFiniteTimeAction* pAction1, va_list args);
    // The same over an array; an empty (or null) array is reported and null.
    static CCFiniteTimeAction* create(CCArray* arrayOfActions);
    static CCFiniteTimeAction* actionWithArray(CCArray* arrayOfActions) { return create(arrayOfActions); }

    bool initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void update(float t) override;
    // A sequence of (second's reverse, first's reverse); null when either
    // has none.
    CCActionInterval* reverse() override;

    // 0: the first action, 1: the second; null (reported) for others.
    CCFiniteTimeAction* getActionByIndex(int index);
    bool IsCurActionEqualIndex(int index) const { return index == m_last; }

protected:
    CCFiniteTimeAction* m_pActions[2];  // retained
    float m_split;
    int m_last;
};

class CCRepeat : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCRepeat();
    ~CCRepeat() override;

    // Autoreleased; null for a null action.
    static CCRepeat* create(CCFiniteTimeAction* pAction, unsigned int times);
    static CCRepeat* actionWithAction(CCFiniteTimeAction* pAction, unsigned int times) {
        return create(pAction, times);
    }
    // An instant inner action runs one time fewer than the count.
    bool initWithAction(CCFiniteTimeAction* pAction, unsigned int times);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void update(float t) override;
    bool isDone() override;
    CCActionInterval* reverse() override;

    CCFiniteTimeAction* getInnerAction() const { return m_pInnerAction; }
    unsigned int getTimes() const { return m_uTimes; }

protected:
    // Progress at which the current run ends.
    float RunEnd() const;

    unsigned int m_uTimes;
    unsigned int m_uTotal;
    float m_fNextDt;
    bool m_bActionInstant;
    // Whether the current run has been started and not yet ended, so that a
    // run is ended (update(1), stop) exactly once.
    bool m_bInnerRunning;
    CCFiniteTimeAction* m_pInnerAction;  // retained
};

class CCRepeatForever : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCRepeatForever();
    ~CCRepeatForever() override;

    // Autoreleased; null for a null action.
    static CCRepeatForever* create(CCActionInterval* pAction);
    static CCRepeatForever* actionWithAction(CCActionInterval* pAction) { return create(pAction); }
    bool initWithAction(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    // Steps the inner action; a finished pass restarts it with the time
    // beyond its end carried over.
    void step(float dt) override;
    bool isDone() override;
    CCActionInterval* reverse() override;

    CCActionInterval* getInnerAction() const { return m_pInnerAction; }
    void setInnerAction(CCActionInterval* pAction);

protected:
    CCActionInterval* m_pInnerAction;  // retained
};

class CCSpawn : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCSpawn();
    ~CCSpawn() override;

    static CCSpawn* createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2);
    static CCSpawn* actionOneTwo(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2) {
        return createWithTwoActions(pAction1, pAction2);
    }
    // The list and array forms, as CCSequence's.
    static CCFiniteTimeAction* create(CCFiniteTimeAction* pAction1, ...);
    static CCFiniteTimeAction* createWithVariableList(CCFiniteTimeAction* pAction1, va_list args);
    static CCFiniteTimeAction* create(CCArray* arrayOfActions);
    static CCFiniteTimeAction* actionWithArray(CCArray* arrayOfActions) { return create(arrayOfActions); }

    // Lasts as long as the longer action; the shorter is followed by a
    // delay of the difference.
    bool initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void update(float t) override;
    // A spawn of both reverses, taken from the padded actions.
    CCActionInterval* reverse() override;

protected:
    CCFiniteTimeAction* m_pOne;  // retained
    CCFiniteTimeAction* m_pTwo;  // retained
};

class CCDelayTime : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCDelayTime* create(float d);
    static CCDelayTime* actionWithDuration(float d) { return create(d); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

class CCReverseTime : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCReverseTime();
    ~CCReverseTime() override;

    static CCReverseTime* create(CCFiniteTimeAction* pAction);
    static CCReverseTime* actionWithAction(CCFiniteTimeAction* pAction) { return create(pAction); }
    bool initWithAction(CCFiniteTimeAction* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    // The other action's update with 1 - t.
    void update(float t) override;
    // A copy of the other action.
    CCActionInterval* reverse() override;

protected:
    CCFiniteTimeAction* m_pOther;  // retained
};

class CCTargetedAction : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCTargetedAction();
    ~CCTargetedAction() override;

    // The forced target may be null; the action may not.
    static CCTargetedAction* create(CCNode* pTarget, CCFiniteTimeAction* pAction);
    static CCTargetedAction* actionWithAction(CCNode* pTarget, CCFiniteTimeAction* pAction) {
        return create(pTarget, pAction);
    }
    bool initWithTarget(CCNode* pTarget, CCFiniteTimeAction* pAction);

    // Shares the forced target, copies the action.
    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    // Stops the inner action only: this action keeps its target.
    void stop() override;
    void update(float t) override;

    CCNode* getForcedTarget() const { return m_pForcedTarget; }
    void setForcedTarget(CCNode* pTarget);

protected:
    CCFiniteTimeAction* m_pAction;  // retained
    CCNode* m_pForcedTarget;        // retained
};

}  // namespace kite
