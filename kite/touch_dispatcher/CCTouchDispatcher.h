// CCTouchDispatcher: receives the view's touch events and hands them to the
// registered touch delegates.
//
// This is the dispatcher's face towards the director and the view: the
// director creates and initialises it, gives it to the view as the view's
// touch delegate, switches dispatching on, and removes every delegate when it
// purges. Handler registration and delivery grow here with the input layer.
//
// Main thread only.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCSet;
class CCEvent;

// What the view calls with the touches of one event; the event is null.
class EGLTouchDelegate {
public:
    virtual void touchesBegan(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesMoved(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesEnded(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesCancelled(CCSet* touches, CCEvent* pEvent) = 0;
    virtual ~EGLTouchDelegate() {}
};

class CCTouchDispatcher : public CCObject, public EGLTouchDelegate {
public:
    CCTouchDispatcher();
    ~CCTouchDispatcher() override;

    // Events are delivered from here on.
    bool init();

    bool isDispatchEvents() const { return m_bDispatchEvents; }
    void setDispatchEvents(bool bDispatchEvents) { m_bDispatchEvents = bDispatchEvents; }

    // Drops every registered handler.
    void removeAllDelegates();

    void touchesBegan(CCSet* touches, CCEvent* pEvent) override;
    void touchesMoved(CCSet* touches, CCEvent* pEvent) override;
    void touchesEnded(CCSet* touches, CCEvent* pEvent) override;
    void touchesCancelled(CCSet* touches, CCEvent* pEvent) override;

protected:
    bool m_bDispatchEvents;
};

}  // namespace kite
