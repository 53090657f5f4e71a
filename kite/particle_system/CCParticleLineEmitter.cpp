/*
 * Places each new particle's start position on the segment from a start point along a line vector,
 * offset by the emitter's relative position. The spot is either a random fraction of the segment
 * or the next step of a cursor that moves along the unit direction by the increment and wraps back
 * to the start. The start, end, line vector and unit direction are kept consistent by
 * SetLinePostion and SetAttribute. The cursor m_vCurrentPoint is state shared by successive
 * InitParticlePos calls. Settings are read, written and saved by name, and any other name goes to
 * the base emitter.
 */
#include "kite/particle_system/CCParticleLineEmitter.h"

#include <cstring>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"

namespace kite {

namespace {

// A stepped point this near the end counts as having reached it.
constexpr float kAtEnd = 0.00001f;

}  // namespace

// Everything starts at zero, so until a line is set both modes place particles at the relative
// position.
CCParticleLineEmitter::CCParticleLineEmitter(CCParticleTechnique* technique)
    : CCParticleEmitter(technique),
      m_vStartPoint{0, 0, 0},
      m_vEndPoint{0, 0, 0},
      m_vLineVector{0, 0, 0},
      m_vUnitDirection{0, 0, 0},
      m_vCurrentPoint{0, 0, 0},
      m_bRandomized(DEFAULT_RANDOM),
      m_fIncrement(DEFAULT_INC) {
    SetEmitterType("Line");
}

void CCParticleLineEmitter::SetLinePostion(const kmVec3& start, const kmVec3& line) {
    m_vStartPoint = start;
    // The end is the start plus the line, e.g. start (1,0,0) and line (4,0,0) give end (5,0,0).
    kmVec3Add(&m_vEndPoint, &start, &line);
    m_vLineVector = line;
    m_vCurrentPoint = start;
    // The unit direction is kept here so that stepping only has to scale it by the increment.
    m_vUnitDirection = UnitOrZero(line);
}

void CCParticleLineEmitter::InitParticlePos(CCParticle* particle) {
    if (m_bRandomized) {
        // Random placement uses a fraction from 0 to 1 of the line, e.g. start (0,0,0), line
        // (10,0,0) and u = 0.25 give x = 2.5 plus the relative x.
        const float u = CCParticleHelper::RangeRandom(0.0f, 1.0f);
        particle->m_vPosition.x = m_vRelativePosition.x + m_vStartPoint.x + m_vLineVector.x * u;
        particle->m_vPosition.y = m_vRelativePosition.y + m_vStartPoint.y + m_vLineVector.y * u;
        particle->m_vPosition.z = m_vRelativePosition.z + m_vStartPoint.z + m_vLineVector.z * u;
        // Random placement leaves the cursor where it is.
        return;
    }
    kmVec3 step;
    kmVec3Scale(&step, &m_vUnitDirection, m_fIncrement);
    // The cursor advances before the particle is placed, so after a restart the first particle
    // lies one increment past the start: with unit (1,0,0) and increment 0.5 it goes 0.5, 1.0,
    // 1.5.
    kmVec3Add(&m_vCurrentPoint, &m_vCurrentPoint, &step);
    kmVec3Add(&particle->m_vPosition, &m_vRelativePosition, &m_vCurrentPoint);
    kmVec3 beyond;
    kmVec3Subtract(&beyond, &m_vCurrentPoint, &m_vEndPoint);
    // Restart when the cursor is within kAtEnd of the end or past it along the direction. With the
    // end at x = 1.2, the particle at 1.5 is still placed, then the cursor goes back to the start.
    // A zero direction leaves the cursor on the start, so the restart fires every time.
    if (kmVec3Length(&beyond) <= kAtEnd || kmVec3Dot(&m_vUnitDirection, &beyond) > 0.0f)
        m_vCurrentPoint = m_vStartPoint;
}

// The base attributes are copied first, and the line settings only when the target is another line
// emitter.
void CCParticleLineEmitter::CopyAttributesTo(CCParticleEmitter* target) {
    CCParticleEmitter::CopyAttributesTo(target);
    auto* line = dynamic_cast<CCParticleLineEmitter*>(target);
    // A copy to itself stops here, so its own cursor is not restarted.
    if (!line || line == this) return;
    // This recomputes the target's end and unit direction and restarts its cursor at the start.
    line->SetLinePostion(m_vStartPoint, m_vLineVector);
    line->SetRandomized(m_bRandomized);
    line->SetIncrement(m_fIncrement);
}

// Returns false on a null name or value and true for the four line settings; any other name is
// answered by the base.
bool CCParticleLineEmitter::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "start_point")) {
        WarnIfNoNumber(name, value);
        CCParticleHelper::ParseVec3(value, &m_vStartPoint);
        // A new start point restarts the stepping.
        m_vCurrentPoint = m_vStartPoint;
        // The end uses the current line vector, so "start_point" and "line_direction" give end =
        // start + line in either order.
        kmVec3Add(&m_vEndPoint, &m_vStartPoint, &m_vLineVector);
    } else if (!std::strcmp(name, "line_direction")) {
        WarnIfNoNumber(name, value);
        CCParticleHelper::ParseVec3(value, &m_vLineVector);
        kmVec3Add(&m_vEndPoint, &m_vStartPoint, &m_vLineVector);
        // Changing the direction leaves the cursor where it is.
        m_vUnitDirection = UnitOrZero(m_vLineVector);
    } else if (!std::strcmp(name, "is_randomized")) {
        SetRandomized(CCParticleHelper::ParseBool(value));
    } else if (!std::strcmp(name, "increment")) {
        WarnIfNoNumber(name, value);
        SetIncrement(CCParticleHelper::ParseFloat(value));
    } else {
        return CCParticleEmitter::SetAttribute(name, value);
    }
    return true;
}

// Reads the same names SetAttribute writes, as text copied into the caller's buffer; any other
// name goes to the base.
bool CCParticleLineEmitter::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    if (!std::strcmp(name, "start_point")) return CopyOut(CCParticleHelper::ToString(m_vStartPoint), buffer, size);
    if (!std::strcmp(name, "line_direction")) return CopyOut(CCParticleHelper::ToString(m_vLineVector), buffer, size);
    if (!std::strcmp(name, "is_randomized")) return CopyOut(CCParticleHelper::ToString(m_bRandomized), buffer, size);
    if (!std::strcmp(name, "increment")) return CopyOut(CCParticleHelper::ToString(m_fIncrement), buffer, size);
    return CCParticleEmitter::GetAttribute(name, buffer, size);
}

// Writes the base elements first. The start point and line vector are always written; the other
// two settings only when they differ from their defaults, so leaving them out on load gives the
// same values back.
void CCParticleLineEmitter::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleEmitter::SaveScript(element);
    AddText(element, "start_point", CCParticleHelper::ToString(m_vStartPoint));
    AddText(element, "line_direction", CCParticleHelper::ToString(m_vLineVector));
    if (m_bRandomized != DEFAULT_RANDOM) AddText(element, "is_randomized", CCParticleHelper::ToString(m_bRandomized));
    // Floats are compared with IsEqual rather than with ==.
    if (!CCParticleHelper::IsEqual(m_fIncrement, DEFAULT_INC))
        AddText(element, "increment", CCParticleHelper::ToString(m_fIncrement));
}

}  // namespace kite
