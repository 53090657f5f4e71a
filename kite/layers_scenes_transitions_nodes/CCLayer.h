// CCLayer: the node that receives input (touches, the back and menu keys,
// accelerations) and the base of interface controls, menus, scroll views
// and the colour layers.
//
// A layer covers the director's window, centres its anchor and is placed by
// its lower-left corner. Its enable switches may be flipped at any time, but
// the dispatchers and the accelerometer hear of it only while it runs
// (between onEnter and onExit).
//
// Touches:
//   mode 0 (all at once)  a standard registration, priority 0
//   mode 1 (one by one)   a targeted registration with the layer's priority
//                         and swallow switch
//   a script touch handler's own wishes (all at once, or one by one with its
//   priority and swallow switch) replace both.
// Whatever it registered with, a touch-enabled layer takes a new priority
// from the running scene's draw-order numbering when it is visited while
// the numbering is dirty (CCScene.h): the layer drawn last is asked first.
//
// Event clipping (on by default) accepts a touch only inside the layer's
// rectangle and those of its clipping ancestors. The rectangle sits at the
// layer's world origin, axis-aligned (rotation and skew are ignored):
//
//     (ox, oy + h*sy) +-----------+
//                     |           |     sx, sy: the product of the X and Y
//                     |           |     scales of the layer and of every
//            (ox, oy) +-----------+     ancestor; a negative product counts
//                       w * sx          as 1.0 (a flipped layer keeps w)
//
// Without an override, the touch calls go to the script touch handler
// through the script engine when the layer was made after the engine was
// installed; otherwise ccTouchBegan reports that it wants an override and
// claims the touch.
//
// Main thread only.
#pragma once

#include "kite/base_nodes/CCNode.h"
#include "kite/keypad_dispatcher/CCKeypadDelegate.h"
#include "kite/platform/CCAccelerometerDelegate.h"
#include "kite/touch_dispatcher/CCTouchDelegateProtocol.h"

namespace kite {

class CCScriptHandlerEntry;
class CCTouchScriptHandlerEntry;

enum ccTouchesMode {
    kCCTouchesAllAtOnce = 0,
    kCCTouchesOneByOne = 1,
};

class CCLayer : public CCNode, public CCTouchDelegate, public CCAccelerometerDelegate, public CCKeypadDelegate {
public:
    static const char* const TypeName;

    CCLayer();
    ~CCLayer() override;

    // Null when init fails.
    static CCLayer* create();
    static CCLayer* node() { return create(); }

    // The content size becomes the window's; the touch and accelerometer
    // switches go off without unregistering anything. False without a
    // director.
    bool init() override;

    // Copies the node part and the layer's switches into `into`, an existing
    // layer. A layer cannot make its own copy: without `into` the call is
    // reported and answers null.
    CCObject* clone(CCObject* into) override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    // Takes a draw-order touch priority first (see above).
    void visit() override;
    // False when a clipping ancestor refuses the touch, else the layer's own
    // clipping rectangle decides.
    bool touchHitInside(CCTouch* touch) override;

    // ----- touch receiver
    bool ccTouchInside(CCTouch* pTouch) override { return touchHitInside(pTouch); }
    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent) override;
    void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent) override;
    void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent) override;
    void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent) override;

    // ----- accelerometer receiver
    // Calls the script accelerate handler with (layer, x, y, z, timestamp).
    void didAccelerate(CCAcceleration* pAccelerationValue) override;

    // ----- touch
    // Registers with the director's touch dispatcher by the rules above.
    virtual void registerWithTouchDispatcher();
    // Replaces the script touch handler; the registration is renewed only at
    // the next registerWithTouchDispatcher.
    virtual void registerScriptTouchHandler(int nHandler, bool bIsMultiTouches, int nPriority,
                                            bool bSwallowsTouches);
    virtual void unregisterScriptTouchHandler();
    virtual bool isTouchEnabled() { return m_bTouchEnabled; }
    virtual void setTouchEnabled(bool value);
    // Re-registers a touch-enabled layer in the new mode.
    virtual void setTouchMode(ccTouchesMode mode);
    virtual int getTouchMode() { return m_eTouchMode; }
    // Handed to the dispatcher while touch-enabled and running.
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() { return m_nTouchPriority; }

    // ----- accelerometer
    virtual bool isAccelerometerEnabled() { return m_bAccelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool value);
    // Only while enabled and running.
    virtual void setAccelerometerInterval(double interval);

    // ----- keypad
    virtual bool isKeypadEnabled() { return m_bKeypadEnabled; }
    virtual void setKeypadEnabled(bool value);
    // The script keypad handler with 1 (back) or 2 (menu).
    void keyBackClicked() override;
    void keyMenuClicked() override;

    // Stored and handed to the dispatcher at once, registered or not.
    void setSwallowTouchEvents(bool bSwallow);
    // What the dispatcher holds: false without a targeted registration.
    bool isSwallowTouchEvents();
    void setEventClipping(bool bClipping) { m_bEventClipping = bClipping; }
    bool isEventClipping() const { return m_bEventClipping; }

    // The script engine's touch events for this layer; its answers.
    int excuteScriptTouchHandler(int nEventType, CCTouch* pTouch);
    int excuteScriptTouchHandler(int nEventType, CCSet* pTouches);

    // A handler of 0 drops the one held.
    void registerScriptAccelerateHandler(int nHandler);
    void unregisterScriptAccelerateHandler() { registerScriptAccelerateHandler(0); }
    void registerScriptKeypadHandler(int nHandler);
    void unregisterScriptKeypadHandler();

    // The held script entries, or null (read by the script engine).
    CCTouchScriptHandlerEntry* getScriptTouchHandlerEntry() { return m_pScriptTouchHandlerEntry; }
    CCScriptHandlerEntry* getScriptKeypadHandlerEntry() { return m_pScriptKeypadHandlerEntry; }
    CCScriptHandlerEntry* getScriptAccelerateHandlerEntry() { return m_pScriptAccelerateHandlerEntry; }

protected:
    bool m_bTouchEnabled = false;
    bool m_bAccelerometerEnabled = false;
    bool m_bKeypadEnabled = false;
    int m_nTouchPriority = 0;
    ccTouchesMode m_eTouchMode = kCCTouchesAllAtOnce;
    bool m_bEventClipping = true;
    bool m_bSwallowTouchEvents = true;
    int m_nScriptAccelerateHandler = 0;
    CCTouchScriptHandlerEntry* m_pScriptTouchHandlerEntry = nullptr;    // retained
    CCScriptHandlerEntry* m_pScriptKeypadHandlerEntry = nullptr;        // retained
    // Made for the accelerate handler, so the script engine reads all three
    // handlers alike; retained.
    CCScriptHandlerEntry* m_pScriptAccelerateHandlerEntry = nullptr;
};

}  // namespace kite
