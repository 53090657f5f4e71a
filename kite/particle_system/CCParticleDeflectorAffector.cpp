/*
 * Bounces particles off a plane given by a point and a normal. The setters keep a unit normal and
 * the plane's distance term up to date, and EffectParticle uses them to find where this frame's
 * move would cross the plane. The bounce factor comes from a dynamic attribute read at the
 * particle's age fraction; the affector owns it and swaps it through SetDynBounce. Attribute text,
 * cloning and saving all go through those same setters.
 */
#include "kite/particle_system/CCParticleDeflectorAffector.h"

#include <cmath>
#include <cstring>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/DynamicAttribute.h"

namespace kite {

namespace {

// Below this a move counts as none, and a particle this far behind the
// plane counts as on it.
constexpr float kTolerance = 0.000001f;

}  // namespace

const kmVec3 CCParticleDeflectorAffector::DEFAULT_POINT = {0.0f, 0.0f, 0.0f};
const kmVec3 CCParticleDeflectorAffector::DEFAULT_NORMAL = {0.0f, -1.0f, 0.0f};

CCParticleDeflectorAffector::CCParticleDeflectorAffector(CCParticleTechnique* technique)
    : CCParticleAffector(technique),
      m_vPlanePoint(DEFAULT_POINT),
      m_vPlaneNormal(DEFAULT_NORMAL),
      m_vUnitNormal(DEFAULT_NORMAL),
      m_pDynBounce(nullptr) {
    SetType("Deflector");
    m_uWeight = 9;
    // The bounce starts as a fixed attribute owned by this affector, and the destructor deletes
    // it.
    auto* bounce = new DynamicAttributeFixed();
    bounce->SetValue(DEFAULT_BOUNCE);
    m_pDynBounce = bounce;
}

CCParticleDeflectorAffector::~CCParticleDeflectorAffector() { delete m_pDynBounce; }

void CCParticleDeflectorAffector::SetPlanePoint(const kmVec3& point) {
    m_vPlanePoint = point;
    UpdateDistance();
}

void CCParticleDeflectorAffector::SetPlaneNormal(const kmVec3& normal) {
    m_vPlaneNormal = normal;
    const float length = kmVec3Length(&normal);
    // A zero (or non-finite) normal names no plane; the default one stands in.
    if (CCParticleHelper::IsEqual(normal, kmVec3{0.0f, 0.0f, 0.0f}) || !std::isfinite(length)) {
        m_vPlaneNormal = DEFAULT_NORMAL;
        m_vUnitNormal = DEFAULT_NORMAL;
    } else {
        // Dividing by the length gives the unit normal: (0, 2, 0) becomes (0, 1, 0).
        m_vUnitNormal = kmVec3{normal.x / length, normal.y / length, normal.z / length};
    }
    UpdateDistance();
}

// Works from the stored normal and point: normal (0, 2, 0) through (0, 3, 0) gives d = -(6)/2 =
// -3, the plane y = 3.
void CCParticleDeflectorAffector::UpdateDistance() {
    const float length = kmVec3Length(&m_vPlaneNormal);
    m_fPlaneDistance = length > 0.0f ? -kmVec3Dot(&m_vPlaneNormal, &m_vPlanePoint) / length : 0.0f;
}

void CCParticleDeflectorAffector::SetDynBounce(DynamicAttribute* attribute) {
    // Passing the rule already held deletes nothing and keeps it.
    if (m_pDynBounce != attribute) delete m_pDynBounce;
    m_pDynBounce = attribute;
}

bool CCParticleDeflectorAffector::SetDynAttrib(const char* name, DynamicAttribute* attribute) {
    if (name && !std::strcmp(name, "plane_bounce")) {
        SetDynBounce(attribute);
        return true;
    }
    return CCParticleAffector::SetDynAttrib(name, attribute);
}

bool CCParticleDeflectorAffector::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "plane_point")) {
        kmVec3 point = m_vPlanePoint;
        CCParticleHelper::ParseVec3(value, &point);
        SetPlanePoint(point);
    } else if (!std::strcmp(name, "plane_normal")) {
        kmVec3 normal = {0.0f, 1.0f, 0.0f};
        CCParticleHelper::ParseVec3(value, &normal);
        SetPlaneNormal(normal);
    } else if (!std::strcmp(name, "plane_bounce")) {
        SetDynBounce(ParseDynamicAttribute(value));
    } else {
        return CCParticleAffector::SetAttribute(name, value);
    }
    return true;
}

