// Pools of the action classes. Actions are made and dropped by the thousand
// (every call-back and instant in a sequence is one), so each class takes its
// objects from a pool of its own; the plain action has the larger chunks.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCAction.h"
#include "kite/actions/CCActionCatmullRom.h"
#include "kite/actions/CCActionEase.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/actions/CCActionManager.h"

namespace kite {

// Each line gives one class its pool together with the chunk size that pool grows by. The class
// must declare KITE_MEM_POOL_DECLARE() in its body for the matching definition here to link.
KITE_MEM_POOL_DEFINE(CCAction, 16);
KITE_MEM_POOL_DEFINE(CCFiniteTimeAction, 8);
KITE_MEM_POOL_DEFINE(CCSpeed, 8);
KITE_MEM_POOL_DEFINE(CCFollow, 8);
// The action manager is not an action, but it is pooled here alongside the actions it runs.
KITE_MEM_POOL_DEFINE(CCActionManager, 8);
// The instant actions, starting with their base class, each get a pool of their own, the same as
// every concrete subclass.
KITE_MEM_POOL_DEFINE(CCActionInstant, 8);
KITE_MEM_POOL_DEFINE(CCShow, 8);
KITE_MEM_POOL_DEFINE(CCHide, 8);
KITE_MEM_POOL_DEFINE(CCToggleVisibility, 8);
KITE_MEM_POOL_DEFINE(CCFlipX, 8);
KITE_MEM_POOL_DEFINE(CCFlipY, 8);
KITE_MEM_POOL_DEFINE(CCPlace, 8);
// The call-back actions: every variant gets its own pool.
KITE_MEM_POOL_DEFINE(CCCallFunc, 8);
KITE_MEM_POOL_DEFINE(CCCallFuncN, 8);
KITE_MEM_POOL_DEFINE(CCCallFuncND, 8);
KITE_MEM_POOL_DEFINE(CCCallFuncO, 8);
// The interval actions and their composites (sequence, repeat, spawn, delay, reverse, targeted)
// come next.
KITE_MEM_POOL_DEFINE(CCActionInterval, 8);
KITE_MEM_POOL_DEFINE(CCSequence, 8);
KITE_MEM_POOL_DEFINE(CCRepeat, 8);
KITE_MEM_POOL_DEFINE(CCRepeatForever, 8);
KITE_MEM_POOL_DEFINE(CCSpawn, 8);
KITE_MEM_POOL_DEFINE(CCDelayTime, 8);
KITE_MEM_POOL_DEFINE(CCReverseTime, 8);
KITE_MEM_POOL_DEFINE(CCTargetedAction, 8);
// The transform, tint and fade actions each get their own 8-object pool.
KITE_MEM_POOL_DEFINE(CCRotateTo, 8);
KITE_MEM_POOL_DEFINE(CCRotateBy, 8);
KITE_MEM_POOL_DEFINE(CCMoveTo, 8);
KITE_MEM_POOL_DEFINE(CCMoveBy, 8);
KITE_MEM_POOL_DEFINE(CCSkewTo, 8);
KITE_MEM_POOL_DEFINE(CCSkewBy, 8);
KITE_MEM_POOL_DEFINE(CCJumpBy, 8);
KITE_MEM_POOL_DEFINE(CCJumpTo, 8);
KITE_MEM_POOL_DEFINE(CCBezierBy, 8);
KITE_MEM_POOL_DEFINE(CCBezierTo, 8);
KITE_MEM_POOL_DEFINE(CCScaleTo, 8);
KITE_MEM_POOL_DEFINE(CCScaleBy, 8);
KITE_MEM_POOL_DEFINE(CCBlink, 8);
KITE_MEM_POOL_DEFINE(CCFadeIn, 8);
KITE_MEM_POOL_DEFINE(CCFadeOut, 8);
KITE_MEM_POOL_DEFINE(CCFadeTo, 8);
KITE_MEM_POOL_DEFINE(CCTintTo, 8);
KITE_MEM_POOL_DEFINE(CCTintBy, 8);
// The tween's delegate is pooled alongside the tween.
KITE_MEM_POOL_DEFINE(CCActionTweenDelegate, 8);
KITE_MEM_POOL_DEFINE(CCActionTween, 8);
// The point array is not an action, but it is pooled next to the spline actions that hold it, as
// the CatmullRom header is included here.
KITE_MEM_POOL_DEFINE(CCPointArray, 8);
KITE_MEM_POOL_DEFINE(CCCardinalSplineTo, 8);
KITE_MEM_POOL_DEFINE(CCCardinalSplineBy, 8);
KITE_MEM_POOL_DEFINE(CCCatmullRomTo, 8);
KITE_MEM_POOL_DEFINE(CCCatmullRomBy, 8);
// The ease wrappers follow, base class first and then each concrete variant.
KITE_MEM_POOL_DEFINE(CCActionEase, 8);
KITE_MEM_POOL_DEFINE(CCEaseRateAction, 8);
KITE_MEM_POOL_DEFINE(CCEaseIn, 8);
KITE_MEM_POOL_DEFINE(CCEaseOut, 8);
KITE_MEM_POOL_DEFINE(CCEaseInOut, 8);
KITE_MEM_POOL_DEFINE(CCEaseExponentialIn, 8);
KITE_MEM_POOL_DEFINE(CCEaseExponentialOut, 8);
KITE_MEM_POOL_DEFINE(CCEaseExponentialInOut, 8);
KITE_MEM_POOL_DEFINE(CCEaseSineIn, 8);
KITE_MEM_POOL_DEFINE(CCEaseSineOut, 8);
KITE_MEM_POOL_DEFINE(CCEaseSineInOut, 8);
KITE_MEM_POOL_DEFINE(CCEaseElastic, 8);
KITE_MEM_POOL_DEFINE(CCEaseElasticIn, 8);
KITE_MEM_POOL_DEFINE(CCEaseElasticOut, 8);
KITE_MEM_POOL_DEFINE(CCEaseElasticInOut, 8);
KITE_MEM_POOL_DEFINE(CCEaseBounce, 8);
KITE_MEM_POOL_DEFINE(CCEaseBounceIn, 8);
KITE_MEM_POOL_DEFINE(CCEaseBounceOut, 8);
KITE_MEM_POOL_DEFINE(CCEaseBounceInOut, 8);
KITE_MEM_POOL_DEFINE(CCEaseBackIn, 8);
KITE_MEM_POOL_DEFINE(CCEaseBackOut, 8);
KITE_MEM_POOL_DEFINE(CCEaseBackInOut, 8);

}  // namespace kite
