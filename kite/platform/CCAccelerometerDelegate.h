// The accelerometer as the engine sees it: the sample, the delegate that
// receives samples (a layer that enabled it) and the director's accelerometer
// object, which hands the delegate and the interval to the platform.
//
// The platform's receiver of samples lives in the host, above the engine; it
// registers itself here at start-up (CCAccelerometer::setProvider). Until one
// is registered a delegate or interval goes nowhere. Main thread only.
#pragma once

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

// What the platform supplies: one receiver of its samples for the process.
class CCAccelerometerProvider {
public:
    virtual ~CCAccelerometerProvider() = default;
    // A null delegate stops the delivery.
    virtual void setAccelerometerDelegate(CCAccelerometerDelegate* pDelegate) = 0;
    virtual void setAccelerometerInterval(double seconds) = 0;
};

// Owned by the director (plain new and delete); forwards to the provider.
class CCAccelerometer {
public:
    CCAccelerometer() = default;
    ~CCAccelerometer() = default;
    void setDelegate(CCAccelerometerDelegate* pDelegate);
    void setAccelerometerInterval(float interval);

    // The host's receiver, registered at start-up; null unregisters.
    static void setProvider(CCAccelerometerProvider* pProvider);
    static CCAccelerometerProvider* getProvider();
};

}  // namespace kite
