/*
 * Implements five particle affectors (linear force, randomiser, elasticity, vortex and suction),
 * each of which changes a particle's direction, position or remaining life once per EffectParticle
 * call. All five follow one pattern: the constructor names the type, SetAttribute and GetAttribute
 * map script names onto fields and pass unknown names to CCParticleAffector, CopyAttributesTo
 * copies fields to a target of the same class, and SaveScript writes only values that differ from
 * their defaults. Linear force, vortex and suction each own a DynamicAttribute that is evaluated
 * against the particle's age, swapped through ReplaceDynAttribute and deleted in the destructor.
 * Suction caches a transformed centre in PreAffector, and EffectParticle reads that cached value.
 */
#include "kite/particle_system/CCParticleForceAffectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kite/kazmath/mat4.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/particle_system/DynamicAttribute.h"

namespace kite {

namespace {

// π/180. At a rotation speed of 90 and a 0.5 s frame, the vortex turns 45 degrees, which is about
// 0.785 radians.
constexpr float kDegreesToRadians = 0.017453f;
// Closer than 8 units to the suction centre, a particle is swallowed.
constexpr float kSwallowDistanceSq = 64.0f;

// Builds the constant attribute that constructors start with. The caller owns the returned heap
// object, and the owning affector's destructor deletes it.
DynamicAttribute* Fixed(float value) {
    auto* fixed = new DynamicAttributeFixed();
    fixed->SetValue(value);
    return fixed;
}

// `v` scaled to length 1; a zero (or NaN) vector stays zero rather than
// turning into NaN.
void NormaliseOrZero(kmVec3& v) {
    // The test !(length > 0) is also true for a NaN length. isfinite catches an infinite length
    // that comes from huge components.
    const float length = kmVec3Length(&v);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        v = kmVec3{0.0f, 0.0f, 0.0f};
        return;
    }
    v.x /= length;
    v.y /= length;
    v.z /= length;
}

// Renders the attribute to text and hands it to copy, which here is always CopyOut. The result is
// whatever that copy reports.
bool GetDyn(DynamicAttribute* attribute, char* buffer, unsigned long size,
            bool (*copy)(const std::string&, char*, unsigned long)) {
    std::string text;
    CCParticleAttribute::GetDynamicAttribute(attribute, text);
    return copy(text, buffer, size);
}

}  // namespace

// Besides seeding the constructors, these defaults are what SaveScript compares against, so a
// vector left at its default is never written to a script.
const kmVec3 CCParticleLinearForceAffector::DEFAULT_FORCE_VEC = {0.0f, -1.0f, 0.0f};
const kmVec3 CCParticleRandomiserAffector::DEFAULT_DEVIATION = {1.0f, 1.0f, 1.0f};
const kmVec3 CCParticleVortexAffector::DEFAULT_ROTATION_VECTOR = {0.0f, 0.0f, 1.0f};
const kmVec3 CCParticleSuctionAffector::DEFAULT_SUCTION_POS = {0.0f, 0.0f, 0.0f};

// ----- linear force

CCParticleLinearForceAffector::CCParticleLinearForceAffector(CCParticleTechnique* technique)
    : CCParticleAffector(technique), m_vForceVector(DEFAULT_FORCE_VEC), m_pDynForce(Fixed(DEFAULT_FORCE)) {
    // The type name is set only after the base and member initialisers have run, including the
    // heap-allocated default force.
    SetType("LinearForce");
}

// The affector owns m_pDynForce. This is why copies get a clone rather than a shared pointer.
CCParticleLinearForceAffector::~CCParticleLinearForceAffector() { delete m_pDynForce; }

void CCParticleLinearForceAffector::SetDynForce(DynamicAttribute* attribute) { ReplaceDynAttribute(m_pDynForce, attribute); }

// Only "dyn_force" is taken here. Every other name goes to the base, whose return value is passed
// on unchanged.
bool CCParticleLinearForceAffector::SetDynAttrib(const char* name, DynamicAttribute* attribute) {
    if (name && !std::strcmp(name, "dyn_force")) {
        SetDynForce(attribute);
        return true;
    }
    return CCParticleAffector::SetDynAttrib(name, attribute);
}

