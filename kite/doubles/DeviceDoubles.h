// Stand-in doubles of the accelerometer and the device queries, until the
// device services land (see Record.h). Nothing delivers accelerations; the
// memory query answers what a test set; the device-id completion only notes
// the token it would hand to the scripts.
#pragma once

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

// mempool-roster: stand-in double
class CCDevice {
public:
    static int get_cpu_usage() { return 0; }
    // Resident memory in bytes.
    static long long get_memory_usage();
    static void setMemoryUsageForTest(long long bytes);

    // The push token text the shell received, null before one arrived and
    // after a failed registration.
    static const char* deviceToken;
    // Notes "CCDevice::getDeviceIdFinish <token>" ("" for none).
    static bool getDeviceIdFinish();
};

}  // namespace kite
