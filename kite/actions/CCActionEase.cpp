/*
 * Reshapes an interval action's progress: each ease's update maps the time it receives through one
 * of the curve functions here and hands the result to the inner action's update. CCActionEase
 * holds one retained inner action, takes its duration, and forwards start and stop to it; the rate
 * and elastic bases add a rate or a period. Every ease is made through MadeEase, copied by
 * initialising a zeroed copy around an autoreleased copy of the inner action, and reversed by
 * wrapping the inner action's reverse in the mirrored curve. Back and elastic curves leave 0 to 1,
 * and the inner action receives those values unclamped.
 */
#include "kite/actions/CCActionEase.h"

#include <cmath>

#include "kite/actions/ActionCopy.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Single-precision constants: the curves are reproduced bit for bit.
const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;
const float kOvershoot = 1.70158f;
const float kOvershootInOut = 2.5949094f;  // 1.70158 × 1.525
// A period of 0 divides by zero inside the elastic sine and hands NaN on to
// the node. The in-out curve has always used 0.3 × 1.5 in its place; the in
// and out curves use the one-argument default period.
const float kPeriodIfZero = 0.3f;
// Used only by ElasticInOut.
const float kPeriodIfZeroInOut = 0.3f * 1.5f;  // 0.45000002

// Writes through the pointer, so a zero m_fPeriod in the ease itself becomes the substitute at the
// first update whose t is neither 0 nor 1; later copies and reverses carry that value.
void SubstituteZeroPeriod(float* period, float substitute) {
    if (*period == 0) *period = substitute;
}