// A null name or value is rejected before any comparison. A name that is not recognised falls
// through to the base affector.
bool CCParticleLinearForceAffector::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "force_vector")) {
        CCParticleHelper::ParseVec3(value, &m_vForceVector);
    } else if (!std::strcmp(name, "froce_app")) {
        // The value is parsed whether or not the warning fires, so a non-numeric string still
        // overwrites m_nForceApplication.
        WarnIfNoNumber(name, value);
        m_nForceApplication = CCParticleHelper::ParseInt(value);
    } else if (!std::strcmp(name, "dyn_force")) {
        SetDynForce(ParseDynamicAttribute(value));
    } else {
        return CCParticleAffector::SetAttribute(name, value);
    }
    return true;
}

bool CCParticleLinearForceAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    // Each branch formats one field and copies it into the caller's buffer. CopyOut's result is
    // the return value.
    if (!std::strcmp(name, "force_vector")) return CopyOut(CCParticleHelper::ToString(m_vForceVector), buffer, size);
    if (!std::strcmp(name, "froce_app"))
        return CopyOut(CCParticleHelper::ToString(m_nForceApplication), buffer, size);
    if (!std::strcmp(name, "dyn_force")) return GetDyn(m_pDynForce, buffer, size, &CopyOut);
    return CCParticleAffector::GetAttribute(name, buffer, size);
}

void CCParticleLinearForceAffector::EffectParticle(CCParticle* particle, float timeElapsed) {
    // The scalar comes from the dynamic force at the particle's current age fraction and
    // multiplies m_vForceVector. For example, vector (0,-1,0) with a scalar of 2 gives force
    // (0,-2,0).
    const float s = AttributeCalculate(m_pDynForce, AgeFraction(particle), DEFAULT_FORCE);
    const kmVec3 force = {m_vForceVector.x * s, m_vForceVector.y * s, m_vForceVector.z * s};
    kmVec3& d = particle->m_vDirection;
    // Mode 1 accumulates force over time. The frame time is capped at the particle's remaining
    // life, so a particle with 0.02 s left in a 0.1 s frame gets only 0.02 s of force.
    if (m_nForceApplication == 1) {
        const float e = std::min(timeElapsed, particle->m_fTimeToLive);
        d.x += force.x * e;
        d.y += force.y * e;
        d.z += force.z * e;
    } else {
        // Any mode other than 1 averages direction and force. Direction (4,0,0) with force
        // (0,-2,0) becomes (2,-1,0), and repeating this pulls the direction toward the force.
        d.x = (d.x + force.x) * 0.5f;
        d.y = (d.y + force.y) * 0.5f;
        d.z = (d.z + force.z) * 0.5f;
    }
}

// The base fields are copied first. The function returns before touching derived fields if the
// target is another affector type or this same object.
void CCParticleLinearForceAffector::CopyAttributesTo(CCParticleAffector* target) {
    CCParticleAffector::CopyAttributesTo(target);
    auto* force = dynamic_cast<CCParticleLinearForceAffector*>(target);
    if (!force || force == this) return;
    force->m_vForceVector = m_vForceVector;
    force->m_nForceApplication = m_nForceApplication;
    // The target gets its own clone, because each affector deletes its attribute in its destructor
    // and sharing one pointer would free it twice.
    force->SetDynForce(CloneDynamicAttribute(m_pDynForce));
}

void CCParticleLinearForceAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleAffector::SaveScript(element);
    // Only changed values are written. The dynamic force goes to AddDyn, which is given the
    // default scalar.
    if (!CCParticleHelper::IsEqual(m_vForceVector, DEFAULT_FORCE_VEC))
        AddText(element, "force_vector", CCParticleHelper::ToString(m_vForceVector));
    if (m_nForceApplication != DEFAULT_FORCE_APP)
        AddText(element, "froce_app", CCParticleHelper::ToString(m_nForceApplication));
    AddDyn(element, "dyn_force", m_pDynForce, DEFAULT_FORCE);
}

// ----- randomiser

CCParticleRandomiserAffector::CCParticleRandomiserAffector(CCParticleTechnique* technique)
    : CCParticleAffector(technique), m_vMaxDeviation(DEFAULT_DEVIATION) {
    SetType("Randomiser");
}

