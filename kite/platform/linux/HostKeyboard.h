// The host's stand-in for the system's on-screen keyboard and keyboard focus.
//
// Linux has no on-screen keyboard, so the host plays one: when a responder
// that takes text becomes the first responder the keyboard "shows", when the
// last one resigns it "hides". Each change is posted to every observer as a
// pair of notices, the will-notice at once and the did-notice 0.25 s later
// (the keyboard's animation time), delivered by pump():
//
//   show: will-show ──0.25 s──▶ did-show     begin (−K, 0, K, L) → end (0, 0, K, L)
//   hide: will-hide ──0.25 s──▶ did-hide     begin (0, 0, K, L) → end (−K, 0, K, L)
//
// The rectangles are what a device standing in landscape right reports in the
// view's own (portrait) coordinates: L is the device's long side in points, K
// the keyboard's height, 162 points on phones and 352 on tablets. Notices are
// named by the four name constants and compared by identity, like the
// system's.
//
// HostResponder is the focus side: at most one responder holds the focus;
// taking it makes the holder resign first. Main thread only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "kite/cocoa/CCGeometry.h"

namespace kite {

class EAGLViewInput;

extern const char* const UIKeyboardWillShowNotification;
extern const char* const UIKeyboardDidShowNotification;
extern const char* const UIKeyboardWillHideNotification;
extern const char* const UIKeyboardDidHideNotification;

struct KeyboardNotification {
    const char* name = nullptr;  // one of the four names above
    CCRect frameBegin;           // view coordinates, points
    CCRect frameEnd;
    double duration = 0;         // seconds
};

class HostResponder {
public:
    virtual ~HostResponder();
    // The class name the view looks its subviews up by.
    virtual const char* className() const = 0;
    // Whether the responder would take the focus; text responders bring up
    // the keyboard when they do.
    virtual bool canBecomeFirstResponder() { return false; }
    virtual bool takesText() const { return true; }
    // Takes the focus when canBecomeFirstResponder() agrees (the holder
    // resigns first); true when this responder then holds it.
    virtual bool becomeFirstResponder();
    // Gives the focus up; true (also when it was not held).
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

private:
    friend class EAGLViewInput;
    // The view holding this one among its subviews (not owned); a responder
    // that goes away leaves it, so the view never reaches a dead one.
    EAGLViewInput* m_superview = nullptr;
};

class HostKeyboard {
public:
    static constexpr double kAnimationSeconds = 0.25;
    static constexpr float kPhoneHeight = 162;
    static constexpr float kTabletHeight = 352;

    static HostKeyboard& shared();

    // The observer gets every notice posted; the token removes it.
    int addObserver(std::function<void(const KeyboardNotification&)> observer);
    void removeObserver(int token);
    void post(const KeyboardNotification& notice);

    // Will-notice now, did-notice at the next pump 0.25 s on. Showing a
    // keyboard that shows (or hiding one that hides) posts nothing; a change
    // of mind drops the did-notice still due.
    void show();
    void hide();
    void pump();
    // Runs `work` at the next pump, as the system runs what is asked for
    // after a zero delay.
    void runLater(std::function<void()> work);
    bool isShown() const { return m_shown; }

    HostResponder* firstResponder() const { return m_firstResponder; }

    // Seconds of the clock the did-notices wait on; the run loop's by default.
    void setClock(std::function<double()> clock);
    // Back to hidden, no focus, no observers, the run loop's clock (tests).
    void reset();

private:
    friend class HostResponder;
    HostKeyboard();
    KeyboardNotification notice(const char* name, bool showing) const;
    // `resignOld`: the holder is told through its resignFirstResponder().
    void setFirstResponder(HostResponder* responder, bool resignOld);

    std::vector<std::pair<int, std::function<void(const KeyboardNotification&)>>> m_observers;
    int m_nextToken = 1;
    bool m_shown = false;
    const char* m_due = nullptr;  // the did-notice still to post
    double m_dueAt = 0;
    HostResponder* m_firstResponder = nullptr;
    std::function<double()> m_clock;
    std::vector<std::function<void()>> m_later;
};

}  // namespace kite