//   1 |      .-.        .-.    .-.  ..
//     |    .'   '.    .'   '..'   ''
//     |   /       '..'
//     |  /
//   0 +-'----------|---------|----|---|
//     0        1/2.75    2/2.75 2.5/2.75 1
//
// Four parabolas meeting at 1, 0.75, 0.9375 and 0.984375. The bounds are
// compared in double precision (t widened), the offsets are the
// single-precision centres of the three later parabolas. Every bound is
// strict: a value on it takes the later parabola.
float Bounce(float t) {
    // t = 0.5 is not below 1/2.75 ≈ 0.364 but is below 2/2.75 ≈ 0.727, so t becomes −0.04545456
    // and the result is 0.015625 + 0.75 = 0.765625.
    const double wide = t;
    if (wide < 1 / 2.75) return 7.5625f * t * t;
    if (wide < 2 / 2.75) {
        t -= 0.54545456f;  // 1.5 / 2.75
        return 7.5625f * t * t + 0.75f;
    }
    if (wide < 2.5 / 2.75) {
        t -= 0.8181818f;  // 2.25 / 2.75
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 0.95454544f;  // 2.625 / 2.75
    return 7.5625f * t * t + 0.984375f;
}

// The curves, t being the ease's own progress.
float RateIn(float t, float rate) {
    // Rate 2 at t = 0.5 gives 0.25; for any positive rate, 0 and 1 map to themselves.
    return powf(t, rate);
}

float RateOut(float t, float rate) {
    // Rate 2 at t = 0.25 gives 0.5. A rate of 0 makes the exponent infinite, so every t below 1
    // maps to 0.
    return powf(t, 1 / rate);
}

float RateInOut(float t, float rate) {
    // u runs 0 to 2: the first half is the in curve scaled to 0 to 0.5, the second its mirror.
    // Rate 2 at t = 0.75 gives u = 1.5 and 1 − 0.5 × 0.25 = 0.875.
    const float u = t * 2;
    if (u < 1) return 0.5f * powf(u, rate);
    return 1 - 0.5f * powf(2 - u, rate);
}

float ExponentialIn(float t) {
    // t = 0 is special-cased because the formula would give 2^−10 − 0.001 there; at t = 1 the
    // formula gives 0.999.
    return t == 0 ? 0 : powf(2.0f, 10 * (t - 1)) - 0.001f;
}

float ExponentialOut(float t) {
    // t = 1 is special-cased because 1 − 2^−10 would leave the end about 0.001 short.
    return t == 1 ? 1 : 1 - powf(2.0f, -10 * t);
}

float ExponentialInOut(float t) {
    // Both halves give 0.5 at u = 1; t = 0 yields 0.5 × 2^−10, not 0, and t = 1 yields 0.5 × (2 −
    // 2^−10).
    const float u = t / 0.5f;
    if (u < 1) return 0.5f * powf(2.0f, 10 * (u - 1));
    return 0.5f * (2 - powf(2.0f, -10 * (u - 1)));
}

float SineIn(float t) {
    // A quarter cosine: 0 at t = 0 with zero slope, 1 at t = 1.
    return 1 - cosf(t * kHalfPi);
}

float SineOut(float t) {
    return sinf(t * kHalfPi);
}

float SineInOut(float t) {
    // A half cosine from 0 to 1; t = 0.5 gives 0.5.
    return -0.5f * (cosf(kPi * t) - 1);
}

float BounceIn(float t) {
    // The bounce curve mirrored on both axes, so the bounces come at the start.
    return 1 - Bounce(1 - t);
}

float BounceOut(float t) {
    return Bounce(t);
}

float BounceInOut(float t) {
    // Each half runs the bounce over doubled time at half height; t = 0.5 takes the second branch,
    // Bounce(0) × 0.5 + 0.5 = 0.5, where the first half ends.
    if (t < 0.5f) return (1 - Bounce(1 - t * 2)) * 0.5f;
    return Bounce(t * 2 - 1) * 0.5f + 0.5f;
}

float BackIn(float t) {
    const float o = kOvershoot;
    // Dips below 0 before rising: at t = 0.5 it gives 0.25 × (1.35079 − 1.70158) ≈ −0.0877, and t
    // = 1 gives exactly 1.
    return t * t * ((o + 1) * t - o);
}

float BackOut(float t) {
    const float o = kOvershoot;
    const float v = t - 1;
    // The mirror of BackIn: it overshoots past 1 near the end and lands on 1 at t = 1, where v =
    // 0.
    return v * v * ((o + 1) * v + o) + 1;
}

float BackInOut(float t) {
    const float o = kOvershootInOut;
    const float u = t * 2;
    // Uses the larger overshoot on each half of u = 2t at half height; at t = 0.5 the second
    // branch, with v = −1, gives −0.5 + 1 = 0.5.
    if (u < 1) return u * u * ((o + 1) * u - o) / 2;
    const float v = u - 2;
    return v * v * ((o + 1) * v + o) / 2 + 1;
}

float ElasticIn(float t, float* period) {
    // The ends return unchanged before the period is read, so they are exact and a zero period is
    // not replaced at them.
    if (t == 0 || t == 1) return t;
    SubstituteZeroPeriod(period, kPeriodIfZero);
    const float s = *period / 4;
    const float v = t - 1;
    // Near t = 1 the phase tends to −π/2, so the sine tends to −1 and the result to 1; earlier the
    // swing grows with 2^(10v) and goes below 0.
    return -powf(2.0f, 10 * v) * sinf((v - s) * kPi * 2 / *period);
}

float ElasticOut(float t, float* period) {
    if (t == 0 || t == 1) return t;
    SubstituteZeroPeriod(period, kPeriodIfZero);
    const float s = *period / 4;
    // Near t = 0 the phase tends to −π/2 and the result to 1 − 1 = 0; the swing shrinks with
    // 2^(−10t) and overshoots 1.
    return powf(2.0f, -10 * t) * sinf((t - s) * kPi * 2 / *period) + 1;
}

float ElasticInOut(float t, float* period) {
    if (t == 0 || t == 1) return t;
    const float u = t * 2;
    SubstituteZeroPeriod(period, kPeriodIfZeroInOut);
    const float s = *period / 4;
    const float v = u - 1;
    // v runs −1 to 1 around the midpoint; as v reaches 0 the first branch gives −0.5 × 1 × (−1) =
    // 0.5 and the second −1 × 0.5 + 1 = 0.5.
    if (v < 0) return -0.5f * powf(2.0f, 10 * v) * sinf((v - s) * kPi * 2 / *period);
    return powf(2.0f, -10 * v) * sinf((v - s) * kPi * 2 / *period) * 0.5f + 1;
}

// Makes a zeroed T, runs the initialiser, and hands it out autoreleased;
// null (the object released) when the initialiser refuses.
template <class T, class Init, class... Args>
T* MadeEase(Init init, Args... args) {
    T* ease = ActionNewZeroed<T>();
    // Calls through a member pointer; where initWithAction is overloaded, create passes a cast
    // that picks the form with the extra float.
    if (!(ease->*init)(args...)) {
        ease->release();
        return nullptr;
    }
    ease->autorelease();
    return ease;
}

// An autoreleased copy of the inner action: the ease made around it holds
// the one lasting reference.
CCActionInterval* InnerCopy(CCActionInterval* inner) {
    CCActionInterval* copy = static_cast<CCActionInterval*>(inner->copy());
    copy->autorelease();
    return copy;
}

// The inner action's reverse, or null when there is no inner action.
CCActionInterval* InnerReverse(CCActionInterval* inner) { return inner ? inner->reverse() : nullptr; }

}  // namespace