// The three per-axis names each change one component of m_vMaxDeviation in place. "max_deviation"
// replaces all three at once.
bool CCParticleRandomiserAffector::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "is_random_direction")) {
        m_bRandomDirection = CCParticleHelper::ParseBool(value);
    } else if (!std::strcmp(name, "max_deviation")) {
        CCParticleHelper::ParseVec3(value, &m_vMaxDeviation);
    } else if (!std::strcmp(name, "max_deviation_x")) {
        WarnIfNoNumber(name, value);
        m_vMaxDeviation.x = CCParticleHelper::ParseFloat(value);
    } else if (!std::strcmp(name, "max_deviation_y")) {
        WarnIfNoNumber(name, value);
        m_vMaxDeviation.y = CCParticleHelper::ParseFloat(value);
    } else if (!std::strcmp(name, "max_deviation_z")) {
        WarnIfNoNumber(name, value);
        m_vMaxDeviation.z = CCParticleHelper::ParseFloat(value);
    } else {
        return CCParticleAffector::SetAttribute(name, value);
    }
    return true;
}

bool CCParticleRandomiserAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    // Only the combined "max_deviation" can be read back here. The single-axis names fall through
    // to the base.
    if (!std::strcmp(name, "is_random_direction"))
        return CopyOut(CCParticleHelper::ToString(m_bRandomDirection), buffer, size);
    if (!std::strcmp(name, "max_deviation")) return CopyOut(CCParticleHelper::ToString(m_vMaxDeviation), buffer, size);
    return CCParticleAffector::GetAttribute(name, buffer, size);
}

void CCParticleRandomiserAffector::EffectParticle(CCParticle* particle, float timeElapsed) {
    // Without a technique, the static defaults of CCParticleTechnique give the scale of each axis.
    float width = CCParticleTechnique::DEFAULT_WIDTH;
    float height = CCParticleTechnique::DEFAULT_HEIGHT;
    float depth = CCParticleTechnique::DEFAULT_DEPTH;
    if (m_pTechnique) {
        width = m_pTechnique->GetDefaultWidth();
        height = m_pTechnique->GetDefaultHeight();
        depth = m_pTechnique->GetDefaultDepth();
    }
    // Three draws, always in the order x, y, z.
    const float x = CCParticleHelper::RangeRandom(-m_vMaxDeviation.x, m_vMaxDeviation.x) * width * timeElapsed;
    const float y = CCParticleHelper::RangeRandom(-m_vMaxDeviation.y, m_vMaxDeviation.y) * height * timeElapsed;
    const float z = CCParticleHelper::RangeRandom(-m_vMaxDeviation.z, m_vMaxDeviation.z) * depth * timeElapsed;
    // The flag decides whether the jitter goes into velocity or is applied straight to position.
    kmVec3& target = m_bRandomDirection ? particle->m_vDirection : particle->m_vPosition;
    target.x += x;
    target.y += y;
    target.z += z;
}

// The flag and the deviation vector are copied only when the target is a different randomiser.
void CCParticleRandomiserAffector::CopyAttributesTo(CCParticleAffector* target) {
    CCParticleAffector::CopyAttributesTo(target);
    auto* randomiser = dynamic_cast<CCParticleRandomiserAffector*>(target);
    if (!randomiser || randomiser == this) return;
    randomiser->m_bRandomDirection = m_bRandomDirection;
    randomiser->m_vMaxDeviation = m_vMaxDeviation;
}

void CCParticleRandomiserAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleAffector::SaveScript(element);
    // Only values that differ from DEFAULT_RANDOM and DEFAULT_DEVIATION are saved.
    if (m_bRandomDirection != DEFAULT_RANDOM)
        AddText(element, "is_random_direction", CCParticleHelper::ToString(m_bRandomDirection));
    if (!CCParticleHelper::IsEqual(m_vMaxDeviation, DEFAULT_DEVIATION))
        AddText(element, "max_deviation", CCParticleHelper::ToString(m_vMaxDeviation));
}

// ----- elasticity

CCParticleElasticityAffector::CCParticleElasticityAffector(CCParticleTechnique* technique)
    : CCParticleAffector(technique) {
    SetType("Elasticity");
}

