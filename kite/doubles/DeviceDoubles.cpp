/*
 * Notes getDeviceIdFinish with the device token appended (nothing when it is null) and always
 * reports success.
 */
#include "kite/doubles/DeviceDoubles.h"

#include <string>

#include "kite/doubles/Record.h"

namespace kite {

bool CCDevice::getDeviceIdFinish() {
    doubles::Note(std::string("CCDevice::getDeviceIdFinish ") + (deviceToken ? deviceToken : ""));
    return true;
}

}  // namespace kite
