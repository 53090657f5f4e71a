/*
 * Places new particles at uniform random points inside an oriented box around the emitter's
 * relative position. Every size and direction setter ends in GenAreaAxes, which rebuilds three
 * half-extent vectors. InitParticlePos only reads those vectors, so they must be current before
 * particles are emitted. Settings arrive as text through SetAttribute and go back out through
 * GetAttribute. SaveScript writes only the settings that differ from the defaults below.
 */
#include "kite/particle_system/CCParticleBoxEmitter.h"

#include <cstring>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/platform/CCCommon.h"

namespace kite {

// SaveScript compares against these constants so that default values are left out of the saved
// script.
const kmVec3 CCParticleBoxEmitter::DEFAULT_SIZE = {50.0f, 50.0f, 50.0f};
const kmVec3 CCParticleBoxEmitter::VECTOR3_UNIT_Z = {0.0f, 0.0f, 1.0f};
const kmVec3 CCParticleBoxEmitter::VECTOR3_UNIT_Y = {0.0f, 1.0f, 0.0f};

CCParticleBoxEmitter::CCParticleBoxEmitter(CCParticleTechnique* technique)
    : CCParticleEmitter(technique),
      m_vSize(DEFAULT_SIZE),
      m_vXRange{0, 0, 0},
      m_vYRange{0, 0, 0},
      m_vZRange{0, 0, 0},
      m_vBoxDir(VECTOR3_UNIT_Z),
      m_vBoxUp(VECTOR3_UNIT_Y) {
    SetEmitterType("Box");
    // The axes are built here, so a box that is never configured already spans plus or minus 25 on
    // each axis.
    GenAreaAxes();
}

// The side axis is up × dir. With up (0,1,0) and dir (0,0,1) it is (1,0,0), so a 50×50×50 box
// gives ranges (25,0,0), (0,25,0) and (0,0,25). Each range is half an edge because the random
// factors span [-1, 1].
void CCParticleBoxEmitter::GenAreaAxes() {
    kmVec3 side;
    kmVec3Cross(&side, &m_vBoxUp, &m_vBoxDir);
    kmVec3Scale(&m_vXRange, &side, m_vSize.x * 0.5f);
    kmVec3Scale(&m_vYRange, &m_vBoxUp, m_vSize.y * 0.5f);
    kmVec3Scale(&m_vZRange, &m_vBoxDir, m_vSize.z * 0.5f);
}

// Each setter rebuilds the axes at once; changing m_vSize without GenAreaAxes would leave emission
// using the old box.
void CCParticleBoxEmitter::SetSize(const kmVec3& size) {
    m_vSize = size;
    GenAreaAxes();
}

void CCParticleBoxEmitter::SetWidth(float width) {
    m_vSize.x = width;
    GenAreaAxes();
}

void CCParticleBoxEmitter::SetHeight(float height) {
    m_vSize.y = height;
    GenAreaAxes();
}

void CCParticleBoxEmitter::SetDepth(float depth) {
    m_vSize.z = depth;
    GenAreaAxes();
}

void CCParticleBoxEmitter::SetBoxDir(const kmVec3& direction) {
    // UnitOrZero yields a zero vector for a direction too short to normalize, and the check below
    // catches that case.
    const kmVec3 unit = UnitOrZero(direction);
    if (kmVec3LengthSq(&unit) == 0.0f) {
        // Its perpendicular would be NaN and so would every position.
        CCLog(kLogWarning, "ParticleEmitter: box_dir %s has no length; the box keeps its direction",
              CCParticleHelper::ToString(direction).c_str());
        return;
    }
    m_vBoxDir = unit;
    kmVec3 up;
    // The previous up axis is not kept. It is recomputed from the new direction and normalized,
    // and then the ranges are rebuilt.
    CCParticleHelper::Perpendicular(&up, &m_vBoxDir);
    m_vBoxUp = UnitOrZero(up);
    GenAreaAxes();
}

void CCParticleBoxEmitter::InitParticlePos(CCParticle* particle) {
    // Three statements: the draws come in the order a, b, c.
    const float a = CCParticleHelper::RangeRandom(-1.0f, 1.0f);
    const float b = CCParticleHelper::RangeRandom(-1.0f, 1.0f);
    const float c = CCParticleHelper::RangeRandom(-1.0f, 1.0f);
    // Example: with relative position (0,0,0), the default box, a = 0.5, b = -1 and c = 0, the
    // position is (12.5, -25, 0).
    particle->m_vPosition.x = m_vRelativePosition.x + m_vXRange.x * a + m_vYRange.x * b + m_vZRange.x * c;
    particle->m_vPosition.y = m_vRelativePosition.y + m_vXRange.y * a + m_vYRange.y * b + m_vZRange.y * c;
    particle->m_vPosition.z = m_vRelativePosition.z + m_vXRange.z * a + m_vYRange.z * b + m_vZRange.z * c;
}

void CCParticleBoxEmitter::CopyAttributesTo(CCParticleEmitter* target) {
    CCParticleEmitter::CopyAttributesTo(target);
    auto* box = dynamic_cast<CCParticleBoxEmitter*>(target);
    // An emitter of another class gets only the common part, and a copy onto itself stops here.
    // The target's up axis comes from its own SetBoxDir, not from this box's up.
    if (!box || box == this) return;
    box->SetSize(m_vSize);
    box->SetBoxDir(m_vBoxDir);
}

bool CCParticleBoxEmitter::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    // Vector settings start from the current value before ParseVec3 writes into them. The number
    // warnings only log; the setting is still applied after them.
    if (!std::strcmp(name, "size")) {
        WarnIfNoNumber(name, value);
        kmVec3 size = m_vSize;
        CCParticleHelper::ParseVec3(value, &size);
        SetSize(size);
    } else if (!std::strcmp(name, "box_width")) {
        WarnIfNoNumber(name, value);
        SetWidth(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "box_height")) {
        WarnIfNoNumber(name, value);
        SetHeight(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "box_depth")) {
        WarnIfNoNumber(name, value);
        SetDepth(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "box_dir")) {
        WarnIfNoNumber(name, value);
        kmVec3 direction = m_vBoxDir;
        CCParticleHelper::ParseVec3(value, &direction);
        SetBoxDir(direction);
    } else {
        // Unknown names go to the emitter base, and its answer is returned unchanged.
        return CCParticleEmitter::SetAttribute(name, value);
    }
    return true;
}

bool CCParticleBoxEmitter::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    // Only "size" and "box_dir" are answered here; any other name, "box_width" included, is passed
    // to the emitter base.
    if (!std::strcmp(name, "size")) return CopyOut(CCParticleHelper::ToString(m_vSize), buffer, size);
    if (!std::strcmp(name, "box_dir")) return CopyOut(CCParticleHelper::ToString(m_vBoxDir), buffer, size);
    return CCParticleEmitter::GetAttribute(name, buffer, size);
}

void CCParticleBoxEmitter::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleEmitter::SaveScript(element);
    // Width, height and depth are saved only as part of "size". Values that IsEqual judges equal
    // to the defaults are omitted, so loading the saved script over a fresh box restores them.
    if (!CCParticleHelper::IsEqual(m_vSize, DEFAULT_SIZE)) AddText(element, "size", CCParticleHelper::ToString(m_vSize));
    if (!CCParticleHelper::IsEqual(m_vBoxDir, VECTOR3_UNIT_Z))
        AddText(element, "box_dir", CCParticleHelper::ToString(m_vBoxDir));
}

}  // namespace kite
