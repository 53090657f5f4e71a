/*
 * Grows or sets the width, height and depth of visual particles from four owned rules: one per
 * axis and one for all axes together. The per-axis setters also raise a given flag.
 * EffectParticle, CopyAttributesTo and SaveScript act on an axis only when its flag is set, while
 * the all-axes rule is used whenever m_bAllScale is on. Script text goes through SetAttribute,
 * then SetDynAttrib, then the setters; the two flags are parsed directly.
 */
#include "kite/particle_system/CCParticleScaleAffector.h"

#include <algorithm>
#include <cstring>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/DynamicAttribute.h"

namespace kite {

namespace {

// Builds a fixed rule holding value; the caller owns the result.
DynamicAttribute* Fixed(float value) {
    auto* fixed = new DynamicAttributeFixed();
    fixed->SetValue(value);
    return fixed;
}

}  // namespace

// All four rules start fixed at 64, but no axis is marked given, so per-axis mode changes nothing
// until a rule is set.
CCParticleScaleAffector::CCParticleScaleAffector(CCParticleTechnique* technique)
    : CCParticleAffector(technique),
      m_pDynScaleX(Fixed(DEFAULT_X_SCALE)),
      m_pDynScaleY(Fixed(DEFAULT_Y_SCALE)),
      m_pDynScaleZ(Fixed(DEFAULT_Z_SCALE)),
      m_pDynScaleXYZ(Fixed(DEFAULT_XYZ_SCALE)) {
    SetType("Scale");
}

CCParticleScaleAffector::~CCParticleScaleAffector() {
    delete m_pDynScaleX;
    delete m_pDynScaleY;
    delete m_pDynScaleZ;
    delete m_pDynScaleXYZ;
}

void CCParticleScaleAffector::SetDynScaleX(DynamicAttribute* attribute) {
    ReplaceDynAttribute(m_pDynScaleX, attribute);
    // The flag is set even for a null rule, so a cleared axis still counts as given.
    m_bGivenX = true;
}

void CCParticleScaleAffector::SetDynScaleY(DynamicAttribute* attribute) {
    ReplaceDynAttribute(m_pDynScaleY, attribute);
    m_bGivenY = true;
}

void CCParticleScaleAffector::SetDynScaleZ(DynamicAttribute* attribute) {
    ReplaceDynAttribute(m_pDynScaleZ, attribute);
    m_bGivenZ = true;
}

// Deleting the old rule only when a new one came would leak it when the
// rule is cleared with null.
void CCParticleScaleAffector::SetDynScaleXYZ(DynamicAttribute* attribute) { ReplaceDynAttribute(m_pDynScaleXYZ, attribute); }

bool CCParticleScaleAffector::SetDynAttrib(const char* name, DynamicAttribute* attribute) {
    if (!name) return false;
    if (!std::strcmp(name, "scale_x")) {
        SetDynScaleX(attribute);
    } else if (!std::strcmp(name, "scale_y")) {
        SetDynScaleY(attribute);
    } else if (!std::strcmp(name, "scale_z")) {
        SetDynScaleZ(attribute);
    } else if (!std::strcmp(name, "scale_xyz")) {
        SetDynScaleXYZ(attribute);
    } else {
        // Unknown names go to the base affector; the four handled names return true.
        return CCParticleAffector::SetDynAttrib(name, attribute);
    }
    return true;
}

bool CCParticleScaleAffector::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "is_all_scale")) {
        m_bAllScale = CCParticleHelper::ParseBool(value);
        return true;
    }
    if (!std::strcmp(name, "scale_fixed")) {
        m_bFixed = CCParticleHelper::ParseBool(value);
        return true;
    }
    if (!std::strcmp(name, "scale_x") || !std::strcmp(name, "scale_y") || !std::strcmp(name, "scale_z") ||
        !std::strcmp(name, "scale_xyz"))
        return SetDynAttrib(name, ParseDynamicAttribute(value));
    return CCParticleAffector::SetAttribute(name, value);
}

bool CCParticleScaleAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    // The two flags answer from their current values; the rules are turned into text by
    // GetDynamicAttribute.
    if (!std::strcmp(name, "is_all_scale")) return CopyOut(CCParticleHelper::ToString(m_bAllScale), buffer, size);
    if (!std::strcmp(name, "scale_fixed")) return CopyOut(CCParticleHelper::ToString(m_bFixed), buffer, size);
    DynamicAttribute* attribute = nullptr;
    if (!std::strcmp(name, "scale_x")) {
        attribute = m_pDynScaleX;
    } else if (!std::strcmp(name, "scale_y")) {
        attribute = m_pDynScaleY;
    } else if (!std::strcmp(name, "scale_z")) {
        attribute = m_pDynScaleZ;
    } else if (!std::strcmp(name, "scale_xyz")) {
        attribute = m_pDynScaleXYZ;
    } else {
        return CCParticleAffector::GetAttribute(name, buffer, size);
    }
    std::string text;
    GetDynamicAttribute(attribute, text);
    return CopyOut(text, buffer, size);
}

