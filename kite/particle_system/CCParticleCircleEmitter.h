// CCParticleCircleEmitter ("Circle"): particles start on an ellipse, at a
// random angle or at angles that step on from an initial one, in one of
// three axis planes, turned so that the plane's up axis (0, 1, 0) points
// along the normal. With auto direction they fly outward from the centre.
//
//   axis type 2: (x cos r, z sin r, 0)   x-y plane (the default)
//   axis type 1: (x cos r, 0, z sin r)   x-z plane
//   any other:   (0, x cos r, z sin r)   y-z plane
//
// The stepped angle lives as long as the emitter (ResetData keeps it); a
// copy starts again at its initial angle.
#pragma once

#include "kite/kazmath/quaternion.h"
#include "kite/particle_system/CCParticleEmitter.h"

namespace kite {

class CCParticleCircleEmitter : public CCParticleEmitter {
public:
    enum AxisType { AXIS_YZ = 0, AXIS_XZ = 1, AXIS_XY = 2 };
    static constexpr bool DEFAULT_RANDOM = true;
    static constexpr float DEFAULT_STEP = 10.0f;
    static constexpr float DEFAULT_ANGLE = 0.0f;
    static const kmVec3 DEFAULT_NORMAL;  // (0, 1, 0)
    static constexpr float DEFAULT_RADIUS = 32.0f;
    static constexpr bool DEFAULT_AUTO = false;
    static constexpr int DEFAULT_AXIS = AXIS_XY;

    explicit CCParticleCircleEmitter(CCParticleTechnique* technique);

    void InitParticlePos(CCParticle* particle) override;
    void InitParticleDirection(CCParticle* particle) override;
    void CopyAttributesTo(CCParticleEmitter* target) override;
    using CCParticleEmitter::CopyAttributesTo;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;

    void SetRandom(bool random) { m_bRandom = random; }
    void SetStep(float step) { m_fStep = step; }
    void SetInitCircleAngle(float angle) { m_fInitAngle = angle; }
    void SetAutoDirection(bool autoDirection) { m_bAutoDirection = autoDirection; }
    void SetAxisType(AxisType axis) { m_nAxisType = axis; }
    // A negative radius becomes 32.
    void SetXRadius(float radius);
    void SetZRadius(float radius);
    // The orientation turns (0, 1, 0) onto `normal` along the shortest arc.
    void SetNormal(const kmVec3& normal);
    const kmQuaternion& GetOrientation() const { return m_Orientation; }

private:
    bool m_bRandom;
    bool m_bStarted;
    float m_fStep;
    float m_fCurrentAngle;
    float m_fInitAngle;
    kmVec3 m_vNormal;
    float m_fXRadius;
    float m_fZRadius;
    kmQuaternion m_Orientation;
    float m_fXOffset;
    float m_fZOffset;
    bool m_bAutoDirection;
    int m_nAxisType;
    // The last particle's point before the orientation; the direction step
    // of the same particle reads it.
    kmVec3 m_vCirclePoint;
};

class CCParticleCircleEmitterFactory : public CCParticleEmitterFactory {
public:
    std::string GetType() const override { return "Circle"; }
    CCParticleEmitter* CreateEmitter(CCParticleTechnique* technique) override {
        return new CCParticleCircleEmitter(technique);
    }
};

}  // namespace kite
