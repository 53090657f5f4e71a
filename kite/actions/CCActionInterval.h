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
// (CCAnimate, which shows a sprite-frame animation on a sprite, needs the
// sprite layer: it lives with the other sprite actions, in
// kite/actions/sprite/CCActionAnimate.h.)
//
// and the transforms (CCActionTransform.cpp), which drive one property of
// their target from the value found at start:
//
//   CCRotateTo/By, CCMoveTo/By, CCSkewTo/By, CCJumpTo/By, CCBezierTo/By,
//   CCScaleTo/By   rotation, position, skew, jump and Bezier paths, scale
//   CCBlink        visibility
//   CCFadeIn/Out/To, CCTintTo/By   opacity and colour of CCRGBAProtocol nodes
//   CCActionTween  one named float of a CCActionTweenDelegate
//
// A To action is given end values and measures its change at each start; a
// By action is given the change. The rotate-to and skew-to turn the shorter
// way. Transforms are made on zero-filled memory, so a field no initialiser
// sets reads zero; a copy takes the stored parameters, never the captured
// start values.
//
// Progress: the first step after a start shows 0 (the first frame time is
// not counted); then elapsed ÷ duration, at most 1. A duration of 0 becomes
// the single-precision epsilon, so an action is always stepped at least
// twice and never divides by zero.
//
// Longer lists of a sequence or spawn are folded from the left into pairs:
// (a, b, c, d) is pair(pair(pair(a, b), c), d). A list of one is that action
// itself. The pairs reach into pairs inside them without nesting on the
// native stack, so a list may be of any length. Composites start their inner actions in their own start (the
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
#include <GLES2/gl2.h>

#include <string>

#include "kite/actions/CCAction.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCArray;
struct ActionPairs;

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
    // The walks that reach through chains of pairs without nesting on the
    // native stack (CCActionInterval.cpp).
    friend struct ActionPairs;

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
    friend struct ActionPairs;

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

// ------------------------------------------------------------ transforms

class CCRotateTo : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCRotateTo* create(float fDuration, float fDeltaAngle);
    static CCRotateTo* create(float fDuration, float fDeltaAngleX, float fDeltaAngleY);
    static CCRotateTo* actionWithDuration(float fDuration, float fDeltaAngle) { return create(fDuration, fDeltaAngle); }
    bool initWithDuration(float fDuration, float fDeltaAngle);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;
    virtual bool initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY);

protected:
    float m_fDstAngleX;
    float m_fStartAngleX;
    float m_fDiffAngleX;
    float m_fDstAngleY;
    float m_fStartAngleY;
    float m_fDiffAngleY;
};

class CCRotateBy : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCRotateBy* create(float fDuration, float fDeltaAngle);
    static CCRotateBy* create(float fDuration, float fDeltaAngleX, float fDeltaAngleY);
    static CCRotateBy* actionWithDuration(float fDuration, float fDeltaAngle) { return create(fDuration, fDeltaAngle); }
    bool initWithDuration(float fDuration, float fDeltaAngle);
    bool initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;
    CCActionInterval* reverse() override;

protected:
    float m_fAngleX;
    float m_fStartAngleX;
    float m_fAngleY;
    float m_fStartAngleY;
};

class CCMoveTo : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCMoveTo* create(float duration, const CCPoint& position);
    static CCMoveTo* actionWithDuration(float duration, const CCPoint& position) { return create(duration, position); }
    bool initWithDuration(float duration, const CCPoint& position);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    CCPoint m_endPosition;
    CCPoint m_startPosition;
    CCPoint m_positionDelta;
};

// Keeps its offset in the move-to's change.
class CCMoveBy : public CCMoveTo {
public:
    KITE_MEM_POOL_DECLARE();

    static CCMoveBy* create(float duration, const CCPoint& deltaPosition);
    static CCMoveBy* actionWithDuration(float duration, const CCPoint& deltaPosition) {
        return create(duration, deltaPosition);
    }
    bool initWithDuration(float duration, const CCPoint& deltaPosition);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    CCActionInterval* reverse() override;
};

class CCSkewTo : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCSkewTo();

    static CCSkewTo* create(float t, float sx, float sy);
    static CCSkewTo* actionWithDuration(float t, float sx, float sy) { return create(t, sx, sy); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;
    virtual bool initWithDuration(float t, float sx, float sy);

protected:
    float m_fSkewX;  // the amounts of a skew-by
    float m_fSkewY;
    float m_fStartSkewX;
    float m_fStartSkewY;
    float m_fEndSkewX;
    float m_fEndSkewY;
    float m_fDeltaX;
    float m_fDeltaY;
};

class CCSkewBy : public CCSkewTo {
public:
    KITE_MEM_POOL_DECLARE();

    static CCSkewBy* create(float t, float deltaSkewX, float deltaSkewY);
    static CCSkewBy* actionWithDuration(float t, float deltaSkewX, float deltaSkewY) {
        return create(t, deltaSkewX, deltaSkewY);
    }

    bool initWithDuration(float t, float sx, float sy) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    CCActionInterval* reverse() override;
};

class CCJumpBy : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCJumpBy* create(float duration, const CCPoint& position, float height, unsigned int jumps);
    static CCJumpBy* actionWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps) {
        return create(duration, position, height, jumps);
    }
    bool initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    // Each jump a parabola of the height above the line from start to end.
    void update(float time) override;
    CCActionInterval* reverse() override;

protected:
    CCPoint m_startPosition;
    CCPoint m_delta;
    float m_height;
    unsigned int m_nJumps;
};

// Jumps to a destination: the change is measured from it at every start.
class CCJumpTo : public CCJumpBy {
public:
    KITE_MEM_POOL_DECLARE();

