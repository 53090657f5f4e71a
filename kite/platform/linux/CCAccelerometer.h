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

namespace kite {

struct CCAcceleration {
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

class CCAccelerometerDelegate {
public:
    virtual ~CCAccelerometerDelegate() = default;
    virtual void didAccelerate(CCAcceleration* pAccelerationValue) = 0;
};

// Owned by the director; forwards to the shared dispatcher.
class CCAccelerometer {
public:
    CCAccelerometer() = default;
    ~CCAccelerometer() = default;
    void setDelegate(CCAccelerometerDelegate* pDelegate);
    void setAccelerometerInterval(float interval);
};

// The receiver of the platform's samples; one for the process.
class AccelerometerDispatcher {
public:
    enum Orientation { kPortrait, kPortraitUpsideDown, kLandscapeLeft, kLandscapeRight };

    static AccelerometerDispatcher* sharedAccelerometerDispather();

    // A null delegate stops delivery, also of samples already queued.
    void addDelegate(CCAccelerometerDelegate* delegate);
    void setAccelerometerInterval(double seconds) { m_interval = seconds; }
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
