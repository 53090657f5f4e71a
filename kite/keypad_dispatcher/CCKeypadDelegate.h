// CCKeypadDelegate: a receiver of the back and menu keys, and
// CCKeypadHandler, its registration with the keypad dispatcher.
//
// The receiver is not a CCObject itself, but every registered one is: the
// handler keeps it alive through that base.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCKeypadDelegate {
public:
    virtual ~CCKeypadDelegate() {}
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
};

class CCKeypadHandler : public CCObject {
public:
    CCKeypadHandler() {}
    ~CCKeypadHandler() override;

    // Autoreleased; null for a null receiver.
    static CCKeypadHandler* handlerWithDelegate(CCKeypadDelegate* pDelegate);
    // Logs and answers false for a null receiver.
    virtual bool initWithDelegate(CCKeypadDelegate* pDelegate);

    CCKeypadDelegate* getDelegate() { return m_pDelegate; }
    // Takes a reference to the new receiver, then drops the old one.
    void setDelegate(CCKeypadDelegate* pDelegate);

protected:
    CCKeypadDelegate* m_pDelegate = nullptr;
};

}  // namespace kite