    static CCJumpTo* create(float duration, const CCPoint& position, float height, int jumps);
    static CCJumpTo* actionWithDuration(float duration, const CCPoint& position, float height, int jumps) {
        return create(duration, position, height, jumps);
    }
    bool initWithDuration(float duration, const CCPoint& position, float height, int jumps);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;

protected:
    CCPoint m_destination;
};

typedef struct _ccBezierConfig {
    CCPoint endPosition;
    CCPoint controlPoint_1;
    CCPoint controlPoint_2;
} ccBezierConfig;

// A cubic Bezier path relative to the position at start.
class CCBezierBy : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCBezierBy* create(float t, const ccBezierConfig& c);
    static CCBezierBy* actionWithDuration(float t, const ccBezierConfig& c) { return create(t, c); }
    bool initWithDuration(float t, const ccBezierConfig& c);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;
    // The same curve backwards: (-end, c2 - end, c1 - end).
    CCActionInterval* reverse() override;

protected:
    ccBezierConfig m_sConfig;
    CCPoint m_startPosition;
};

// A path of absolute points; the relative path is made from it at every
// start (zero before the first).
class CCBezierTo : public CCBezierBy {
public:
    KITE_MEM_POOL_DECLARE();

    static CCBezierTo* create(float t, const ccBezierConfig& c);
    static CCBezierTo* actionWithDuration(float t, const ccBezierConfig& c) { return create(t, c); }
    bool initWithDuration(float t, const ccBezierConfig& c);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;

protected:
    ccBezierConfig m_sToConfig;
};

class CCScaleTo : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCScaleTo* create(float duration, float s);
    static CCScaleTo* create(float duration, float sx, float sy);
    static CCScaleTo* actionWithDuration(float duration, float s) { return create(duration, s); }
    static CCScaleTo* actionWithDuration(float duration, float sx, float sy) { return create(duration, sx, sy); }
    bool initWithDuration(float duration, float s);
    bool initWithDuration(float duration, float sx, float sy);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    float m_fStartScaleX;
    float m_fStartScaleY;
    float m_fEndScaleX;
    float m_fEndScaleY;
    float m_fDeltaX;
    float m_fDeltaY;
};

// Multiplies the scale found at start; keeps its factors as the end scales.
class CCScaleBy : public CCScaleTo {
public:
    KITE_MEM_POOL_DECLARE();

    static CCScaleBy* create(float duration, float s);
    static CCScaleBy* create(float duration, float sx, float sy);
    static CCScaleBy* actionWithDuration(float duration, float s) { return create(duration, s); }
    static CCScaleBy* actionWithDuration(float duration, float sx, float sy) { return create(duration, sx, sy); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    CCActionInterval* reverse() override;
};

// Hidden for the first half of each of `blinks` slices, shown for the
// second; stop gives the node back the visibility it had at start.
class CCBlink : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCBlink* create(float duration, unsigned int uBlinks);
    static CCBlink* actionWithDuration(float duration, unsigned int uBlinks) { return create(duration, uBlinks); }
    bool initWithDuration(float duration, unsigned int uBlinks);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;
    void stop() override;
    CCActionInterval* reverse() override;

protected:
    unsigned int m_nTimes;
    bool m_bOriginalState;
};

// Opacity 0 to 255 (fade in) or 255 to 0 (fade out), whatever the node had.
class CCFadeIn : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCFadeIn* create(float d);
    static CCFadeIn* actionWithDuration(float d) { return create(d); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCFadeOut : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCFadeOut* create(float d);
    static CCFadeOut* actionWithDuration(float d) { return create(d); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCActionInterval* reverse() override;
};

class CCFadeTo : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCFadeTo* create(float duration, GLubyte opacity);
    static CCFadeTo* actionWithDuration(float duration, GLubyte opacity) { return create(duration, opacity); }
    bool initWithDuration(float duration, GLubyte opacity);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    GLubyte m_toOpacity;
    GLubyte m_fromOpacity;
};

class CCTintTo : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCTintTo* create(float duration, GLubyte red, GLubyte green, GLubyte blue);
    static CCTintTo* actionWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue) {
        return create(duration, red, green, blue);
    }
    bool initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    ccColor3B m_to;
    ccColor3B m_from;
};

// Channels leaving 0 .. 255 wrap (the low 8 bits are kept): 300 shows 44.
class CCTintBy : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    static CCTintBy* create(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue);
    static CCTintBy* actionWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue) {
        return create(duration, deltaRed, deltaGreen, deltaBlue);
    }
    bool initWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;
    CCActionInterval* reverse() override;

protected:
    GLshort m_deltaR;
    GLshort m_deltaG;
    GLshort m_deltaB;
    GLshort m_fromR;
    GLshort m_fromG;
    GLshort m_fromB;
};

// What a tween drives: one float under a key the delegate gives meaning to.
class CCActionTweenDelegate {
public:
    KITE_MEM_POOL_DECLARE();

    virtual ~CCActionTweenDelegate() {}
    virtual void updateTweenAction(float value, const char* key) = 0;
};

class CCActionTween : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    // The key is copied; a null key is reported and taken as "".
    static CCActionTween* create(float aDuration, const char* key, float from, float to);
    static CCActionTween* actionWithDuration(float aDuration, const char* key, float from, float to) {
        return create(aDuration, key, from, to);
    }
    bool initWithDuration(float aDuration, const char* key, float from, float to);

    CCObject* copyWithZone(CCZone* pZone) override;
    // A target that is no delegate is reported and then receives nothing.
    void startWithTarget(CCNode* pTarget) override;
    // to - change × (1 - t): exactly `to` at the end.
    void update(float dt) override;
    CCActionInterval* reverse() override;

protected:
    std::string m_strKey;
    float m_fFrom;
    float m_fTo;
    float m_fDelta;
};

}  // namespace kite