void CCParticleScaleAffector::EffectParticle(CCParticle* particle, float timeElapsed) {
    // Growth uses at most the particle's remaining life. With a 0.1 s frame, 0.05 s left and a
    // rule value of 20, the width grows by 1, not 2.
    const float s = std::min(timeElapsed, particle->m_fTimeToLive);
    const float t = AgeFraction(particle);
    // In fixed mode the rule's value replaces the dimension, and the frame time is ignored.
    const auto apply = [this, s](float& dimension, float value) {
        if (m_bFixed)
            dimension = value;
        else
            dimension += value * s;
    };
    if (m_bAllScale) {
        // One evaluation at the age fraction feeds all three dimensions.
        const float v = AttributeCalculate(m_pDynScaleXYZ, t, 0.0f);
        apply(particle->m_fWidth, v);
        apply(particle->m_fHeight, v);
        apply(particle->m_fDepth, v);
    } else {
        // Axes that were never given a rule keep whatever size they had.
        if (m_bGivenX) apply(particle->m_fWidth, AttributeCalculate(m_pDynScaleX, t, 0.0f));
        if (m_bGivenY) apply(particle->m_fHeight, AttributeCalculate(m_pDynScaleY, t, 0.0f));
        if (m_bGivenZ) apply(particle->m_fDepth, AttributeCalculate(m_pDynScaleZ, t, 0.0f));
    }
    // The clamp runs after the rule is applied, so a negative rate shrinks a dimension to 0 and
    // stops there.
    particle->m_fWidth = std::max(particle->m_fWidth, 0.0f);
    particle->m_fHeight = std::max(particle->m_fHeight, 0.0f);
    particle->m_fDepth = std::max(particle->m_fDepth, 0.0f);
}

void CCParticleScaleAffector::CopyAttributesTo(CCParticleAffector* target) {
    CCParticleAffector::CopyAttributesTo(target);
    auto* scale = dynamic_cast<CCParticleScaleAffector*>(target);
    if (!scale || scale == this) return;
    scale->m_bAllScale = m_bAllScale;
    scale->m_bFixed = m_bFixed;
    // Only given axes are copied, and the setters mark them as given on the target too. The
    // all-axes rule is copied only when all-axes mode is on.
    if (m_bGivenX) scale->SetDynScaleX(CloneDynamicAttribute(m_pDynScaleX));
    if (m_bGivenY) scale->SetDynScaleY(CloneDynamicAttribute(m_pDynScaleY));
    if (m_bGivenZ) scale->SetDynScaleZ(CloneDynamicAttribute(m_pDynScaleZ));
    if (m_bAllScale) scale->SetDynScaleXYZ(CloneDynamicAttribute(m_pDynScaleXYZ));
}

bool CCParticleScaleAffector::IsFitParticle(CCParticle* particle) {
    // Emitter particles are refused, so scaling reaches only visual particles.
    return CCParticleAffector::IsFitParticle(particle) && particle->m_nParticleType == CCParticle::PT_VISUAL;
}

void CCParticleScaleAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleAffector::SaveScript(element);
    // Written only when off, because on is the value the field starts with.
    if (!m_bAllScale) AddText(element, "is_all_scale", CCParticleHelper::ToString(m_bAllScale));
    if (m_bFixed != DEFAULT_FIXED) AddText(element, "scale_fixed", CCParticleHelper::ToString(m_bFixed));
    // Only the rules the current mode uses are saved. Reading them back marks the same axes as
    // given.
    if (m_bAllScale) {
        AddDyn(element, "scale_xyz", m_pDynScaleXYZ, DEFAULT_XYZ_SCALE);
    } else {
        if (m_bGivenX) AddDyn(element, "scale_x", m_pDynScaleX, DEFAULT_X_SCALE);
        if (m_bGivenY) AddDyn(element, "scale_y", m_pDynScaleY, DEFAULT_Y_SCALE);
        if (m_bGivenZ) AddDyn(element, "scale_z", m_pDynScaleZ, DEFAULT_Z_SCALE);
    }
}

}  // namespace kite
