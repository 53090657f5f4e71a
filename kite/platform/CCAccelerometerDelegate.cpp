/*
 * Keeps the host's provider in one file-local pointer shared by every accelerometer object; the
 * delegate and the interval are forwarded to it, and dropped while none is registered.
 */
#include "kite/platform/CCAccelerometerDelegate.h"

namespace kite {

namespace {
CCAccelerometerProvider* s_provider = nullptr;
}

void CCAccelerometer::setProvider(CCAccelerometerProvider* pProvider) { s_provider = pProvider; }

CCAccelerometerProvider* CCAccelerometer::getProvider() { return s_provider; }

void CCAccelerometer::setDelegate(CCAccelerometerDelegate* pDelegate) {
    if (s_provider) s_provider->setAccelerometerDelegate(pDelegate);
}

void CCAccelerometer::setAccelerometerInterval(float interval) {
    if (s_provider) s_provider->setAccelerometerInterval(interval);
}

}  // namespace kite
