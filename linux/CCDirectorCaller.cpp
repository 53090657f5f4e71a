/*
 * Drives the director from the monotonic clock. setAnimationInterval fixes the period and the
 * first deadline and marks the driver running. runLoop then sleeps to each absolute deadline,
 * ticks the director and shows pending message boxes, and calls the host's hook, until stop()
 * clears the running flag.
 */
#include "linux/CCDirectorCaller.h"

#include <time.h>

#include "kite/CCDirector.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {
// Integer nanoseconds per refresh: 16666666, truncated.
const int64_t kRefreshNs = 1000000000LL / 60;

int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void SleepUntil(int64_t deadlineNs) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(deadlineNs / 1000000000LL);
    ts.tv_nsec = static_cast<long>(deadlineNs % 1000000000LL);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        // Interrupted by a signal: sleep on to the same deadline.
    }
}
}  // namespace

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller() {
    static CCDirectorCaller caller;
    return &caller;
}

void CCDirectorCaller::setAnimationInterval(double seconds) {
    // 1/30 s gives 2 refreshes; 0.01 s gives 0, raised to 1.
    int interval = static_cast<int>(seconds * 60);
    m_interval = interval < 1 ? 1 : interval;
    m_running = true;
    m_nextDeadlineNs = NowNs() + m_interval * kRefreshNs;
}

void CCDirectorCaller::doCaller() {
    CCDirector::sharedDirector()->mainLoop();
    CCShowPendingMessageBoxes();
}

void CCDirectorCaller::runLoop(void (*afterTick)(void*), void* user) {
    while (m_running) {
        SleepUntil(m_nextDeadlineNs);
        int64_t period = m_interval * kRefreshNs;
        m_nextDeadlineNs += period;
        int64_t now = NowNs();
        // With a period of 16666666 ns, waking 40 ms past the new deadline restarts the schedule
        // one period from now instead of firing the missed ticks back to back.
        if (now - m_nextDeadlineNs > period) m_nextDeadlineNs = now + period;
        doCaller();
        // Checked again because a tick can end the view, whose end() stops the driver.
        if (afterTick && m_running) afterTick(user);
    }
}

}  // namespace kite