bool CCParticleDeflectorAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    if (!std::strcmp(name, "plane_point")) return CopyOut(CCParticleHelper::ToString(m_vPlanePoint), buffer, size);
    if (!std::strcmp(name, "plane_normal")) return CopyOut(CCParticleHelper::ToString(m_vPlaneNormal), buffer, size);
    if (!std::strcmp(name, "plane_bounce")) {
        std::string text;
        GetDynamicAttribute(m_pDynBounce, text);
        return CopyOut(text, buffer, size);
    }
    return CCParticleAffector::GetAttribute(name, buffer, size);
}

void CCParticleDeflectorAffector::EffectParticle(CCParticle* particle, float timeElapsed) {
    const float b = AttributeCalculate(m_pDynBounce, AgeFraction(particle), 0.0f);
    kmVec3& p = particle->m_vPosition;
    kmVec3& d = particle->m_vDirection;
    const kmVec3 m = {d.x * timeElapsed, d.y * timeElapsed, d.z * timeElapsed};
    const float length = kmVec3Length(&m);
    const float vn = kmVec3Dot(&m_vUnitNormal, &m);
    const float dist = kmVec3Dot(&m_vUnitNormal, &p) + m_fPlaneDistance;
    // Acts only when the move is long enough, ends on or behind the plane, and starts on or in
    // front of it; dist is positive on the normal's side, and the negated tests also skip NaN
    // values.
    if (!(length >= kTolerance) || !(dist + vn <= 0.0f) || !(dist >= -kTolerance)) return;
    // A move along the plane from on it never reaches it: nothing to bounce
    // off, and k would divide by zero.
    if (vn == 0.0f) return;
    // k is the part of the move that reaches the plane. With plane y = 0, normal (0, 1, 0), p =
    // (0, 2, 0), d = (0, -4, 0) and elapsed 1: dist 2, vn -4, k 0.5, h = (0, -2, 0); with bounce
    // 1, p ends at (0, 2, 0).
    const float k = dist / -vn;
    const kmVec3 h = {m.x * k, m.y * k, m.z * k};
    p.x += h.x + (h.x - m.x) * b;
    p.y += h.y + (h.y - m.y) * b;
    p.z += h.z + (h.z - m.z) * b;
    // Mirrors d in the plane as d - 2 (d . n) n, then scales it by the bounce: (0, -4, 0) becomes
    // (0, 4, 0) at bounce 1, and a bounce of 0 stops the particle.
    const float twice = 2.0f * kmVec3Dot(&d, &m_vUnitNormal);
    d.x = (d.x - m_vUnitNormal.x * twice) * b;
    d.y = (d.y - m_vUnitNormal.y * twice) * b;
    d.z = (d.z - m_vUnitNormal.z * twice) * b;
}

// The stored normal goes through SetPlaneNormal again so the target works out its own unit normal
// and distance; the bounce is cloned so each affector owns its own rule.
void CCParticleDeflectorAffector::CopyAttributesTo(CCParticleAffector* target) {
    CCParticleAffector::CopyAttributesTo(target);
    auto* deflector = dynamic_cast<CCParticleDeflectorAffector*>(target);
    if (!deflector || deflector == this) return;
    deflector->SetPlanePoint(m_vPlanePoint);
    deflector->SetPlaneNormal(m_vPlaneNormal);
    deflector->SetDynBounce(CloneDynamicAttribute(m_pDynBounce));
}

void CCParticleDeflectorAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleAffector::SaveScript(element);
    // Point and normal are written only when they differ from the defaults.
    if (!CCParticleHelper::IsEqual(m_vPlanePoint, DEFAULT_POINT))
        AddText(element, "plane_point", CCParticleHelper::ToString(m_vPlanePoint));
    if (!CCParticleHelper::IsEqual(m_vPlaneNormal, DEFAULT_NORMAL))
        AddText(element, "plane_normal", CCParticleHelper::ToString(m_vPlaneNormal));
    AddDyn(element, "plane_bounce", m_pDynBounce, DEFAULT_BOUNCE);
}

}  // namespace kite