// ------------------------------------------------------------ CCActionEase

CCActionEase::~CCActionEase() {
    if (m_pInner) m_pInner->release();
}

CCActionEase* CCActionEase::create(CCActionInterval* pAction) {
    return MadeEase<CCActionEase>(&CCActionEase::initWithAction, pAction);
}

// A null action is logged and refused, so create never hands out an ease without an inner action;
// the duration is taken from the inner action once, here.
bool CCActionEase::initWithAction(CCActionInterval* pAction) {
    if (!pAction) {
        CCLog(kLogError, "assertion failed:(%s) %s", "pAction != NULL", "");
        return false;
    }
    if (!initWithDuration(pAction->getDuration())) return false;
    // Retains the new inner action before releasing the old one, so initialising again with the
    // same action keeps it alive.
    pAction->retain();
    if (m_pInner) m_pInner->release();
    m_pInner = pAction;
    return true;
}

// The one ease copy that runs the interval copy, so it keeps the tag.
CCObject* CCActionEase::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCActionEase* copy = ActionZeroedCopyTarget<CCActionEase>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCActionEase::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // The inner action starts on the ease's target after the ease itself has started.
    if (m_pInner) m_pInner->startWithTarget(m_pTarget);
}

void CCActionEase::stop() {
    // The inner action stops before the ease's own stop.
    if (m_pInner) m_pInner->stop();
    CCActionInterval::stop();
}

// Time is passed through unchanged, so the plain ease runs just like its inner action.
void CCActionEase::update(float time) {
    if (m_pInner) m_pInner->update(time);
}

// A null inner action gives a null reverse, which create logs and refuses, so the result is null
// then.
CCActionInterval* CCActionEase::reverse() { return CCActionEase::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ rate

CCEaseRateAction* CCEaseRateAction::create(CCActionInterval* pAction, float fRate) {
    return MadeEase<CCEaseRateAction>(static_cast<bool (CCEaseRateAction::*)(CCActionInterval*, float)>(
                                          &CCEaseRateAction::initWithAction),
                                      pAction, fRate);
}

// The rate is stored only after the base init succeeds; on failure a new object keeps its zeroed
// rate.
bool CCEaseRateAction::initWithAction(CCActionInterval* pAction, float fRate) {
    if (!CCActionEase::initWithAction(pAction)) return false;
    m_fRate = fRate;
    return true;
}

CCObject* CCEaseRateAction::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseRateAction* copy = ActionZeroedCopyTarget<CCEaseRateAction>(pZone, made);
    // Unlike CCActionEase, the subclass copies skip the interval copy and go straight to
    // initWithAction, here passing the rate along.
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner), m_fRate);
    delete made;
    return copy;
}

