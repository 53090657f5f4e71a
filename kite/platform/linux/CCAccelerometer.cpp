/*
 * Keeps one dispatcher for the process and turns each sample to the screen's orientation before
 * handing it to the delegate. Injected samples wait in a queue that pump drains one at a time.
 * didAccelerate delivers at once, while injectSample only queues, so an injected sample reaches
 * the delegate only through a later pump.
 */
#include "kite/platform/linux/CCAccelerometer.h"

namespace kite {

AccelerometerDispatcher* AccelerometerDispatcher::sharedAccelerometerDispather() {
    static AccelerometerDispatcher dispatcher;
    // A function-local static is initialised once, so the provider is registered on the first call
    // only, however often the dispatcher is fetched.
    static const bool registered = (CCAccelerometer::setProvider(&dispatcher), true);
    (void)registered;
    return &dispatcher;
}

void AccelerometerDispatcher::addDelegate(CCAccelerometerDelegate* delegate) {
    m_delegate = delegate;
    // Detached from the source: nothing already queued arrives later.
    if (!delegate) m_pending.clear();
}

void AccelerometerDispatcher::didAccelerate(double x, double y, double z, double timestamp) {
    if (!m_delegate) return;
    m_acceleration = CCAcceleration{x, y, z, timestamp};
    const double t = x;
    switch (m_orientation) {
        // In landscape right a sample (1, 0, z) comes out as (0, 1, z): x takes -y and y takes the
        // old x.
        case kLandscapeRight:
            m_acceleration.x = -y;
            m_acceleration.y = t;
            break;
        case kLandscapeLeft:
            m_acceleration.x = y;
            m_acceleration.y = -t;
            break;
        case kPortraitUpsideDown:
            // A quarter turn, like the landscape cases, as the devices did.
            m_acceleration.x = -y;
            m_acceleration.y = -t;
            break;
        case kPortrait:
            break;
    }
    m_delegate->didAccelerate(&m_acceleration);
}

void AccelerometerDispatcher::injectSample(double x, double y, double z) {
    // With no delegate the sample is dropped rather than queued; its timestamp 0 is replaced by
    // pump's time on delivery.
    if (m_delegate) m_pending.push_back(CCAcceleration{x, y, z, 0});
}

void AccelerometerDispatcher::pump(double now) {
    if (m_pending.empty()) return;
    // The first delivery always passes because m_lastDelivery starts at -1. With interval 0.25 and
    // the last delivery at 2.0, a pump at 2.125 waits and one at 2.25 delivers.
    if (m_lastDelivery >= 0 && now - m_lastDelivery < m_interval) return;
    const CCAcceleration sample = m_pending.front();
    m_pending.pop_front();
    // Only one sample leaves per pump, even when several are due; the rest wait for later pumps.
    m_lastDelivery = now;
    didAccelerate(sample.x, sample.y, sample.z, now);
}

}  // namespace kite
