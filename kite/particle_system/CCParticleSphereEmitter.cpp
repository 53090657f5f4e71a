/*
 * Places each new particle on a sphere of radius m_fRadius around m_vRelativePosition. When auto
 * direction is on, it aims the particle outward with a random spread. InitParticlePos stores the
 * outward unit vector in m_vSphereVector and InitParticleDirection reads it, so the position step
 * must run before the direction step for the same particle. The two sphere settings are parsed,
 * read back, copied and saved here; every other name goes to the base emitter.
 */
#include "kite/particle_system/CCParticleSphereEmitter.h"

#include <cstring>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"

namespace kite {

CCParticleSphereEmitter::CCParticleSphereEmitter(CCParticleTechnique* technique)
    : CCParticleEmitter(technique),
      m_fRadius(DEFAULT_RADIUS),
      m_vSphereVector{0.0f, 0.0f, 0.0f},
      m_bAutoDirection(DEFAULT_AUTO) {
    SetEmitterType("Sphere");
}

void CCParticleSphereEmitter::InitParticlePos(CCParticle* particle) {
    // Three statements: the draws come in the order x, y, z.
    const float x = CCParticleHelper::RangeRandom(-1.0f, 1.0f);
    const float y = CCParticleHelper::RangeRandom(-1.0f, 1.0f);
    const float z = CCParticleHelper::RangeRandom(-1.0f, 1.0f);
    // Example: draws of (0, 0.5, 0) normalise to (0, 1, 0), so with radius 64 the particle sits 64
    // units above the relative position on y.
    m_vSphereVector = UnitOrZero(kmVec3{x, y, z});
    particle->m_vPosition.x = m_vRelativePosition.x + m_vSphereVector.x * m_fRadius;
    particle->m_vPosition.y = m_vRelativePosition.y + m_vSphereVector.y * m_fRadius;
    particle->m_vPosition.z = m_vRelativePosition.z + m_vSphereVector.z * m_fRadius;
}

void CCParticleSphereEmitter::InitParticleDirection(CCParticle* particle) {
    // Without auto direction, the base emitter picks the direction.
    if (!m_bAutoDirection) {
        CCParticleEmitter::InitParticleDirection(particle);
        return;
    }
    // The whole angle, not a random share of it as the base cone takes.
    float angle = 0.0f;
    GenerateAngle(angle);
    // The outward vector is deviated by the generated angle, using the emitter's up vector, and
    // the result becomes the particle's direction.
    CCParticleHelper::RandomDeviant(angle, &m_vUpVector, &particle->m_vDirection, &m_vSphereVector);
}

void CCParticleSphereEmitter::CopyAttributesTo(CCParticleEmitter* target) {
    CCParticleEmitter::CopyAttributesTo(target);
    auto* sphere = dynamic_cast<CCParticleSphereEmitter*>(target);
    // The outward vector is per-particle state and is not copied.
    if (!sphere || sphere == this) return;
    sphere->SetRadius(m_fRadius);
    sphere->SetAutoDirection(m_bAutoDirection);
}

bool CCParticleSphereEmitter::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "sphere_radius")) {
        // The warning does not stop the assignment; the parsed value is still used.
        WarnIfNoNumber(name, value);
        SetRadius(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "sphere_aotu_dir")) {
        SetAutoDirection(CCParticleHelper::ParseBool(value));
    } else {
        return CCParticleEmitter::SetAttribute(name, value);
    }
    return true;
}

bool CCParticleSphereEmitter::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    if (!std::strcmp(name, "sphere_radius")) return CopyOut(CCParticleHelper::ToString(m_fRadius), buffer, size);
    if (!std::strcmp(name, "sphere_aotu_dir"))
        return CopyOut(CCParticleHelper::ToString(m_bAutoDirection), buffer, size);
    return CCParticleEmitter::GetAttribute(name, buffer, size);
}

void CCParticleSphereEmitter::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleEmitter::SaveScript(element);
    // Each setting is written only when it differs from its default.
    if (!CCParticleHelper::IsEqual(m_fRadius, DEFAULT_RADIUS))
        AddText(element, "sphere_radius", CCParticleHelper::ToString(m_fRadius));
    if (m_bAutoDirection != DEFAULT_AUTO)
        AddText(element, "sphere_aotu_dir", CCParticleHelper::ToString(m_bAutoDirection));
}

}  // namespace kite
