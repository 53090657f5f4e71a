// Stand-in doubles of the accelerometer and of the device-id completion,
// until those services land (see Record.h). Nothing delivers accelerations;
// CCDevice::getDeviceIdFinish only notes the token it would hand to the
// scripts. The device queries themselves are real (CCDevice.h).
#pragma once

#include "kite/platform/linux/CCDevice.h"

namespace kite {

class CCAccelerometerDelegate;

// Plain object (not reference counted), deleted by the director.
// mempool-roster: stand-in double
class CCAccelerometer {
public:
    CCAccelerometer();
    ~CCAccelerometer();
    void setDelegate(CCAccelerometerDelegate* pDelegate) { m_pDelegate = pDelegate; }
    void setAccelerometerInterval(float interval) { m_fInterval = interval; }

private:
    CCAccelerometerDelegate* m_pDelegate = nullptr;
    float m_fInterval = 0;
};

}  // namespace kite
