/*
 * Turns particles. Each new particle gets a start angle from one rule, and every frame adds speed
 * × elapsed seconds from a second rule. The affector owns both rules. The setters delete the rule
 * they replace and cache a non-curved speed in m_fTakenSpeed, which EffectParticle uses instead of
 * evaluating the rule per particle. Script text reaches the setters through SetAttribute and then
 * SetDynAttrib, and SaveScript writes both rules back under the same names.
 */
#include "kite/particle_system/CCParticleRotationAffector.h"

#include <cstring>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/DynamicAttribute.h"

namespace kite {

namespace {

// What a curved speed falls back to should its rule go.
constexpr float kCurvedFallback = 10.0f;

}  // namespace

// Both rules start as fixed rules. m_fTakenSpeed keeps its initializer of 0 because the
// constructor does not go through SetRotationSpeed.
CCParticleRotationAffector::CCParticleRotationAffector(CCParticleTechnique* technique)
    : CCParticleAffector(technique), m_pDynStartAngle(new DynamicAttributeFixed()),
      m_pDynSpeed(new DynamicAttributeFixed()) {
    SetType("Rotation");
}

CCParticleRotationAffector::~CCParticleRotationAffector() {
    delete m_pDynStartAngle;
    delete m_pDynSpeed;
}

void CCParticleRotationAffector::SetRotationSpeed(DynamicAttribute* attribute) {
    // Passing the rule already held keeps it alive; only a different pointer frees the old one.
    if (m_pDynSpeed != attribute) delete m_pDynSpeed;
    m_pDynSpeed = attribute;
    // A null or curved rule leaves the cached speed as it was; a curved rule is read per particle
    // in EffectParticle instead.
    if (attribute && attribute->GetType() != DynamicAttribute::DAT_CURVED) m_fTakenSpeed = attribute->GetValue(0.0f);
}

void CCParticleRotationAffector::SetRotationAngle(DynamicAttribute* attribute) {
    if (m_pDynStartAngle != attribute) delete m_pDynStartAngle;
    m_pDynStartAngle = attribute;
}

bool CCParticleRotationAffector::SetDynAttrib(const char* name, DynamicAttribute* attribute) {
    if (!name) return false;
    if (!std::strcmp(name, "rot_speed")) {
        SetRotationSpeed(attribute);
        return true;
    }
    if (!std::strcmp(name, "rot_start_angle")) {
        SetRotationAngle(attribute);
        return true;
    }
    // Names other than the two rules fall through to the base affector.
    return CCParticleAffector::SetDynAttrib(name, attribute);
}

bool CCParticleRotationAffector::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "rot_speed") || !std::strcmp(name, "rot_start_angle"))
        return SetDynAttrib(name, ParseDynamicAttribute(value));
    return CCParticleAffector::SetAttribute(name, value);
}

bool CCParticleRotationAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    DynamicAttribute* attribute = nullptr;
    if (!std::strcmp(name, "rot_speed")) {
        attribute = m_pDynSpeed;
    } else if (!std::strcmp(name, "rot_start_angle")) {
        attribute = m_pDynStartAngle;
    } else {
        return CCParticleAffector::GetAttribute(name, buffer, size);
    }
    std::string text;
    GetDynamicAttribute(attribute, text);
    return CopyOut(text, buffer, size);
}

void CCParticleRotationAffector::InitParticle(CCParticle* particle) {
    // The start angle is evaluated once, at the particle's age fraction when it is initialised,
    // with 0 as the fallback.
    particle->m_fRotation = AttributeCalculate(m_pDynStartAngle, AgeFraction(particle), 0.0f);
}

void CCParticleRotationAffector::EffectParticle(CCParticle* particle, float timeElapsed) {
    // Example: a fixed speed of 90 over a 0.5 s frame adds 45 degrees. A curved speed is evaluated
    // at the particle's current age fraction on every frame.
    if (m_pDynSpeed && m_pDynSpeed->GetType() == DynamicAttribute::DAT_CURVED)
        particle->m_fRotation += AttributeCalculate(m_pDynSpeed, AgeFraction(particle), kCurvedFallback) * timeElapsed;
    else
        particle->m_fRotation += m_fTakenSpeed * timeElapsed;
    // Example: 350 + 45 = 395 becomes 35.
    if (particle->m_fRotation > 360.0f) particle->m_fRotation -= 360.0f;
}

void CCParticleRotationAffector::CopyAttributesTo(CCParticleAffector* target) {
    CCParticleAffector::CopyAttributesTo(target);
    auto* rotation = dynamic_cast<CCParticleRotationAffector*>(target);
    // Copying into itself is skipped. The clones give the target its own rules, so each affector
    // deletes only what it owns.
    if (!rotation || rotation == this) return;
    rotation->SetRotationSpeed(CloneDynamicAttribute(m_pDynSpeed));
    rotation->SetRotationAngle(CloneDynamicAttribute(m_pDynStartAngle));
}

void CCParticleRotationAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleAffector::SaveScript(element);
    AddDyn(element, "rot_speed", m_pDynSpeed, DEFAULT_SPEED);
    // Both rules go to AddDyn together with their defaults, DEFAULT_SPEED and 0.
    AddDyn(element, "rot_start_angle", m_pDynStartAngle, 0.0f);
}

}  // namespace kite
