// TouchInjector: delivers touches and keyboard text the way the platform view
// does, for tests that run without the host's window.
//
// It keeps up to five live touches, each in the lowest free slot (0 to 4, the
// touch's id), mapped from the caller's native finger ids. Every begin, move,
// end and cancel calls setTouchInfo(slot, x, y) on the finger's touch and
// hands the set of affected touches to the target's touchesBegan / Moved /
// Ended / Cancelled with a null event. Ended and cancelled fingers give their
// slot back. The target is the director's touch dispatcher unless one is
// given.
//
//   TouchInjector fingers;
//   fingers.Began({{7, 100, 200}});      // native id 7 at view (100, 200)
//   fingers.Moved({{7, 110, 200}});
//   fingers.Ended({{7, 110, 200}});
//
// Keyboard text goes straight to the shared IME dispatcher.
#pragma once

#include <vector>

#include "kite/text_input_node/CCIMEDispatcher.h"

namespace kite {

class CCTouch;
class EGLTouchDelegate;

namespace test {

struct Finger {
    int id;   // native id
    float x;  // view coordinates: design points, origin top left
    float y;
};

class TouchInjector {
public:
    explicit TouchInjector(EGLTouchDelegate* target = nullptr) : m_pTarget(target) {}
    ~TouchInjector();
    TouchInjector(const TouchInjector&) = delete;
    TouchInjector& operator=(const TouchInjector&) = delete;

    // A begin for a finger already down, or beyond the fifth, is dropped;
    // moves, ends and cancels of unknown fingers too. Nothing is delivered
    // when no finger is affected.
    void Began(const std::vector<Finger>& fingers);
    void Moved(const std::vector<Finger>& fingers);
    void Ended(const std::vector<Finger>& fingers);
    void Cancelled(const std::vector<Finger>& fingers);
    // One finger, began and ended at the same place.
    void Tap(int id, float x, float y);

    // The touch of a finger that is down, or null.
    CCTouch* TouchOf(int id) const;

    static void InsertText(const char* text, int length);
    static void DeleteBackward();
    static void KeyboardWillShow(CCIMEKeyboardNotificationInfo info = {});
    static void KeyboardDidShow(CCIMEKeyboardNotificationInfo info = {});
    static void KeyboardWillHide(CCIMEKeyboardNotificationInfo info = {});
    static void KeyboardDidHide(CCIMEKeyboardNotificationInfo info = {});

private:
    enum Phase { kBegan, kMoved, kEnded, kCancelled };
    void Deliver(Phase phase, const std::vector<Finger>& fingers);
    EGLTouchDelegate* Target() const;
    int SlotOf(int id) const;

    static const int kSlots = 5;
    EGLTouchDelegate* m_pTarget;
    CCTouch* m_touches[kSlots] = {};  // one reference each
    int m_ids[kSlots] = {};
};

}  // namespace test
}  // namespace kite
