// CCDirectorCaller (host stand-in): the display-link frame driver.
//
// A display refresh is 1/60 s on CLOCK_MONOTONIC; the driver fires every
// `interval` refreshes, sleeping with clock_nanosleep to absolute deadlines so
// that the rate does not drift with the time a tick takes. A tick late by
// more than one period starts a fresh schedule instead of firing a burst.
// Each firing calls the director's mainLoop. The loop ends when the view ends
// (the director's purge), and from then on the driver never reaches the
// director again.
#pragma once

#include <cstdint>

namespace kite {

class CCDirectorCaller {
public:
    static CCDirectorCaller* sharedDirectorCaller();

    // Fires every (int)(seconds × 60) refreshes, at least 1.
    void setAnimationInterval(double seconds);
    int getInterval() const { return m_interval; }

    // Runs ticks until stop(): sleeps to each deadline, then doCaller().
    // `afterTick` (may be null) runs after every tick.
    void runLoop(void (*afterTick)(void*), void* user);
    void doCaller();
    void stop() { m_running = false; }
    bool isRunning() const { return m_running; }

private:
    CCDirectorCaller() {}
    int m_interval = 1;
    bool m_running = false;
    int64_t m_nextDeadlineNs = 0;
};

}  // namespace kite