bool CCParticleElasticityAffector::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    // A pointer to the chosen field lets all five names share one warn-and-parse path below.
    float* field = nullptr;
    if (!std::strcmp(name, "reverse_limit")) {
        field = &m_fReverseLimit;
    } else if (!std::strcmp(name, "distance_factor")) {
        field = &m_fDistanceFactor;
    } else if (!std::strcmp(name, "time_start")) {
        field = &m_fTimeStart;
    } else if (!std::strcmp(name, "reverse_factor")) {
        field = &m_fReverseFactor;
    } else if (!std::strcmp(name, "offset_radius")) {
        field = &m_fOffsetRadius;
    } else {
        return CCParticleAffector::SetAttribute(name, value);
    }
    // This is reached only after a name has matched, so names meant for the base are never warned
    // about here.
    WarnIfNoNumber(name, value);
    *field = CCParticleHelper::ParseFloat(value);
    return true;
}

bool CCParticleElasticityAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    // This mirrors SetAttribute's name table, so every settable elasticity field can also be read
    // back as a float.
    const float* field = nullptr;
    if (!std::strcmp(name, "reverse_limit")) {
        field = &m_fReverseLimit;
    } else if (!std::strcmp(name, "distance_factor")) {
        field = &m_fDistanceFactor;
    } else if (!std::strcmp(name, "time_start")) {
        field = &m_fTimeStart;
    } else if (!std::strcmp(name, "reverse_factor")) {
        field = &m_fReverseFactor;
    } else if (!std::strcmp(name, "offset_radius")) {
        field = &m_fOffsetRadius;
    } else {
        return CCParticleAffector::GetAttribute(name, buffer, size);
    }
    return CopyOut(CCParticleHelper::ToString(*field), buffer, size);
}

void CCParticleElasticityAffector::EffectParticle(CCParticle* particle, float timeElapsed) {
    // Age is total life minus remaining life. With a total of 5 and 4 remaining, the age is 1, so
    // a time_start of 2 skips the particle.
    if (particle->m_fTotalTimeToLive - particle->m_fTimeToLive < m_fTimeStart) return;
    kmVec3 v = particle->m_vPosition;
    // In local space the pull points from the technique's origin out to the
    // particle, as effects made for the engine expect; in world space it
    // points from the particle to the technique.
    if (m_pTechnique && !m_pTechnique->IsLocalSpace()) {
        const kmVec3& centre = m_pTechnique->GetDerivedPos();
        v = kmVec3{centre.x - v.x, centre.y - v.y, centre.z - v.z};
    }
    // The jitter is applied before the length is measured, so m_fOffsetRadius changes both the
    // pull's direction and its strength.
    v.x += CCParticleHelper::RangeRandom(-1.0f, 1.0f) * m_fOffsetRadius;
    v.y += CCParticleHelper::RangeRandom(-1.0f, 1.0f) * m_fOffsetRadius;
    v.z += CCParticleHelper::RangeRandom(-1.0f, 1.0f) * m_fOffsetRadius;
    // The length is taken before normalising, so the pull grows with the square of the distance.
    // With a length of 3 and a distance_factor of 0.1, k is 0.9.
    const float length = kmVec3Length(&v);
    NormaliseOrZero(v);
    const float k = m_fDistanceFactor * length * length;
    kmVec3& d = particle->m_vDirection;
    // A particle that is faster than the limit and not already heading along the pull (dot ≤ 0)
    // has its velocity scaled by m_fReverseFactor before the pull is added.
    if (kmVec3Length(&d) > m_fReverseLimit && kmVec3Dot(&d, &v) <= 0.0f) {
        d.x *= m_fReverseFactor;
        d.y *= m_fReverseFactor;
        d.z *= m_fReverseFactor;
    }
    // The pull is added along the unit vector. With k 0.9 and a 0.5 s frame, 0.45 units of speed
    // are added.
    d.x += v.x * k * timeElapsed;
    d.y += v.y * k * timeElapsed;
    d.z += v.z * k * timeElapsed;
}

