/*
 * Emits particles on an ellipse lying in one axis plane. A quaternion turns the ellipse so that
 * (0, 1, 0) points along the configured normal, and each particle can optionally be aimed outward.
 * InitParticlePos picks the angle, either random or stepped with its state in m_bStarted and
 * m_fCurrentAngle. It builds the planar point, keeps it in m_vCirclePoint and rotates it onto the
 * emitter's position. InitParticleDirection reuses that stored point, so it depends on the
 * position step of the same particle having run first. SetNormal derives the orientation from the
 * normal, and CopyAttributesTo goes through it too.
 */
#include "kite/particle_system/CCParticleCircleEmitter.h"

#include <cmath>
#include <cstring>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/platform/CCCommon.h"

namespace kite {

const kmVec3 CCParticleCircleEmitter::DEFAULT_NORMAL = {0.0f, 1.0f, 0.0f};

namespace {

// Degrees to radians as effect scripts have always been read.
constexpr float kDegToRad = 0.017453f;

kmVec3 Rotated(const kmQuaternion& q, const kmVec3& v) {
    kmVec3 out;
    kmQuaternionMultiplyVec3(&out, &q, &v);
    return out;
}

}  // namespace

CCParticleCircleEmitter::CCParticleCircleEmitter(CCParticleTechnique* technique)
    : CCParticleEmitter(technique),
      m_bRandom(DEFAULT_RANDOM),
      m_bStarted(false),
      m_fStep(DEFAULT_STEP),
      m_fCurrentAngle(0.0f),
      m_fInitAngle(DEFAULT_ANGLE),
      m_vNormal(DEFAULT_NORMAL),
      m_fXRadius(DEFAULT_RADIUS),
      m_fZRadius(DEFAULT_RADIUS),
      m_Orientation{0.0f, 0.0f, 0.0f, 1.0f},
      m_fXOffset(0.0f),
      m_fZOffset(0.0f),
      m_bAutoDirection(DEFAULT_AUTO),
      m_nAxisType(DEFAULT_AXIS),
      m_vCirclePoint{0.0f, 0.0f, 0.0f} {
    SetEmitterType("Circle");
}

// A negative radius becomes 32. A radius of 0 is kept and flattens that axis of the ellipse onto
// the centre line.
void CCParticleCircleEmitter::SetXRadius(float radius) { m_fXRadius = radius < 0.0f ? DEFAULT_RADIUS : radius; }

void CCParticleCircleEmitter::SetZRadius(float radius) { m_fZRadius = radius < 0.0f ? DEFAULT_RADIUS : radius; }

void CCParticleCircleEmitter::SetNormal(const kmVec3& normal) {
    // The turn is computed toward the unit normal; d is the cosine of the angle between (0,1,0)
    // and that unit normal.
    const kmVec3 to = UnitOrZero(normal);
    const kmVec3 from = DEFAULT_NORMAL;
    const float d = kmVec3Dot(&from, &to);
    // A zero normal, or one whose cosine to (0,1,0) is within 1e-6 of 1, gets no turn.
    if (kmVec3LengthSq(&to) == 0.0f || d >= 1.0f - 1e-6f) {
        kmQuaternionIdentity(&m_Orientation);
    } else if (d <= -1.0f + 1e-6f) {
        // Any axis perpendicular to y would do; z is the one chosen.
        m_Orientation = kmQuaternion{0.0f, 0.0f, 1.0f, 0.0f};
    } else {
        // This is the shortest-arc quaternion: axis = y × n, s = sqrt(2(1+d)), q = (axis/s, s/2).
        // For n = (1,0,0): d = 0, axis = (0,0,-1), s ≈ 1.414 and q ≈ (0, 0, -0.707, 0.707). That
        // is a quarter turn about -z, which carries (0,1,0) onto (1,0,0).
        kmVec3 axis;
        kmVec3Cross(&axis, &from, &to);
        const float s = std::sqrt((1.0f + d) * 2.0f);
        const kmQuaternion q = {axis.x / s, axis.y / s, axis.z / s, s * 0.5f};
        kmQuaternionNormalize(&m_Orientation, &q);
    }
    // The normal is stored as given, not as the unit one, so it reads and saves back unchanged. A
    // zero normal is stored as well, with no turn.
    m_vNormal = normal;
}

void CCParticleCircleEmitter::InitParticlePos(CCParticle* particle) {
    float angle;
    // Random mode draws from [0, 360] and leaves the stepped state untouched, so switching back to
    // stepping resumes where it stopped.
    if (m_bRandom) {
        angle = CCParticleHelper::RangeRandom(0.0f, 360.0f);
    } else {
        // The first stepped particle uses the initial angle itself, and later ones add the step.
        // With init 0 and step 10 the angles run 0, 10, ..., 360 (kept, since it is not above
        // 360), and the next 370 becomes 10.
        if (!m_bStarted) {
            m_fCurrentAngle = m_fInitAngle;
            m_bStarted = true;
        } else {
            m_fCurrentAngle += m_fStep;
        }
        // Once only: a step above 360 still moves on by step - 360.
        if (m_fCurrentAngle > 360.0f) m_fCurrentAngle -= 360.0f;
        angle = m_fCurrentAngle;
    }
    // Example: with both radii 32 and angle 90, the offsets are about (0.0008, 32). In the x-y
    // plane with no turn the particle lands 32 above the relative position.
    const float r = angle * kDegToRad;
    m_fXOffset = m_fXRadius * std::cos(r);
    m_fZOffset = m_fZRadius * std::sin(r);
    // Axis type 2 uses the x-y plane and 1 the x-z plane. Every other value, including an
    // out-of-range axis_type, uses the y-z plane.
    if (m_nAxisType == AXIS_XY)
        m_vCirclePoint = kmVec3{m_fXOffset, m_fZOffset, 0.0f};
    else if (m_nAxisType == AXIS_XZ)
        m_vCirclePoint = kmVec3{m_fXOffset, 0.0f, m_fZOffset};
    else
        m_vCirclePoint = kmVec3{0.0f, m_fXOffset, m_fZOffset};
    // The point is kept unturned in m_vCirclePoint so that the direction step can rotate it again.
    const kmVec3 turned = Rotated(m_Orientation, m_vCirclePoint);
    kmVec3Add(&particle->m_vPosition, &m_vRelativePosition, &turned);
}

void CCParticleCircleEmitter::InitParticleDirection(CCParticle* particle) {
    // Without auto direction, the emitter base sets the direction.
    if (!m_bAutoDirection) {
        CCParticleEmitter::InitParticleDirection(particle);
        return;
    }
    // Outward from the centre in the circle's plane; a point at the centre
    // gives no direction.
    m_vCirclePoint = UnitOrZero(m_vCirclePoint);
    // Normalizing overwrites the stored point. The direction therefore uses the point from the
    // most recent InitParticlePos, not necessarily the point of this particle.
    particle->m_vDirection = Rotated(m_Orientation, m_vCirclePoint);
}

void CCParticleCircleEmitter::CopyAttributesTo(CCParticleEmitter* target) {
    CCParticleEmitter::CopyAttributesTo(target);
    auto* circle = dynamic_cast<CCParticleCircleEmitter*>(target);
    // An emitter of another class gets only the common part, and a copy onto itself stops here.
    if (!circle || circle == this) return;
    circle->SetRandom(m_bRandom);
    circle->SetStep(m_fStep);
    circle->SetXRadius(m_fXRadius);
    circle->SetZRadius(m_fZRadius);
    // The normal goes through SetNormal, so the target's orientation is recomputed rather than
    // copied.
    circle->SetNormal(m_vNormal);
    circle->SetInitCircleAngle(m_fInitAngle);
    circle->SetAutoDirection(m_bAutoDirection);
    // The axis type is assigned directly with no range check, so an out-of-range value is copied
    // as it is.
    circle->m_nAxisType = m_nAxisType;
}

bool CCParticleCircleEmitter::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "circle_random")) {
        // Boolean settings are parsed without the no-number warning.
        SetRandom(CCParticleHelper::ParseBool(value));
    } else if (!std::strcmp(name, "circle_step")) {
        WarnIfNoNumber(name, value);
        SetStep(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "circle_angle")) {
        WarnIfNoNumber(name, value);
        SetInitCircleAngle(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "circle_normal")) {
        WarnIfNoNumber(name, value);
        kmVec3 normal = m_vNormal;
        CCParticleHelper::ParseVec3(value, &normal);
        SetNormal(normal);
    } else if (!std::strcmp(name, "circle_x_radius")) {
        WarnIfNoNumber(name, value);
        SetXRadius(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "circle_z_radius")) {
        WarnIfNoNumber(name, value);
        SetZRadius(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "circle_radius")) {
        WarnIfNoNumber(name, value);
        const float radius = CCParticleHelper::ParseFloat(value);
        SetXRadius(radius);
        SetZRadius(radius);
    } else if (!std::strcmp(name, "circle_auto_dir")) {
        SetAutoDirection(CCParticleHelper::ParseBool(value));
    } else if (!std::strcmp(name, "axis_type")) {
        WarnIfNoNumber(name, value);
        // The value is stored even when it is out of range; the log line names the plane
        // InitParticlePos falls back to.
        m_nAxisType = CCParticleHelper::ParseInt(value);
        if (m_nAxisType < AXIS_YZ || m_nAxisType > AXIS_XY)
            CCLog(kLogWarning, "ParticleEmitter: axis_type %d is none of 0, 1, 2; the y-z plane is used",
                  m_nAxisType);
    } else {
        return CCParticleEmitter::SetAttribute(name, value);
    }
    return true;
}