// Reverses with the reciprocal rate, so rate 4 becomes 0.25.
CCActionInterval* CCEaseRateAction::reverse() { return CCEaseRateAction::create(InnerReverse(m_pInner), 1 / m_fRate); }

// ------------------------------------------------------------ CCEaseIn

CCEaseIn* CCEaseIn::create(CCActionInterval* pAction, float fRate) {
    // CCEaseIn has no init of its own, so it is built with the rate base's initWithAction, cast to
    // the two-argument form.
    return MadeEase<CCEaseIn>(static_cast<bool (CCEaseRateAction::*)(CCActionInterval*, float)>(
                               &CCEaseRateAction::initWithAction),
                           pAction, fRate);
}

CCObject* CCEaseIn::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseIn* copy = ActionZeroedCopyTarget<CCEaseIn>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner), m_fRate);
    delete made;
    return copy;
}

void CCEaseIn::update(float t) {
    // Rate 3 at t = 0.5 hands on 0.125.
    if (m_pInner) m_pInner->update(RateIn(t, m_fRate));
}

// The reciprocal rate gives t^(1/rate), the same curve CCEaseOut draws with the original rate.
CCActionInterval* CCEaseIn::reverse() { return CCEaseIn::create(InnerReverse(m_pInner), 1 / m_fRate); }

// ------------------------------------------------------------ CCEaseOut

CCEaseOut* CCEaseOut::create(CCActionInterval* pAction, float fRate) {
    return MadeEase<CCEaseOut>(static_cast<bool (CCEaseRateAction::*)(CCActionInterval*, float)>(
                               &CCEaseRateAction::initWithAction),
                           pAction, fRate);
}

CCObject* CCEaseOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseOut* copy = ActionZeroedCopyTarget<CCEaseOut>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner), m_fRate);
    delete made;
    return copy;
}

void CCEaseOut::update(float t) {
    if (m_pInner) m_pInner->update(RateOut(t, m_fRate));
}

// With 1/rate this computes t^rate, the curve CCEaseIn draws with the original rate.
CCActionInterval* CCEaseOut::reverse() { return CCEaseOut::create(InnerReverse(m_pInner), 1 / m_fRate); }

// ------------------------------------------------------------ CCEaseInOut

CCEaseInOut* CCEaseInOut::create(CCActionInterval* pAction, float fRate) {
    return MadeEase<CCEaseInOut>(static_cast<bool (CCEaseRateAction::*)(CCActionInterval*, float)>(
                               &CCEaseRateAction::initWithAction),
                           pAction, fRate);
}

CCObject* CCEaseInOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseInOut* copy = ActionZeroedCopyTarget<CCEaseInOut>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner), m_fRate);
    delete made;
    return copy;
}

void CCEaseInOut::update(float t) {
    if (m_pInner) m_pInner->update(RateInOut(t, m_fRate));
}

// The in-out curve is point-symmetric about its middle, so the reverse keeps the same rate.
CCActionInterval* CCEaseInOut::reverse() { return CCEaseInOut::create(InnerReverse(m_pInner), m_fRate); }

// ------------------------------------------------------------ CCEaseExponentialIn

CCEaseExponentialIn* CCEaseExponentialIn::create(CCActionInterval* pAction) { return MadeEase<CCEaseExponentialIn>(&CCActionEase::initWithAction, pAction); }

CCObject* CCEaseExponentialIn::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseExponentialIn* copy = ActionZeroedCopyTarget<CCEaseExponentialIn>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCEaseExponentialIn::update(float t) {
    if (m_pInner) m_pInner->update(ExponentialIn(t));
}

