// The actions that run a progress timer's percentage over their duration.
//
//   CCProgressTo      from what the timer shows at each start (a full timer,
//                     exactly 100, counts as empty) to an end value
//   CCProgressFromTo  from a start value to an end value, with a script
//                     function called once when the percentage reaches the
//                     end value
//
// The finish test is p ≥ to − 0.000001 on the unclamped percentage p of
// the update, in single precision. A rising run passes it as it reaches
// the end; a falling run (from above to) or an equal one (from = to) passes
// it at once, so its handler is called at the first step, when the run
// starts. The step that ends the run (progress 1) also calls a handler
// still held, for end values where the last percentage falls one unit in
// the last place short of `to`. A handler is called through the installed
// script engine as "CCProgressFromToCallBack" without arguments, then let
// go; with no engine it is let go uncalled. Registering another, and
// destroying the action, let go of a handler not yet called; stopping does
// not. Reverses and copies start without a handler.
//
// A target that is not a CCProgressTimer is reported at start, and the
// updates then leave it alone.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCActionInterval.h"

namespace kite {

class CCProgressTimer;

class CCProgressTo : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCProgressTo();
    ~CCProgressTo() override;

    // Autoreleased; null when initialisation fails.
    static CCProgressTo* create(float duration, float percent);
    static CCProgressTo* actionWithDuration(float duration, float percent) { return create(duration, percent); }
    bool initWithDuration(float duration, float percent);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    // The target while it is a timer (since the last start), else null.
    CCProgressTimer* Timer() const;

    float m_fTo;
    float m_fFrom;
    bool m_bTimerTarget;
};

class CCProgressFromTo : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCProgressFromTo();
    // Lets go of a handler not yet called.
    ~CCProgressFromTo() override;

    // Autoreleased; null when initialisation fails.
    static CCProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    static CCProgressFromTo* actionWithDuration(float duration, float fromPercentage, float toPercentage) {
        return create(duration, fromPercentage, toPercentage);
    }
    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    // Without the handler.
    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;
    // From `to` back to `from`, without the handler.
    CCProgressFromTo* reverse() override;

    // Lets go of the earlier handler first.
    virtual void RegistFinishCallBackFunc(int handler);
    // Calls the handler (when there is one and an engine to call it), then
    // lets go of it.
    virtual void DealFinishCallBackFunc();
    virtual void ClearFinishCallBackFunc();

    int getFinishHandler() const { return m_nFinishHandler; }

protected:
    // The target while it is a timer (since the last start), else null.
    CCProgressTimer* Timer() const;

    float m_fTo;
    float m_fFrom;
    int m_nFinishHandler;
    bool m_bTimerTarget;
};

}  // namespace kite