bool CCParticleCircleEmitter::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    std::string text;
    if (!std::strcmp(name, "circle_random"))
        text = CCParticleHelper::ToString(m_bRandom);
    else if (!std::strcmp(name, "circle_step"))
        text = CCParticleHelper::ToString(m_fStep);
    else if (!std::strcmp(name, "circle_angle"))
        text = CCParticleHelper::ToString(m_fInitAngle);
    else if (!std::strcmp(name, "circle_normal"))
        text = CCParticleHelper::ToString(m_vNormal);
    else if (!std::strcmp(name, "circle_x_radius"))
        text = CCParticleHelper::ToString(m_fXRadius);
    else if (!std::strcmp(name, "circle_z_radius"))
        text = CCParticleHelper::ToString(m_fZRadius);
    else if (!std::strcmp(name, "circle_auto_dir"))
        text = CCParticleHelper::ToString(m_bAutoDirection);
    else if (!std::strcmp(name, "axis_type"))
        text = CCParticleHelper::ToString(m_nAxisType);
    else
        return CCParticleEmitter::GetAttribute(name, buffer, size);
    return CopyOut(text, buffer, size);
}

void CCParticleCircleEmitter::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleEmitter::SaveScript(element);
    // Only values that differ from the defaults are written, each under the same name SetAttribute
    // reads.
    if (m_bRandom != DEFAULT_RANDOM) AddText(element, "circle_random", CCParticleHelper::ToString(m_bRandom));
    if (!CCParticleHelper::IsEqual(m_fStep, DEFAULT_STEP))
        AddText(element, "circle_step", CCParticleHelper::ToString(m_fStep));
    if (!CCParticleHelper::IsEqual(m_fInitAngle, DEFAULT_ANGLE))
        AddText(element, "circle_angle", CCParticleHelper::ToString(m_fInitAngle));
    if (!CCParticleHelper::IsEqual(m_vNormal, DEFAULT_NORMAL))
        AddText(element, "circle_normal", CCParticleHelper::ToString(m_vNormal));
    if (!CCParticleHelper::IsEqual(m_fXRadius, DEFAULT_RADIUS))
        AddText(element, "circle_x_radius", CCParticleHelper::ToString(m_fXRadius));
    if (!CCParticleHelper::IsEqual(m_fZRadius, DEFAULT_RADIUS))
        AddText(element, "circle_z_radius", CCParticleHelper::ToString(m_fZRadius));
    if (m_bAutoDirection != DEFAULT_AUTO)
        AddText(element, "circle_auto_dir", CCParticleHelper::ToString(m_bAutoDirection));
    if (m_nAxisType != DEFAULT_AXIS) AddText(element, "axis_type", CCParticleHelper::ToString(m_nAxisType));
}

}  // namespace kite
