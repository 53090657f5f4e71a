// The device services the director reaches (the accelerometer and the device
// queries) are the real ones now; this header only gathers them for the
// director and its tests.
#pragma once

#include "kite/platform/linux/CCAccelerometer.h"
#include "kite/platform/linux/CCDevice.h"
