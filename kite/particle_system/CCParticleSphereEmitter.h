// CCParticleSphereEmitter ("Sphere"): particles start on the surface of a
// sphere around the relative position. The outward vector comes from three
// draws in [-1, 1] (x, y, z) normalised, so the points crowd toward the
// cube's corners. With auto direction ("sphere_aotu_dir", spelled so in
// scripts) a particle flies within the angle attribute's cone about its
// outward vector.
#pragma once

#include "kite/particle_system/CCParticleEmitter.h"

namespace kite {

class CCParticleSphereEmitter : public CCParticleEmitter {
public:
    static constexpr float DEFAULT_RADIUS = 64.0f;
    static constexpr bool DEFAULT_AUTO = false;

    explicit CCParticleSphereEmitter(CCParticleTechnique* technique);

    void InitParticlePos(CCParticle* particle) override;
    void InitParticleDirection(CCParticle* particle) override;
    void CopyAttributesTo(CCParticleEmitter* target) override;
    using CCParticleEmitter::CopyAttributesTo;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;

    void SetRadius(float radius) { m_fRadius = radius; }
    void SetAutoDirection(bool autoDirection) { m_bAutoDirection = autoDirection; }

private:
    float m_fRadius;
    // The last particle's outward unit vector; its direction step reads it.
    kmVec3 m_vSphereVector;
    bool m_bAutoDirection;
};

class CCParticleSphereEmitterFactory : public CCParticleEmitterFactory {
public:
    std::string GetType() const override { return "Sphere"; }
    CCParticleEmitter* CreateEmitter(CCParticleTechnique* technique) override {
        return new CCParticleSphereEmitter(technique);
    }
};

}  // namespace kite