// Exponential in and out swap on reverse, each wrapped around the inner action's reverse.
CCActionInterval* CCEaseExponentialIn::reverse() { return CCEaseExponentialOut::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ CCEaseExponentialOut

CCEaseExponentialOut* CCEaseExponentialOut::create(CCActionInterval* pAction) { return MadeEase<CCEaseExponentialOut>(&CCActionEase::initWithAction, pAction); }

CCObject* CCEaseExponentialOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseExponentialOut* copy = ActionZeroedCopyTarget<CCEaseExponentialOut>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCEaseExponentialOut::update(float t) {
    if (m_pInner) m_pInner->update(ExponentialOut(t));
}

CCActionInterval* CCEaseExponentialOut::reverse() { return CCEaseExponentialIn::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ CCEaseExponentialInOut

CCEaseExponentialInOut* CCEaseExponentialInOut::create(CCActionInterval* pAction) { return MadeEase<CCEaseExponentialInOut>(&CCActionEase::initWithAction, pAction); }

CCObject* CCEaseExponentialInOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseExponentialInOut* copy = ActionZeroedCopyTarget<CCEaseExponentialInOut>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCEaseExponentialInOut::update(float t) {
    if (m_pInner) m_pInner->update(ExponentialInOut(t));
}

// The in-out curve reverses to itself.
CCActionInterval* CCEaseExponentialInOut::reverse() { return CCEaseExponentialInOut::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ CCEaseSineIn

CCEaseSineIn* CCEaseSineIn::create(CCActionInterval* pAction) { return MadeEase<CCEaseSineIn>(&CCActionEase::initWithAction, pAction); }

CCObject* CCEaseSineIn::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseSineIn* copy = ActionZeroedCopyTarget<CCEaseSineIn>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCEaseSineIn::update(float t) {
    if (m_pInner) m_pInner->update(SineIn(t));
}

// Sine in and out swap on reverse.
CCActionInterval* CCEaseSineIn::reverse() { return CCEaseSineOut::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ CCEaseSineOut

CCEaseSineOut* CCEaseSineOut::create(CCActionInterval* pAction) { return MadeEase<CCEaseSineOut>(&CCActionEase::initWithAction, pAction); }

CCObject* CCEaseSineOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseSineOut* copy = ActionZeroedCopyTarget<CCEaseSineOut>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCEaseSineOut::update(float t) {
    if (m_pInner) m_pInner->update(SineOut(t));
}

CCActionInterval* CCEaseSineOut::reverse() { return CCEaseSineIn::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ CCEaseSineInOut

CCEaseSineInOut* CCEaseSineInOut::create(CCActionInterval* pAction) { return MadeEase<CCEaseSineInOut>(&CCActionEase::initWithAction, pAction); }

CCObject* CCEaseSineInOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseSineInOut* copy = ActionZeroedCopyTarget<CCEaseSineInOut>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCEaseSineInOut::update(float t) {
    if (m_pInner) m_pInner->update(SineInOut(t));
}

CCActionInterval* CCEaseSineInOut::reverse() { return CCEaseSineInOut::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ elastic

CCEaseElastic* CCEaseElastic::create(CCActionInterval* pAction, float fPeriod) {
    return MadeEase<CCEaseElastic>(
        static_cast<bool (CCEaseElastic::*)(CCActionInterval*, float)>(&CCEaseElastic::initWithAction), pAction,
        fPeriod);
}

bool CCEaseElastic::initWithAction(CCActionInterval* pAction, float fPeriod) {
    if (!CCActionEase::initWithAction(pAction)) return false;
    // Like the rate base, the period is stored only after the base init succeeds.
    m_fPeriod = fPeriod;
    return true;
}

CCObject* CCEaseElastic::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseElastic* copy = ActionZeroedCopyTarget<CCEaseElastic>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner), m_fPeriod);
    delete made;
    return copy;
}

CCActionInterval* CCEaseElastic::reverse() {
    // The elastic base has no curve of its own; its reverse logs and returns null.
    CCLog(kLogError, "assertion failed:(%s) %s", "0", "Override me");
    return nullptr;
}

// ------------------------------------------------------------ CCEaseElasticIn

CCEaseElasticIn* CCEaseElasticIn::create(CCActionInterval* pAction, float fPeriod) {
    return MadeEase<CCEaseElasticIn>(
        static_cast<bool (CCEaseElastic::*)(CCActionInterval*, float)>(&CCEaseElastic::initWithAction), pAction,
        fPeriod);
}

CCObject* CCEaseElasticIn::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseElasticIn* copy = ActionZeroedCopyTarget<CCEaseElasticIn>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner), m_fPeriod);
    delete made;
    return copy;
}

