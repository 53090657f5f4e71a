// The accelerometer: samples in units of gravity, turned to the screen's
// orientation, handed to one engine delegate (a layer that enabled it).
//
// The host has no accelerometer of its own: samples are injected (tests, the
// host's input file) and queued, and the run loop's pump delivers at most one
// per set interval. The host's screen stands in landscape right. Main thread
// only.
#pragma once

#include <cstddef>
#include <deque>

#include "kite/platform/CCAccelerometerDelegate.h"

namespace kite {

// The receiver of the platform's samples; one for the process. The first use
// registers it as the engine's accelerometer provider; the application object
// makes that first use when it is constructed.
class AccelerometerDispatcher : public CCAccelerometerProvider {
public:
    enum Orientation { kPortrait, kPortraitUpsideDown, kLandscapeLeft, kLandscapeRight };

    static AccelerometerDispatcher* sharedAccelerometerDispather();

    // A null delegate stops delivery, also of samples already queued.
    void addDelegate(CCAccelerometerDelegate* delegate);
    void setAccelerometerInterval(double seconds) override { m_interval = seconds; }
    void setAccelerometerDelegate(CCAccelerometerDelegate* delegate) override { addDelegate(delegate); }
    double accelerometerInterval() const { return m_interval; }

    // One sample of the platform, delivered at once when there is a delegate.
    void didAccelerate(double x, double y, double z, double timestamp);

    // Host side: queue a sample, and deliver the oldest one when an interval
    // has passed since the last delivery (now in seconds).
    void injectSample(double x, double y, double z);
    void pump(double now);
    size_t pendingSamples() const { return m_pending.size(); }

    void setOrientation(Orientation orientation) { m_orientation = orientation; }

private:
    CCAccelerometerDelegate* m_delegate = nullptr;
    CCAcceleration m_acceleration;
    double m_interval = 0;
    double m_lastDelivery = -1;
    Orientation m_orientation = kLandscapeRight;
    std::deque<CCAcceleration> m_pending;
};

}  // namespace kite