// All five scalars are copied after the base fields, and only into another elasticity affector.
void CCParticleElasticityAffector::CopyAttributesTo(CCParticleAffector* target) {
    CCParticleAffector::CopyAttributesTo(target);
    auto* elasticity = dynamic_cast<CCParticleElasticityAffector*>(target);
    if (!elasticity || elasticity == this) return;
    elasticity->m_fReverseLimit = m_fReverseLimit;
    elasticity->m_fDistanceFactor = m_fDistanceFactor;
    elasticity->m_fTimeStart = m_fTimeStart;
    elasticity->m_fReverseFactor = m_fReverseFactor;
    elasticity->m_fOffsetRadius = m_fOffsetRadius;
}

void CCParticleElasticityAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleAffector::SaveScript(element);
    // The helper writes one named float only when it differs from its default, which keeps saved
    // scripts limited to changes.
    const auto save = [element](const char* name, float value, float byDefault) {
        if (!CCParticleHelper::IsEqual(value, byDefault)) AddText(element, name, CCParticleHelper::ToString(value));
    };
    save("reverse_limit", m_fReverseLimit, DEFAULT_REVERSE_LIMIT);
    save("distance_factor", m_fDistanceFactor, DEFAULT_DISTANCE_FACTOR);
    save("time_start", m_fTimeStart, DEFAULT_START_TIME);
    save("reverse_factor", m_fReverseFactor, DEFAULT_REVERSE_FACTOR);
    save("offset_radius", m_fOffsetRadius, DEFAULT_OFFSET_RADIUS);
}

// ----- vortex

CCParticleVortexAffector::CCParticleVortexAffector(CCParticleTechnique* technique)
    : CCParticleAffector(technique),
      m_vRotationVector(DEFAULT_ROTATION_VECTOR),
      m_Rotation{0.0f, 0.0f, 0.0f, 1.0f},
      m_pDynRotationSpeed(Fixed(DEFAULT_ROTATION_SPEED)) {
    SetType("Vortex");
    // This overrides the weight that the base constructor set.
    m_uWeight = 5;
}

// The affector owns the rotation-speed attribute, so each one is freed once, here.
CCParticleVortexAffector::~CCParticleVortexAffector() { delete m_pDynRotationSpeed; }

void CCParticleVortexAffector::SetDynRotSpeed(DynamicAttribute* attribute) {
    ReplaceDynAttribute(m_pDynRotationSpeed, attribute);
}

// Only "vortex_rot_speed" is taken directly. Everything else goes to the base affector.
bool CCParticleVortexAffector::SetDynAttrib(const char* name, DynamicAttribute* attribute) {
    if (name && !std::strcmp(name, "vortex_rot_speed")) {
        SetDynRotSpeed(attribute);
        return true;
    }
    return CCParticleAffector::SetDynAttrib(name, attribute);
}

bool CCParticleVortexAffector::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "vortex_rot_speed")) {
        // The text is parsed into a new dynamic attribute, which replaces the one currently held.
        SetDynRotSpeed(ParseDynamicAttribute(value));
    } else if (!std::strcmp(name, "vortex_vec")) {
        CCParticleHelper::ParseVec3(value, &m_vRotationVector);
    } else {
        return CCParticleAffector::SetAttribute(name, value);
    }
    return true;
}

bool CCParticleVortexAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    if (!std::strcmp(name, "vortex_rot_speed")) return GetDyn(m_pDynRotationSpeed, buffer, size, &CopyOut);
    if (!std::strcmp(name, "vortex_vec")) return CopyOut(CCParticleHelper::ToString(m_vRotationVector), buffer, size);
    return CCParticleAffector::GetAttribute(name, buffer, size);
}

