/*
 * Holds the single process-wide frame driver. restartDisplayLink swaps any live display link for a
 * new one that calls doCaller on each tick, at the stored interval, on the host's main run loop.
 * setAnimationInterval turns seconds into a refresh count and then restarts the link. destroy
 * drops the link.
 */
#include "kite/platform/linux/CCDirectorCaller.h"

#include "kite/CCDirector.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/HostRunLoop.h"

namespace kite {

CCDirectorCaller::CCDirectorCaller() : m_interval(1) {}

CCDirectorCaller::~CCDirectorCaller() {}

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller() {
    static CCDirectorCaller* caller = new CCDirectorCaller();  // never released
    return caller;
}

void CCDirectorCaller::destroy() { sharedDirectorCaller()->m_displayLink.reset(); }

void CCDirectorCaller::restartDisplayLink() {
    // The old link is destroyed before the new one is made, so two links never tick at once.
    m_displayLink.reset();
    m_displayLink.reset(new DisplayLink([this] { doCaller(); }));
    m_displayLink->setFrameInterval(m_interval.load());
    m_displayLink->addToRunLoop(HostRunLoop::main());
}

void CCDirectorCaller::startMainLoop() { restartDisplayLink(); }

void CCDirectorCaller::setAnimationInterval(double seconds) {
    // Truncated toward zero; NaN, negative and sub-refresh times give 1, and
    // a day's worth of refreshes is as slow as the link goes.
    const double refreshes = seconds * 60.0;
    const double kSlowest = 24.0 * 3600 * 60;
    int interval = 1;
    // Example: 0.25 s is 15 refreshes, so the interval is 15. 1/120 s is 0.5, below 1, so the
    // interval stays 1.
    if (refreshes >= 1.0) interval = static_cast<int>(refreshes < kSlowest ? refreshes : kSlowest);
    m_interval.store(interval);
    restartDisplayLink();
}

void CCDirectorCaller::doCaller() {
    if (CCApplication* app = CCApplication::sharedApplication()) app->frameUpdate();
    CCDirector::sharedDirector()->mainLoop();
}

}  // namespace kite