void CCEaseElasticIn::update(float t) {
    // Negative values hand the inner action times before its start.
    if (m_pInner) m_pInner->update(ElasticIn(t, &m_fPeriod));
}

// In and out swap on reverse and keep the period, including any substitute already written into
// it.
CCActionInterval* CCEaseElasticIn::reverse() { return CCEaseElasticOut::create(InnerReverse(m_pInner), m_fPeriod); }

// ------------------------------------------------------------ CCEaseElasticOut

CCEaseElasticOut* CCEaseElasticOut::create(CCActionInterval* pAction, float fPeriod) {
    return MadeEase<CCEaseElasticOut>(
        static_cast<bool (CCEaseElastic::*)(CCActionInterval*, float)>(&CCEaseElastic::initWithAction), pAction,
        fPeriod);
}

CCObject* CCEaseElasticOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseElasticOut* copy = ActionZeroedCopyTarget<CCEaseElasticOut>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner), m_fPeriod);
    delete made;
    return copy;
}

void CCEaseElasticOut::update(float t) {
    if (m_pInner) m_pInner->update(ElasticOut(t, &m_fPeriod));
}

CCActionInterval* CCEaseElasticOut::reverse() { return CCEaseElasticIn::create(InnerReverse(m_pInner), m_fPeriod); }

// ------------------------------------------------------------ CCEaseElasticInOut

CCEaseElasticInOut* CCEaseElasticInOut::create(CCActionInterval* pAction, float fPeriod) {
    return MadeEase<CCEaseElasticInOut>(
        static_cast<bool (CCEaseElastic::*)(CCActionInterval*, float)>(&CCEaseElastic::initWithAction), pAction,
        fPeriod);
}

CCObject* CCEaseElasticInOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseElasticInOut* copy = ActionZeroedCopyTarget<CCEaseElasticInOut>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner), m_fPeriod);
    delete made;
    return copy;
}

void CCEaseElasticInOut::update(float t) {
    if (m_pInner) m_pInner->update(ElasticInOut(t, &m_fPeriod));
}

// The in-out curve reverses to itself with the same period.
CCActionInterval* CCEaseElasticInOut::reverse() { return CCEaseElasticInOut::create(InnerReverse(m_pInner), m_fPeriod); }

// ------------------------------------------------------------ bounce

CCEaseBounce* CCEaseBounce::create(CCActionInterval* pAction) {
    return MadeEase<CCEaseBounce>(&CCActionEase::initWithAction, pAction);
}

// The curve drawn beside Bounce above.
float CCEaseBounce::bounceTime(float t) { return Bounce(t); }

CCObject* CCEaseBounce::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseBounce* copy = ActionZeroedCopyTarget<CCEaseBounce>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

