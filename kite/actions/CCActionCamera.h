// Camera actions: timed actions that move the camera of their target node
// (CCNode::getCamera) rather than the node itself.
//
//   CCActionCamera   captures the camera's centre, eye and up at start
//   CCOrbitCamera    swings the eye over a sphere around the centre, radius
//                    and both angles changing linearly over the duration
//
// Radii are in eye units (CCCamera::getZEye): radius 1 is a camera at rest.
// The camera stays where the last step left it.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCActionInterval.h"

namespace kite {

class CCActionCamera : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCActionCamera();
    void startWithTarget(CCNode* pTarget) override;
    // A CCReverseTime of this action.
    CCActionInterval* reverse() override;

protected:
    float m_fCenterXOrig, m_fCenterYOrig, m_fCenterZOrig;
    float m_fEyeXOrig, m_fEyeYOrig, m_fEyeZOrig;
    float m_fUpXOrig, m_fUpYOrig, m_fUpZOrig;
};

class CCOrbitCamera : public CCActionCamera {
public:
    KITE_MEM_POOL_DECLARE();

    CCOrbitCamera();
    // Angles in degrees. A NaN radius, angle Z or angle X is taken from the
    // camera at start, so the orbit begins where the camera is.
    static CCOrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX);
    static CCOrbitCamera* actionWithDuration(float t, float radius, float deltaRadius, float angleZ,
                                             float deltaAngleZ, float angleX, float deltaAngleX) {
        return create(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    }
    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                          float deltaAngleX);
    // The camera's eye around its centre: radius in eye units, zenith from
    // the z axis and azimuth from the x axis in radians.
    void sphericalRadius(float* r, float* zenith, float* azimuth);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Only the interval start: the captured centre stays at the origin.
    void startWithTarget(CCNode* pTarget) override;
    // Sets the eye; centre and up are left alone.
    void update(float time) override;

    float getRadius() const { return m_fRadius; }
    float getAngleZ() const { return m_fAngleZ; }
    float getAngleX() const { return m_fAngleX; }

protected:
    float m_fRadius;
    float m_fDeltaRadius;
    float m_fAngleZ;
    float m_fDeltaAngleZ;
    float m_fAngleX;
    float m_fDeltaAngleX;
    float m_fRadZ;
    float m_fRadDeltaZ;
    float m_fRadX;
    float m_fRadDeltaX;
};

}  // namespace kite
