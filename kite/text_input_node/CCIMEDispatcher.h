// CCIMEDispatcher: the switchboard between the platform view's keyboard and
// the text receivers.
//
// It knows every live receiver (newest first), lets at most one be attached
// to the keyboard, forwards typed text and delete-backward to that one, and
// tells every receiver about the keyboard showing and hiding. It never shows
// or hides the keyboard itself: text fields do that through the view.
//
//   EAGLView ──insertText/deleteBackward──▶ dispatcher ──▶ attached receiver
//            ──keyboard will/did show/hide─▶ dispatcher ──▶ every receiver
//
// Main thread only.
#pragma once

#include "kite/text_input_node/CCIMEDelegate.h"

namespace kite {

class CCIMEDispatcher {
public:
    ~CCIMEDispatcher();

    // The one dispatcher, made on the first call, gone at process exit.
    static CCIMEDispatcher* sharedDispatcher();

    // Text typed or committed on the keyboard: `length` bytes of `text`.
    // Nothing happens without an attached receiver, for a null text or for a
    // length below 1.
    void dispatchInsertText(const char* text, int length);
    void dispatchDeleteBackward();
    // The attached receiver's text; "" when none is attached or it has none.
    const char* getContentText();

    void dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info);

protected:
    friend class CCIMEDelegate;

    // Null or known receivers are ignored; a new one goes to the front.
    void addDelegate(CCIMEDelegate* pDelegate);
    // An attached receiver is detached without being told.
    void removeDelegate(CCIMEDelegate* pDelegate);
    // Replaces the attached receiver when both agree (the old one may detach,
    // the new one may attach); attaching the attached one detaches and
    // re-attaches it.
    bool attachDelegateWithIME(CCIMEDelegate* pDelegate);
    // Only the attached receiver, and only when it agrees.
    bool detachDelegateWithIME(CCIMEDelegate* pDelegate);

private:
    CCIMEDispatcher();

    struct Impl;
    Impl* m_pImpl;
};

}  // namespace kite
