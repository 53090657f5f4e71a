// CCDirectorCaller: the display-link frame driver. Every frame of the
// program is entered here: each tick runs the application's frameUpdate()
// and then the director's mainLoop(), also while the director is paused
// (then at 4 ticks a second, drawing nothing, while the scripts' update
// still runs).
//
// The display link is the host run loop's 60 Hz timer; the driver fires
// every `interval` refreshes. Changing the interval replaces the link, so
// exactly one is ever live. destroy() removes it for good, which ends the
// host's run loop: the OpenGL view calls it when the director purges, so no
// tick reaches the purged director and the process ends normally.
//
// Main thread only, like the run loop it lives in.
#pragma once

#include <atomic>
#include <memory>

namespace kite {

class DisplayLink;

class CCDirectorCaller {
public:
    static CCDirectorCaller* sharedDirectorCaller();
    // Invalidates the display link: no tick after this one.
    static void destroy();

    // (Re)starts the display link with the current interval; the first tick
    // comes one period later.
    void startMainLoop();
    // interval = trunc(seconds × 60), at least 1 (a rate above 60 frames a
    // second has no meaning for a 60 Hz display); then restarts the link.
    void setAnimationInterval(double seconds);
    // One frame: the application's frameUpdate(), then the director's mainLoop().
    void doCaller();

    int interval() const { return m_interval.load(); }
    void setInterval(int interval) { m_interval.store(interval); }
    // The live display link, or null.
    DisplayLink* displayLink() const { return m_displayLink.get(); }

private:
    CCDirectorCaller();
    ~CCDirectorCaller();
    void restartDisplayLink();

    std::atomic<int> m_interval;
    std::unique_ptr<DisplayLink> m_displayLink;
};

}  // namespace kite