void CCParticleVortexAffector::EffectParticle(CCParticle* particle, float timeElapsed) {
    // A rotation about an axis of other than unit length would also scale;
    // a zero axis gives no rotation at all.
    kmVec3 axis = m_vRotationVector;
    NormaliseOrZero(axis);
    if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f) return;
    // The speed is in degrees per second. When there is no curve the fallback is 1, and the value
    // becomes radians only after multiplying by frame time.
    const float angle =
        AttributeCalculate(m_pDynRotationSpeed, AgeFraction(particle), 1.0f) * timeElapsed * kDegreesToRadians;
    // m_Rotation is a member that is rebuilt for each particle, because the angle depends on each
    // particle's age. It holds the last particle's rotation between calls.
    kmQuaternionRotationAxis(&m_Rotation, &axis, angle);
    kmVec3 turned;
    // In local space, or without a technique, the particle turns about the origin. Otherwise its
    // position is shifted to be relative to the technique's derived position, rotated, and shifted
    // back.
    if (!m_pTechnique || m_pTechnique->IsLocalSpace()) {
        kmQuaternionMultiplyVec3(&turned, &m_Rotation, &particle->m_vPosition);
        particle->m_vPosition = turned;
    } else {
        const kmVec3& centre = m_pTechnique->GetDerivedPos();
        const kmVec3 p = {particle->m_vPosition.x - centre.x, particle->m_vPosition.y - centre.y,
                          particle->m_vPosition.z - centre.z};
        kmQuaternionMultiplyVec3(&turned, &m_Rotation, &p);
        particle->m_vPosition = kmVec3{centre.x + turned.x, centre.y + turned.y, centre.z + turned.z};
    }
    // The direction turns by the same angle, so a particle keeps circling instead of drifting off
    // along its old heading.
    kmQuaternionMultiplyVec3(&turned, &m_Rotation, &particle->m_vDirection);
    particle->m_vDirection = turned;
}

// The rotation axis and a cloned speed curve are copied. m_Rotation is not copied because it is
// rebuilt on each EffectParticle call.
void CCParticleVortexAffector::CopyAttributesTo(CCParticleAffector* target) {
    CCParticleAffector::CopyAttributesTo(target);
    auto* vortex = dynamic_cast<CCParticleVortexAffector*>(target);
    if (!vortex || vortex == this) return;
    vortex->m_vRotationVector = m_vRotationVector;
    vortex->SetDynRotSpeed(CloneDynamicAttribute(m_pDynRotationSpeed));
}

void CCParticleVortexAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleAffector::SaveScript(element);
    // AddDyn is handed the default speed, and the axis is written only when it is not the default.
    AddDyn(element, "vortex_rot_speed", m_pDynRotationSpeed, DEFAULT_ROTATION_SPEED);
    if (!CCParticleHelper::IsEqual(m_vRotationVector, DEFAULT_ROTATION_VECTOR))
        AddText(element, "vortex_vec", CCParticleHelper::ToString(m_vRotationVector));
}

// ----- suction

CCParticleSuctionAffector::CCParticleSuctionAffector(CCParticleTechnique* technique)
    : CCParticleAffector(technique),
      m_vSuctionPos(DEFAULT_SUCTION_POS),
      m_pDynSuction(Fixed(DEFAULT_SUCTION)),
      m_vDerivedSuctionPos{0.0f, 0.0f, 0.0f} {
    SetType("Suction");
    // This weight replaces whatever the base constructor set.
    m_uWeight = 6;
}

CCParticleSuctionAffector::~CCParticleSuctionAffector() { delete m_pDynSuction; }

void CCParticleSuctionAffector::SetDynSuction(DynamicAttribute* attribute) { ReplaceDynAttribute(m_pDynSuction, attribute); }

// "suction_force" is handled directly, and every other dynamic name goes to the base.
bool CCParticleSuctionAffector::SetDynAttrib(const char* name, DynamicAttribute* attribute) {
    if (name && !std::strcmp(name, "suction_force")) {
        SetDynSuction(attribute);
        return true;
    }
    return CCParticleAffector::SetDynAttrib(name, attribute);
}

bool CCParticleSuctionAffector::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "suction_force")) {
        SetDynSuction(ParseDynamicAttribute(value));
    } else if (!std::strcmp(name, "suction_pos")) {
        CCParticleHelper::ParseVec3(value, &m_vSuctionPos);
    } else if (!std::strcmp(name, "suction_cv")) {
        // Parsing "suction_cv" controls whether a particle that comes near the centre is killed or
        // keeps being pulled. "suction_type" chooses velocity or position.
        m_bCollideVisible = CCParticleHelper::ParseBool(value);
    } else if (!std::strcmp(name, "suction_type")) {
        WarnIfNoNumber(name, value);
        m_nSuctionType = CCParticleHelper::ParseInt(value);
    } else {
        return CCParticleAffector::SetAttribute(name, value);
    }
    return true;
}

