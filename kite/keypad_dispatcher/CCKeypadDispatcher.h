// CCKeypadDispatcher: delivers the back and menu keys to keypad receivers.
//
// Receivers are called in registration order; one added twice is called
// twice. Additions and removals made by receivers inside a dispatch wait
// until it is over: first the removals, then the additions. A receiver
// removed while its addition is still waiting just leaves the waiting list,
// so that "add, then remove" inside one key never leaves it registered (the
// layer asked to leave and must stop hearing keys).
//
// The director creates one at start and releases it when it ends. On Linux
// nothing sends key messages yet; a platform with such keys calls
// dispatchKeypadMSG. Main thread only.
#pragma once

#include "kite/cocoa/CCObject.h"
#include "kite/keypad_dispatcher/CCKeypadDelegate.h"

namespace kite {

class CCArray;
struct _ccCArray;

enum ccKeypadMSGType {
    kTypeBackClicked = 1,
    kTypeMenuClicked = 2,
};

class CCKeypadDispatcher : public CCObject {
public:
    CCKeypadDispatcher();
    ~CCKeypadDispatcher() override;

    // Null is ignored.
    void addDelegate(CCKeypadDelegate* pDelegate);
    void removeDelegate(CCKeypadDelegate* pDelegate);

    void forceAddDelegate(CCKeypadDelegate* pDelegate);
    // The first handler of the receiver.
    void forceRemoveDelegate(CCKeypadDelegate* pDelegate);

    // 1 back, 2 menu; other types reach nobody but still apply the waiting
    // changes. Always true.
    bool dispatchKeypadMSG(ccKeypadMSGType nMsgType);

    // The handlers in registration order.
    CCArray* getDelegates() { return m_pDelegates; }

protected:
    CCArray* m_pDelegates;
    bool m_bLocked = false;
    bool m_bToAdd = false;
    bool m_bToRemove = false;
    struct _ccCArray* m_pHandlersToAdd;     // receivers, not held
    struct _ccCArray* m_pHandlersToRemove;  // receivers, not held
};

}  // namespace kite
