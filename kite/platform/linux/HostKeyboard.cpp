/*
 * Plays the system's on-screen keyboard and keyboard focus for the Linux host. Each HostResponder
 * focus change goes through HostKeyboard::setFirstResponder, which resigns the old holder and then
 * shows or hides the keyboard. show() and hide() post the will-notice at once and leave the
 * did-notice in m_due for pump() to post once the animation time has passed on m_clock. pump()
 * also runs work queued by runLater().
 */
#include "kite/platform/linux/HostKeyboard.h"

#include <algorithm>

#include "kite/platform/linux/EAGLViewInput.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/platform/linux/HostSystem.h"

namespace kite {

const char* const UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
const char* const UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";

namespace {
double RunLoopSeconds() { return static_cast<double>(HostRunLoop::NowNs()) / HostRunLoop::kNsPerSecond; }
}  // namespace

// ------------------------------------------------------------ HostResponder

HostResponder::~HostResponder() {
    if (m_superview) m_superview->removeSubview(this);
    HostKeyboard& keyboard = HostKeyboard::shared();
    // A responder that goes away cannot keep the focus (nor the keyboard).
    if (keyboard.m_firstResponder == this) keyboard.setFirstResponder(nullptr, false);
}

bool HostResponder::isFirstResponder() const { return HostKeyboard::shared().firstResponder() == this; }

bool HostResponder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    HostKeyboard::shared().setFirstResponder(this, true);
    return true;
}

bool HostResponder::resignFirstResponder() {
    // A responder that does not hold the focus leaves the holder and the keyboard untouched.
    if (isFirstResponder()) HostKeyboard::shared().setFirstResponder(nullptr, false);
    return true;
}

// ------------------------------------------------------------ HostKeyboard

HostKeyboard::HostKeyboard() : m_clock(RunLoopSeconds) {}

HostKeyboard& HostKeyboard::shared() {
    // Never destroyed, so a responder destroyed while the process exits still finds a live
    // keyboard in its destructor.
    static HostKeyboard* keyboard = new HostKeyboard();  // lives as long as the process
    return *keyboard;
}

int HostKeyboard::addObserver(std::function<void(const KeyboardNotification&)> observer) {
    const int token = m_nextToken++;
    m_observers.emplace_back(token, std::move(observer));
    return token;
}

void HostKeyboard::removeObserver(int token) {
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [token](const auto& o) { return o.first == token; }),
                      m_observers.end());
}

void HostKeyboard::post(const KeyboardNotification& notice) {
    // An observer may remove itself (or others) while it is told.
    std::vector<int> tokens;
    // The tokens are taken up front, so an observer added during this post is first told of the
    // next notice.
    for (const auto& o : m_observers) tokens.push_back(o.first);
    for (int token : tokens) {
        std::function<void(const KeyboardNotification&)> observer;
        for (const auto& o : m_observers)
            if (o.first == token) observer = o.second;
        if (observer) observer(notice);
    }
}

KeyboardNotification HostKeyboard::notice(const char* name, bool showing) const {
    const DeviceProfile& device = HostSystem::device();
    const float longSide = std::max(device.width, device.height);
    const float k = device.idiom == kDeviceIdiomPad ? kTabletHeight : kPhoneHeight;
    // With a 320 × 568 phone profile, longSide is 568 and k is 162. Up is (0, 0, 162, 568), down
    // is (−162, 0, 162, 568), and a show moves from down to up.
    const CCRect up = CCRectMake(0, 0, k, longSide);
    const CCRect down = CCRectMake(-k, 0, k, longSide);
    KeyboardNotification n;
    n.name = name;
    n.frameBegin = showing ? down : up;
    n.frameEnd = showing ? up : down;
    n.duration = kAnimationSeconds;
    return n;
}

void HostKeyboard::show() {
    if (m_shown) return;
    m_shown = true;
    // A did-hide still due is overwritten here, so it is never posted and only did-show follows.
    m_due = UIKeyboardDidShowNotification;
    m_dueAt = m_clock() + kAnimationSeconds;
    post(notice(UIKeyboardWillShowNotification, true));
}

void HostKeyboard::hide() {
    if (!m_shown) return;
    m_shown = false;
    m_due = UIKeyboardDidHideNotification;
    m_dueAt = m_clock() + kAnimationSeconds;
    post(notice(UIKeyboardWillHideNotification, false));
}

void HostKeyboard::runLater(std::function<void()> work) {
    if (work) m_later.push_back(std::move(work));
}

void HostKeyboard::pump() {
    // Work queued by what ran before this pump; what it queues waits for
    // the next.
    std::vector<std::function<void()>> later;
    later.swap(m_later);
    for (auto& work : later) work();
    // Frame clocks add up sixtieths that binary fractions cannot hold: a
    // notice due within a microsecond is due now, not a frame late.
    if (!m_due || m_clock() + 1e-6 < m_dueAt) return;
    const char* name = m_due;
    // If shown at t = 1.0, the notice is due at 1.25 and posts from the first pump at or after
    // 1.249999. Clearing m_due before posting keeps it from being posted twice.
    m_due = nullptr;
    post(notice(name, name == UIKeyboardDidShowNotification));
}

void HostKeyboard::setFirstResponder(HostResponder* responder, bool resignOld) {
    HostResponder* old = m_firstResponder;
    if (old == responder) return;
    // The holder hears about it through its own resign, as on the device.
    if (old && resignOld) {
        // Clearing the holder first makes the old responder's resignFirstResponder() find that it
        // no longer holds the focus, so it does not re-enter here and hide the keyboard midway.
        m_firstResponder = nullptr;
        old->resignFirstResponder();
    }
    m_firstResponder = responder;
    // Moving the focus between two text responders keeps the keyboard shown and posts nothing,
    // because show() returns early.
    if (responder && responder->takesText())
        show();
    else
        hide();
}

void HostKeyboard::setClock(std::function<double()> clock) { m_clock = clock ? std::move(clock) : RunLoopSeconds; }

void HostKeyboard::reset() {
    m_observers.clear();
    m_shown = false;
    m_due = nullptr;
    m_firstResponder = nullptr;
    m_clock = RunLoopSeconds;
    m_later.clear();
}

}  // namespace kite
