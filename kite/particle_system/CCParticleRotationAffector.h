// CCParticleRotationAffector ("Rotation"): gives each new particle a start
// angle ("rot_start_angle", degrees) and turns it at "rot_speed" degrees a
// second.
//
// A speed that is not a curve is read once, when it is set: a random speed
// is one draw shared by every particle. A curved speed is read per particle
// at its age fraction. Past 360 the angle drops one turn; below 0 it is left
// as it is.
#pragma once

#include <string>

#include "kite/particle_system/CCParticleAffector.h"

namespace kite {

class CCParticleRotationAffector : public CCParticleAffector {
public:
    static constexpr float DEFAULT_SPEED = 0.0f;

    explicit CCParticleRotationAffector(CCParticleTechnique* technique);
    ~CCParticleRotationAffector() override;

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override;
    void EffectParticle(CCParticle* particle, float timeElapsed) override;
    void CopyAttributesTo(CCParticleAffector* target) override;
    void InitParticle(CCParticle* particle) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;

    // Each takes ownership (null allowed) and deletes the rule it replaces.
    void SetRotationSpeed(DynamicAttribute* attribute);
    void SetRotationAngle(DynamicAttribute* attribute);
    DynamicAttribute* GetRotationSpeed() const { return m_pDynSpeed; }
    DynamicAttribute* GetRotationAngle() const { return m_pDynStartAngle; }

private:
    DynamicAttribute* m_pDynStartAngle;
    DynamicAttribute* m_pDynSpeed;
    float m_fTakenSpeed = 0.0f;
};

class CCParticleRotationAffectorFactory : public CCParticleAffectorFactory {
public:
    std::string GetType() const override { return "Rotation"; }
    CCParticleAffector* CreateAffector(CCParticleTechnique* technique) override {
        return new CCParticleRotationAffector(technique);
    }
};

}  // namespace kite
