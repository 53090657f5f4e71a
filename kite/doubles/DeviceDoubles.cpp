#include "kite/doubles/DeviceDoubles.h"

#include <string>

#include "kite/doubles/Record.h"

namespace kite {

CCAccelerometer::CCAccelerometer() { doubles::Note("CCAccelerometer()"); }
CCAccelerometer::~CCAccelerometer() { doubles::Note("~CCAccelerometer"); }

namespace {
long long s_memoryUsage = 0;
}

long long CCDevice::get_memory_usage() { return s_memoryUsage; }

void CCDevice::setMemoryUsageForTest(long long bytes) { s_memoryUsage = bytes; }

const char* CCDevice::deviceToken = nullptr;

bool CCDevice::getDeviceIdFinish() {
    doubles::Note(std::string("CCDevice::getDeviceIdFinish ") + (deviceToken ? deviceToken : ""));
    return true;
}

}  // namespace kite
