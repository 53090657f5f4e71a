/*
 * Moves a target node's camera. CCActionCamera reads the camera's centre, eye and up when it
 * starts. CCOrbitCamera turns its degree arguments into radians and, at start, replaces any NaN
 * radius or angle with the value read from the camera through sphericalRadius. Each update then
 * interpolates the radius and both angles linearly with time and writes only the eye position.
 */
#include "kite/actions/CCActionCamera.h"

#include <cfloat>
#include <cmath>

#include "kite/CCCamera.h"
#include "kite/actions/ActionCopy.h"
#include "kite/base_nodes/CCNode.h"

namespace kite {

namespace {

// Single precision on purpose: the orbit's pictures depend on these values.
constexpr float kPi = 3.1415927f;
// Converts the degree arguments; kRadToDeg turns angles read from the camera back into degrees, so
// resolved and given angles share one unit.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

}  // namespace

CCActionCamera::CCActionCamera()
    : m_fCenterXOrig(0),
      m_fCenterYOrig(0),
      m_fCenterZOrig(0),
      m_fEyeXOrig(0),
      m_fEyeYOrig(0),
      m_fEyeZOrig(0),
      m_fUpXOrig(0),
      m_fUpYOrig(0),
      m_fUpZOrig(0) {}

void CCActionCamera::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // With no target, the interval start still runs but no camera is read.
    if (!pTarget) return;
    CCCamera* camera = pTarget->getCamera();
    camera->getCenterXYZ(&m_fCenterXOrig, &m_fCenterYOrig, &m_fCenterZOrig);
    camera->getEyeXYZ(&m_fEyeXOrig, &m_fEyeYOrig, &m_fEyeZOrig);
    camera->getUpXYZ(&m_fUpXOrig, &m_fUpYOrig, &m_fUpZOrig);
}

CCActionInterval* CCActionCamera::reverse() { return CCReverseTime::create(this); }

CCOrbitCamera::CCOrbitCamera()
    : m_fRadius(0),
      m_fDeltaRadius(0),
      m_fAngleZ(0),
      m_fDeltaAngleZ(0),
      m_fAngleX(0),
      m_fDeltaAngleX(0),
      m_fRadZ(0),
      m_fRadDeltaZ(0),
      m_fRadX(0),
      m_fRadDeltaX(0) {}

CCOrbitCamera* CCOrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX) {
    CCOrbitCamera* orbit = new CCOrbitCamera();
    if (!orbit->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX)) {
        orbit->release();
        return nullptr;
    }
    orbit->autorelease();
    return orbit;
}

bool CCOrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX) {
    if (!CCActionInterval::initWithDuration(t)) return false;
    m_fRadius = radius;
    m_fDeltaRadius = deltaRadius;
    m_fAngleZ = angleZ;
    m_fDeltaAngleZ = deltaAngleZ;
    m_fAngleX = angleX;
    m_fDeltaAngleX = deltaAngleX;
    // The deltas are converted once here; the start angles are converted only at start, once NaN
    // ones are replaced.
    m_fRadDeltaZ = m_fDeltaAngleZ * kDegToRad;
    m_fRadDeltaX = m_fDeltaAngleX * kDegToRad;
    return true;
}

CCObject* CCOrbitCamera::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCOrbitCamera* copy = ActionCopyTarget<CCOrbitCamera>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    // Passes the current values, so a copy of a started orbit carries the resolved radius and
    // angles instead of NaN.
    copy->initWithDuration(m_fDuration, m_fRadius, m_fDeltaRadius, m_fAngleZ, m_fDeltaAngleZ, m_fAngleX,
                           m_fDeltaAngleX);
    delete made;
    return copy;
}

void CCOrbitCamera::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) return;
    float r, zenith, azimuth;
    sphericalRadius(&r, &zenith, &azimuth);
    // NaN is the only trigger; any finite argument is kept.
    if (std::isnan(m_fRadius)) m_fRadius = r;
    if (std::isnan(m_fAngleZ)) m_fAngleZ = zenith * kRadToDeg;
    if (std::isnan(m_fAngleX)) m_fAngleX = azimuth * kRadToDeg;
    m_fRadZ = m_fAngleZ * kDegToRad;
    m_fRadX = m_fAngleX * kDegToRad;
}

void CCOrbitCamera::update(float time) {
    if (!m_pTarget) return;
    // Example: radius 1, delta radius 1 and time 0.5 give an eye distance of 1.5 × getZEye.
    const float r = (m_fRadius + m_fDeltaRadius * time) * CCCamera::getZEye();
    const float za = m_fRadZ + m_fRadDeltaZ * time;
    const float xa = m_fRadX + m_fRadDeltaX * time;
    const float i = sinf(za) * cosf(xa) * r + m_fCenterXOrig;
    const float j = sinf(za) * sinf(xa) * r + m_fCenterYOrig;
    const float k = cosf(za) * r + m_fCenterZOrig;
    m_pTarget->getCamera()->setEyeXYZ(i, j, k);
}

void CCOrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) {
    if (!m_pTarget) {
        *newRadius = *zenith = *azimuth = 0.0f;
        return;
    }
    float ex, ey, ez, cx, cy, cz;
    CCCamera* camera = m_pTarget->getCamera();
    camera->getEyeXYZ(&ex, &ey, &ez);
    camera->getCenterXYZ(&cx, &cy, &cz);
    const float x = ex - cx;
    const float y = ey - cy;
    const float z = ez - cz;
    float r = sqrtf(x * x + y * y + z * z);
    float s = sqrtf(x * x + y * y);
    // An eye straight above the centre has s = 0, and a zero distance gives r = 0; FLT_EPSILON
    // keeps the divisions below finite.
    if (s == 0.0f) s = FLT_EPSILON;
    // asinf only spans -π/2..π/2, so for x < 0 the azimuth becomes π - asin(y/s). An eye at (-1,
    // 0, 0) from the centre gives azimuth π and zenith acos(0) = π/2.
    if (r == 0.0f) r = FLT_EPSILON;
    *zenith = acosf(z / r);
    *azimuth = x < 0 ? kPi - asinf(y / s) : asinf(y / s);
    *newRadius = r / CCCamera::getZEye();
}

}  // namespace kite
