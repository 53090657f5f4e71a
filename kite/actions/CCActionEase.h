// Eases: a wrapper around one timed action that hands the inner action its
// own progress mapped through a curve. The inner action does the work (moves,
// fades, ...); the ease only decides how far along it is.
//
//   CCActionEase                  the wrapper; passes t through
//     CCEaseRateAction            + rate;   In, Out, InOut: powers of t
//     CCEaseExponential{In,Out,InOut}
//     CCEaseSine{In,Out,InOut}
//     CCEaseElastic               + period; ElasticIn, Out, InOut
//     CCEaseBounce                bounceTime; BounceIn, Out, InOut
//     CCEaseBack{In,Out,InOut}    overshooting curves
//
// The inner action is started, updated and stopped only through the ease,
// never stepped: its own elapsed time is not consulted. The ease's duration
// is the inner action's when the ease is made and does not follow it later.
//
// The curves are single precision throughout (powf, sinf, cosf, float
// constants), and the results are what scripts and stored tables of the game
// were tuned against, end points included: ExponentialIn ends at 0.999,
// ExponentialInOut starts at 0.00048828125, the back curves leave 0 .. 1.
// This file is built without fast-math for that reason.
//
// `create` and `copyWithZone` fill a new object with zeros before its
// constructor runs, so a field no initialiser sets reads zero. Only the
// wrapper's own copy keeps the tag; every other ease is copied through its
// initialiser (tag -1, duration from the inner copy).
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCActionInterval.h"

namespace kite {

class CCActionEase : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    ~CCActionEase() override;

    // Autoreleased; null (reported) without an inner action.
    static CCActionEase* create(CCActionInterval* pAction);
    static CCActionEase* actionWithAction(CCActionInterval* pAction) { return create(pAction); }
    bool initWithAction(CCActionInterval* pAction);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void update(float time) override;
    CCActionInterval* reverse() override;

    CCActionInterval* getInnerAction() const { return m_pInner; }

protected:
    CCActionInterval* m_pInner;  // retained
};

// Passes t through; the base of the power curves.
class CCEaseRateAction : public CCActionEase {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseRateAction* create(CCActionInterval* pAction, float fRate);
    static CCEaseRateAction* actionWithAction(CCActionInterval* pAction, float fRate) { return create(pAction, fRate); }
    bool initWithAction(CCActionInterval* pAction, float fRate);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Rate 1 / rate around the reversed inner action.
    CCActionInterval* reverse() override;

    float getRate() const { return m_fRate; }
    void setRate(float rate) { m_fRate = rate; }

protected:
    float m_fRate;
};

