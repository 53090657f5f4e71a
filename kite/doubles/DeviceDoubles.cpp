#include "kite/doubles/DeviceDoubles.h"

#include <string>

#include "kite/doubles/Record.h"

namespace kite {

CCAccelerometer::CCAccelerometer() { doubles::Note("CCAccelerometer()"); }
CCAccelerometer::~CCAccelerometer() { doubles::Note("~CCAccelerometer"); }

bool CCDevice::getDeviceIdFinish() {
    doubles::Note(std::string("CCDevice::getDeviceIdFinish ") + (deviceToken ? deviceToken : ""));
    return true;
}

}  // namespace kite
