/*
 * Implements the shared dispatcher and the receiver base's calls into it. Each CCIMEDelegate
 * registers itself on construction and unregisters on destruction. Attach and detach go through
 * consent checks on the receivers involved. Typed text reaches only the one attached receiver,
 * while keyboard notices reach every known one. Impl holds the list and the attached pointer
 * without owning either, so a receiver must pass through removeDelegate before its memory goes.
 */
#include "kite/text_input_node/CCIMEDispatcher.h"

#include <algorithm>
#include <list>

namespace kite {

struct CCIMEDispatcher::Impl {
    std::list<CCIMEDelegate*> receivers;  // newest first, not owned
    CCIMEDelegate* attached = nullptr;

    // This is a linear search, used to refuse unknown receivers and to skip receivers removed
    // during a notice.
    bool Knows(CCIMEDelegate* d) const {
        return std::find(receivers.begin(), receivers.end(), d) != receivers.end();
    }
};

// This runs before any derived constructor, which is harmless because addDelegate only stores the
// pointer and calls nothing on it.
CCIMEDelegate::CCIMEDelegate() { CCIMEDispatcher::sharedDispatcher()->addDelegate(this); }

// This runs after the derived part is gone, and removeDelegate clears the attached pointer without
// calling didDetachWithIME, so no derived override is reached.
CCIMEDelegate::~CCIMEDelegate() { CCIMEDispatcher::sharedDispatcher()->removeDelegate(this); }

bool CCIMEDelegate::attachWithIME() { return CCIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this); }

bool CCIMEDelegate::detachWithIME() { return CCIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this); }

CCIMEDispatcher::CCIMEDispatcher() : m_pImpl(new Impl) {}

CCIMEDispatcher::~CCIMEDispatcher() { delete m_pImpl; }

CCIMEDispatcher* CCIMEDispatcher::sharedDispatcher() {
    // A function-local object: receivers that outlive main (static text
    // fields) still find it during exit, as it is built before them.
    static CCIMEDispatcher s_dispatcher;
    return &s_dispatcher;
}

void CCIMEDispatcher::addDelegate(CCIMEDelegate* pDelegate) {
    if (!pDelegate || m_pImpl->Knows(pDelegate))
        return;
    m_pImpl->receivers.push_front(pDelegate);
}

void CCIMEDispatcher::removeDelegate(CCIMEDelegate* pDelegate) {
    if (!pDelegate || !m_pImpl->Knows(pDelegate))
        return;
    // The attached pointer is cleared before removal so that later text or content requests cannot
    // reach the freed receiver.
    if (m_pImpl->attached == pDelegate)
        m_pImpl->attached = nullptr;
    m_pImpl->receivers.remove(pDelegate);
}

bool CCIMEDispatcher::attachDelegateWithIME(CCIMEDelegate* pDelegate) {
    if (!pDelegate || !m_pImpl->Knows(pDelegate))
        return false;
    CCIMEDelegate* old = m_pImpl->attached;
    if (old) {
        // Both sides must agree before anything changes: if either refuses, the old receiver stays
        // attached. When pDelegate is the old one, it is asked both questions, then hears
        // didDetachWithIME followed by didAttachWithIME.
        if (!old->canDetachWithIME() || !pDelegate->canAttachWithIME())
            return false;
        // The pointer is cleared before the notice, so a didDetachWithIME that calls detachWithIME
        // again finds nothing attached and gets false.
        m_pImpl->attached = nullptr;
        old->didDetachWithIME();
    } else if (!pDelegate->canAttachWithIME()) {
        return false;
    }
    m_pImpl->attached = pDelegate;
    pDelegate->didAttachWithIME();
    return true;
}

bool CCIMEDispatcher::detachDelegateWithIME(CCIMEDelegate* pDelegate) {
    if (!pDelegate || pDelegate != m_pImpl->attached || !pDelegate->canDetachWithIME())
        return false;
    m_pImpl->attached = nullptr;
    pDelegate->didDetachWithIME();
    return true;
}

void CCIMEDispatcher::dispatchInsertText(const char* text, int length) {
    if (!text || length <= 0 || !m_pImpl->attached)
        return;
    m_pImpl->attached->insertText(text, length);
}

void CCIMEDispatcher::dispatchDeleteBackward() {
    if (m_pImpl->attached)
        m_pImpl->attached->deleteBackward();
}

const char* CCIMEDispatcher::getContentText() {
    // A receiver returning null is mapped to "", so callers never get null.
    const char* text = m_pImpl->attached ? m_pImpl->attached->getContentText() : nullptr;
    return text ? text : "";
}

// Receivers may come and go from inside a notice (a field closing itself when
// the keyboard hides), so each notice walks a copy of the list.
#define KITE_IME_NOTIFY_ALL(Name, method)                               \
    void CCIMEDispatcher::dispatch##Name(CCIMEKeyboardNotificationInfo& info) { \
        std::list<CCIMEDelegate*> snapshot = m_pImpl->receivers;    \
        for (CCIMEDelegate* d : snapshot)                           \
            if (m_pImpl->Knows(d))                                  \
                d->method(info);                                    \
    }

// Receivers added during a walk are not in the snapshot and miss that notice.
KITE_IME_NOTIFY_ALL(KeyboardWillShow, keyboardWillShow)
KITE_IME_NOTIFY_ALL(KeyboardDidShow, keyboardDidShow)
KITE_IME_NOTIFY_ALL(KeyboardWillHide, keyboardWillHide)
KITE_IME_NOTIFY_ALL(KeyboardDidHide, keyboardDidHide)

#undef KITE_IME_NOTIFY_ALL

}  // namespace kite