// t^rate.
class CCEaseIn : public CCEaseRateAction {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseIn* create(CCActionInterval* pAction, float fRate);
    static CCEaseIn* actionWithAction(CCActionInterval* pAction, float fRate) { return create(pAction, fRate); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// t^(1/rate).
class CCEaseOut : public CCEaseRateAction {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseOut* create(CCActionInterval* pAction, float fRate);
    static CCEaseOut* actionWithAction(CCActionInterval* pAction, float fRate) { return create(pAction, fRate); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// t^rate over the first half, mirrored over the second.
class CCEaseInOut : public CCEaseRateAction {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseInOut* create(CCActionInterval* pAction, float fRate);
    static CCEaseInOut* actionWithAction(CCActionInterval* pAction, float fRate) { return create(pAction, fRate); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// 2^(10(t - 1)) - 0.001, and 0 at 0: it ends at 0.999, not 1.
class CCEaseExponentialIn : public CCActionEase {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseExponentialIn* create(CCActionInterval* pAction);
    static CCEaseExponentialIn* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// 1 - 2^(-10t), and exactly 1 at 1.
class CCEaseExponentialOut : public CCActionEase {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseExponentialOut* create(CCActionInterval* pAction);
    static CCEaseExponentialOut* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// Both halves of the exponential, with no special end points.
class CCEaseExponentialInOut : public CCActionEase {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseExponentialInOut* create(CCActionInterval* pAction);
    static CCEaseExponentialInOut* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// 1 - cos(t π/2).
class CCEaseSineIn : public CCActionEase {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseSineIn* create(CCActionInterval* pAction);
    static CCEaseSineIn* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// sin(t π/2).
class CCEaseSineOut : public CCActionEase {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseSineOut* create(CCActionInterval* pAction);
    static CCEaseSineOut* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// -(cos(π t) - 1) / 2.
class CCEaseSineInOut : public CCActionEase {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseSineInOut* create(CCActionInterval* pAction);
    static CCEaseSineInOut* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// Passes t through; the base of the elastic curves, and itself without a
// reverse ("Override me", null).
class CCEaseElastic : public CCActionEase {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseElastic* create(CCActionInterval* pAction, float fPeriod);
    static CCEaseElastic* create(CCActionInterval* pAction) { return create(pAction, 0.3f); }
    static CCEaseElastic* actionWithAction(CCActionInterval* pAction, float fPeriod) { return create(pAction, fPeriod); }
    bool initWithAction(CCActionInterval* pAction, float fPeriod = 0.3f);

    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;

    float getPeriod() const { return m_fPeriod; }
    void setPeriod(float fPeriod) { m_fPeriod = fPeriod; }

protected:
    float m_fPeriod;
};

// A decaying sine at the start; exactly 0 and 1 at the ends.
class CCEaseElasticIn : public CCEaseElastic {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseElasticIn* create(CCActionInterval* pAction, float fPeriod);
    static CCEaseElasticIn* create(CCActionInterval* pAction) { return create(pAction, 0.3f); }
    static CCEaseElasticIn* actionWithAction(CCActionInterval* pAction, float fPeriod) { return create(pAction, fPeriod); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// A decaying sine at the end; exactly 0 and 1 at the ends.
class CCEaseElasticOut : public CCEaseElastic {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseElasticOut* create(CCActionInterval* pAction, float fPeriod);
    static CCEaseElasticOut* create(CCActionInterval* pAction) { return create(pAction, 0.3f); }
    static CCEaseElasticOut* actionWithAction(CCActionInterval* pAction, float fPeriod) { return create(pAction, fPeriod); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// Both halves; exactly 0 and 1 at the ends.
class CCEaseElasticInOut : public CCEaseElastic {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseElasticInOut* create(CCActionInterval* pAction, float fPeriod);
    static CCEaseElasticInOut* create(CCActionInterval* pAction) { return create(pAction, 0.3f); }
    static CCEaseElasticInOut* actionWithAction(CCActionInterval* pAction, float fPeriod) { return create(pAction, fPeriod); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// Passes t through; holds the bounce curve of the three bounce eases.
class CCEaseBounce : public CCActionEase {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseBounce* create(CCActionInterval* pAction);
    static CCEaseBounce* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    // Four parabolas meeting at 1, 0.75, 0.9375 and 0.984375.
    float bounceTime(float time);

    CCObject* copyWithZone(CCZone* pZone) override;
    CCActionInterval* reverse() override;
};

// 1 - bounceTime(1 - t).
class CCEaseBounceIn : public CCEaseBounce {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseBounceIn* create(CCActionInterval* pAction);
    static CCEaseBounceIn* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// bounceTime(t).
class CCEaseBounceOut : public CCEaseBounce {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseBounceOut* create(CCActionInterval* pAction);
    static CCEaseBounceOut* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// The bounce in over the first half, out over the second.
class CCEaseBounceInOut : public CCEaseBounce {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseBounceInOut* create(CCActionInterval* pAction);
    static CCEaseBounceInOut* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// Pulls back first: dips to about -0.1 near t = 0.42.
class CCEaseBackIn : public CCActionEase {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseBackIn* create(CCActionInterval* pAction);
    static CCEaseBackIn* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// Overshoots: about 1.1 near t = 0.58.
class CCEaseBackOut : public CCActionEase {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseBackOut* create(CCActionInterval* pAction);
    static CCEaseBackOut* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

// Both, with the larger overshoot 2.5949094.
class CCEaseBackInOut : public CCActionEase {
public:
    KITE_MEM_POOL_DECLARE();

    static CCEaseBackInOut* create(CCActionInterval* pAction);
    static CCEaseBackInOut* actionWithAction(CCActionInterval* pAction) { return create(pAction); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

}  // namespace kite
