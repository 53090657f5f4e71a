/*
 * Turns batches of native finger positions into CCTouch deliveries, keeping each live finger's
 * touch in a slot between calls. Began, Moved, Ended, Cancelled and Tap all go through Deliver.
 * Deliver maps native ids to slots, updates and gathers the touches, then makes at most one
 * delegate call per batch. TouchOf reads the same slots, and the keyboard methods keep no state of
 * their own.
 */
#include "tests/support/touch_injector.h"

#include "kite/CCDirector.h"
#include "kite/cocoa/CCSet.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"

namespace kite {
namespace test {

// Releases the touches of fingers still down, since otherwise only an end or a cancel gives them
// back.
TouchInjector::~TouchInjector() {
    for (CCTouch*& touch : m_touches) {
        if (touch) touch->release();
        touch = nullptr;
    }
}

EGLTouchDelegate* TouchInjector::Target() const {
    return m_pTarget ? m_pTarget : CCDirector::sharedDirector()->getTouchDispatcher();
}

// m_ids keeps stale ids after a finger ends, so the null check on the touch is what makes a slot
// free.
int TouchInjector::SlotOf(int id) const {
    for (int slot = 0; slot < kSlots; ++slot)
        if (m_touches[slot] && m_ids[slot] == id) return slot;
    return -1;
}

CCTouch* TouchInjector::TouchOf(int id) const {
    const int slot = SlotOf(id);
    return slot < 0 ? nullptr : m_touches[slot];
}

void TouchInjector::Deliver(Phase phase, const std::vector<Finger>& fingers) {
    CCSet* set = new CCSet();
    for (const Finger& finger : fingers) {
        int slot = SlotOf(finger.id);
        if (phase == kBegan) {
            // A repeated begin is dropped, even when the earlier begin came earlier in this same
            // batch.
            if (slot >= 0) continue;
            // Takes the lowest empty slot; with all five taken, slot stays -1 and the finger is
            // dropped.
            for (int free = 0; free < kSlots && slot < 0; ++free)
                if (!m_touches[free]) slot = free;
            if (slot < 0) continue;
            m_touches[slot] = new CCTouch();
            m_ids[slot] = finger.id;
        } else if (slot < 0) {
            continue;
        }
        CCTouch* touch = m_touches[slot];
        // The slot becomes the touch's id, e.g. native id 7 placed in empty slot 0 gets id 0.
        touch->setTouchInfo(slot, finger.x, finger.y);
        set->addObject(touch);
        if (phase == kEnded || phase == kCancelled) {
            // The set keeps the touch alive through the delivery.
            touch->release();
            // Clearing the slot means a repeat of this id later in the batch finds no slot and is
            // skipped.
            m_touches[slot] = nullptr;
        }
    }
    // Slots change even when there is no target, so later calls still see these fingers as down or
    // up.
    EGLTouchDelegate* target = Target();
    if (target && set->count() > 0) {
        switch (phase) {
            case kBegan: target->touchesBegan(set, nullptr); break;
            case kMoved: target->touchesMoved(set, nullptr); break;
            case kEnded: target->touchesEnded(set, nullptr); break;
            case kCancelled: target->touchesCancelled(set, nullptr); break;
        }
    }
    set->release();
}

void TouchInjector::Began(const std::vector<Finger>& fingers) { Deliver(kBegan, fingers); }
void TouchInjector::Moved(const std::vector<Finger>& fingers) { Deliver(kMoved, fingers); }
void TouchInjector::Ended(const std::vector<Finger>& fingers) { Deliver(kEnded, fingers); }
void TouchInjector::Cancelled(const std::vector<Finger>& fingers) { Deliver(kCancelled, fingers); }

void TouchInjector::Tap(int id, float x, float y) {
    // If the finger is already down, the begin is dropped and the end still ends its existing
    // touch at (x, y).
    Began({{id, x, y}});
    Ended({{id, x, y}});
}

void TouchInjector::InsertText(const char* text, int length) {
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(text, length);
}
void TouchInjector::DeleteBackward() { CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward(); }
void TouchInjector::KeyboardWillShow(CCIMEKeyboardNotificationInfo info) {
    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(info);
}
void TouchInjector::KeyboardDidShow(CCIMEKeyboardNotificationInfo info) {
    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardDidShow(info);
}
void TouchInjector::KeyboardWillHide(CCIMEKeyboardNotificationInfo info) {
    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardWillHide(info);
}
void TouchInjector::KeyboardDidHide(CCIMEKeyboardNotificationInfo info) {
    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardDidHide(info);
}

}  // namespace test
}  // namespace kite
