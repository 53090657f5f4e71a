// Stand-in double of the device-id completion, until the shell services land
// (see Record.h): CCDevice::getDeviceIdFinish only notes the token it would
// hand to the scripts. The device queries and the accelerometer are real.
#pragma once

#include "kite/platform/linux/CCAccelerometer.h"
#include "kite/platform/linux/CCDevice.h"