// Reverses to another plain bounce around the inner action's reverse.
CCActionInterval* CCEaseBounce::reverse() { return CCEaseBounce::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ CCEaseBounceIn

CCEaseBounceIn* CCEaseBounceIn::create(CCActionInterval* pAction) { return MadeEase<CCEaseBounceIn>(&CCActionEase::initWithAction, pAction); }

CCObject* CCEaseBounceIn::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseBounceIn* copy = ActionZeroedCopyTarget<CCEaseBounceIn>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCEaseBounceIn::update(float t) {
    // Values stay within 0 to 1, dipping back between bounces.
    if (m_pInner) m_pInner->update(BounceIn(t));
}

// Bounce in and out swap on reverse.
CCActionInterval* CCEaseBounceIn::reverse() { return CCEaseBounceOut::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ CCEaseBounceOut

CCEaseBounceOut* CCEaseBounceOut::create(CCActionInterval* pAction) { return MadeEase<CCEaseBounceOut>(&CCActionEase::initWithAction, pAction); }

CCObject* CCEaseBounceOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseBounceOut* copy = ActionZeroedCopyTarget<CCEaseBounceOut>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCEaseBounceOut::update(float t) {
    if (m_pInner) m_pInner->update(BounceOut(t));
}

CCActionInterval* CCEaseBounceOut::reverse() { return CCEaseBounceIn::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ CCEaseBounceInOut

CCEaseBounceInOut* CCEaseBounceInOut::create(CCActionInterval* pAction) { return MadeEase<CCEaseBounceInOut>(&CCActionEase::initWithAction, pAction); }

CCObject* CCEaseBounceInOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseBounceInOut* copy = ActionZeroedCopyTarget<CCEaseBounceInOut>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCEaseBounceInOut::update(float t) {
    if (m_pInner) m_pInner->update(BounceInOut(t));
}

// The in-out bounce reverses to itself.
CCActionInterval* CCEaseBounceInOut::reverse() { return CCEaseBounceInOut::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ CCEaseBackIn

CCEaseBackIn* CCEaseBackIn::create(CCActionInterval* pAction) { return MadeEase<CCEaseBackIn>(&CCActionEase::initWithAction, pAction); }

CCObject* CCEaseBackIn::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseBackIn* copy = ActionZeroedCopyTarget<CCEaseBackIn>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCEaseBackIn::update(float t) {
    // The dip below 0 hands the inner action a negative time, which a spline action extrapolates
    // rather than clamps.
    if (m_pInner) m_pInner->update(BackIn(t));
}

// Back in and out swap on reverse.
CCActionInterval* CCEaseBackIn::reverse() { return CCEaseBackOut::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ CCEaseBackOut

CCEaseBackOut* CCEaseBackOut::create(CCActionInterval* pAction) { return MadeEase<CCEaseBackOut>(&CCActionEase::initWithAction, pAction); }

CCObject* CCEaseBackOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseBackOut* copy = ActionZeroedCopyTarget<CCEaseBackOut>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCEaseBackOut::update(float t) {
    if (m_pInner) m_pInner->update(BackOut(t));
}

// Back out reverses to back in around the inner action's reverse.
CCActionInterval* CCEaseBackOut::reverse() { return CCEaseBackIn::create(InnerReverse(m_pInner)); }

// ------------------------------------------------------------ CCEaseBackInOut

CCEaseBackInOut* CCEaseBackInOut::create(CCActionInterval* pAction) { return MadeEase<CCEaseBackInOut>(&CCActionEase::initWithAction, pAction); }

CCObject* CCEaseBackInOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCEaseBackInOut* copy = ActionZeroedCopyTarget<CCEaseBackInOut>(pZone, made);
    if (m_pInner) copy->initWithAction(InnerCopy(m_pInner));
    delete made;
    return copy;
}

void CCEaseBackInOut::update(float t) {
    if (m_pInner) m_pInner->update(BackInOut(t));
}

// The in-out back curve reverses to itself.
CCActionInterval* CCEaseBackInOut::reverse() { return CCEaseBackInOut::create(InnerReverse(m_pInner)); }

}  // namespace kite
