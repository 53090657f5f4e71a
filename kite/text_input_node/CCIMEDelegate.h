// CCIMEDelegate: the base of everything that can take text from the
// on-screen keyboard (the editable label, the interface's edit box).
//
// A receiver is known to the shared dispatcher for its whole life: the
// constructor adds it and the destructor takes it out again, detaching it
// silently when it is still attached. It is not a CCObject and the
// dispatcher holds no reference to it. Main thread only.
#pragma once

#include "kite/cocoa/CCGeometry.h"

namespace kite {

// The keyboard's frames and animation time, as the platform view reports
// them; handed to every receiver unchanged.
struct CCIMEKeyboardNotificationInfo {
    CCRect begin;
    CCRect end;
    float duration = 0.0f;
};

class CCIMEDelegate {
public:
    virtual ~CCIMEDelegate();

    // Ask the shared dispatcher to attach or detach this receiver.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

    // The dispatcher asks these before it attaches or detaches; both refuse
    // by default.
    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    // `length` bytes of UTF-8 text, not terminated.
    virtual void insertText(const char* text, int length) { (void)text; (void)length; }
    virtual void deleteBackward() {}
    virtual const char* getContentText() { return nullptr; }

    virtual void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) { (void)info; }

protected:
    CCIMEDelegate();
};

}  // namespace kite
