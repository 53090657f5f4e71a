// CCTouchDelegate: what the touch dispatcher calls on a touch receiver.
//
// Two ways to register (see CCTouchDispatcher):
//   targeted   one touch at a time: ccTouchInside, then ccTouchBegan, whose
//              true claims the touch; moved, ended and cancelled follow only
//              for claimed touches
//   standard   the whole set of each event: ccTouchesBegan ... Cancelled
//
// Not a CCObject itself, but every registered receiver is one: the
// dispatcher's handlers keep the receiver alive through that base.
#pragma once

namespace kite {

class CCTouch;
class CCEvent;
class CCSet;

class CCTouchDelegate {
public:
    CCTouchDelegate() {}
    virtual ~CCTouchDelegate() {}

    // Asked before ccTouchBegan; a false answer skips this receiver for the
    // touch. Layers answer whether the touch falls in their clipping area.
    virtual bool ccTouchInside(CCTouch* pTouch) {
        (void)pTouch;
        return true;
    }
    // True claims the touch.
    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
        (void)pTouch;
        (void)pEvent;
        return false;
    }
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
        (void)pTouch;
        (void)pEvent;
    }
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
        (void)pTouch;
        (void)pEvent;
    }
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
        (void)pTouch;
        (void)pEvent;
    }

    virtual void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent) {
        (void)pTouches;
        (void)pEvent;
    }
    virtual void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent) {
        (void)pTouches;
        (void)pEvent;
    }
    virtual void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent) {
        (void)pTouches;
        (void)pEvent;
    }
    virtual void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent) {
        (void)pTouches;
        (void)pEvent;
    }
};

}  // namespace kite