bool CCParticleSuctionAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    if (!std::strcmp(name, "suction_force")) return GetDyn(m_pDynSuction, buffer, size, &CopyOut);
    if (!std::strcmp(name, "suction_pos")) return CopyOut(CCParticleHelper::ToString(m_vSuctionPos), buffer, size);
    if (!std::strcmp(name, "suction_cv")) return CopyOut(CCParticleHelper::ToString(m_bCollideVisible), buffer, size);
    if (!std::strcmp(name, "suction_type")) return CopyOut(CCParticleHelper::ToString(m_nSuctionType), buffer, size);
    return CCParticleAffector::GetAttribute(name, buffer, size);
}

// EffectParticle reads m_vDerivedSuctionPos, so this must run before it in a frame. Until it does,
// the cached centre is the zero vector set in the constructor.
void CCParticleSuctionAffector::PreAffector(float) {
    if (m_pTechnique)
        kmVec3Transform(&m_vDerivedSuctionPos, &m_vSuctionPos, &m_pTechnique->GetDerivedMatrix());
    else
        m_vDerivedSuctionPos = m_vSuctionPos;
}

void CCParticleSuctionAffector::EffectParticle(CCParticle* particle, float timeElapsed) {
    const float s = AttributeCalculate(m_pDynSuction, AgeFraction(particle), DEFAULT_SUCTION);
    // The particle goes through the derived transform in world space too,
    // as effects tuned on the engine expect.
    kmVec3 w = particle->m_vPosition;
    if (m_pTechnique) kmVec3Transform(&w, &particle->m_vPosition, &m_pTechnique->GetDerivedMatrix());
    // The distance is measured between the transformed particle and the transformed centre, and
    // only the unit direction is kept for the push.
    kmVec3 v = {m_vDerivedSuctionPos.x - w.x, m_vDerivedSuctionPos.y - w.y, m_vDerivedSuctionPos.z - w.z};
    // The squared distance is taken before normalising because the swallow test needs the real
    // distance. For example, at distance 5, d2 is 25.
    const float d2 = kmVec3LengthSq(&v);
    NormaliseOrZero(v);
    if (d2 < kSwallowDistanceSq && !m_bCollideVisible) {
        // When collide-visible is off, a particle within the swallow radius gets a negative
        // remaining life and receives no push.
        particle->m_fTimeToLive = -1.0f;
        return;
    }
    const float step = s * timeElapsed;
    // Type 0 adds the pull to velocity. Any other type moves the position directly by s × time
    // each frame.
    kmVec3& target = m_nSuctionType == 0 ? particle->m_vDirection : particle->m_vPosition;
    target.x += v.x * step;
    target.y += v.y * step;
    target.z += v.z * step;
}

// The flag, centre, a cloned force curve and the type are copied to another suction affector. The
// derived centre is not copied and is recomputed in PreAffector.
void CCParticleSuctionAffector::CopyAttributesTo(CCParticleAffector* target) {
    CCParticleAffector::CopyAttributesTo(target);
    auto* suction = dynamic_cast<CCParticleSuctionAffector*>(target);
    if (!suction || suction == this) return;
    suction->m_bCollideVisible = m_bCollideVisible;
    suction->m_vSuctionPos = m_vSuctionPos;
    suction->SetDynSuction(CloneDynamicAttribute(m_pDynSuction));
    suction->m_nSuctionType = m_nSuctionType;
}

void CCParticleSuctionAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleAffector::SaveScript(element);
    AddDyn(element, "suction_force", m_pDynSuction, DEFAULT_SUCTION);
    if (!CCParticleHelper::IsEqual(m_vSuctionPos, DEFAULT_SUCTION_POS))
        AddText(element, "suction_pos", CCParticleHelper::ToString(m_vSuctionPos));
    if (m_bCollideVisible != DEFAULT_COLLIDE_VISIBLE)
        AddText(element, "suction_cv", CCParticleHelper::ToString(m_bCollideVisible));
    // The type is saved only when it is not 1, so a script with no suction_type is read as type 1
    // only if the constructor starts from 1.
    if (m_nSuctionType != 1) AddText(element, "suction_type", CCParticleHelper::ToString(m_nSuctionType));
}

}  // namespace kite
