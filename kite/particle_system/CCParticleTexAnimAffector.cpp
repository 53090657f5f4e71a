/*
 * Animates each visual particle's texture rectangle through the cells of a sprite sheet.
 * SetAttribute takes script settings, clamps rows and columns, and rebuilds the cell rectangles.
 * InitParticle fixes each particle's frame offset once at emission, and EffectParticle then picks
 * a cell from the particle's age on every update. Setting rows or columns rebuilds the rectangles
 * and resets the frame count, so the count and a start frame must be set after them;
 * CopyAttributesTo follows that order.
 */
#include "kite/particle_system/CCParticleTexAnimAffector.h"

#include <cmath>
#include <cstring>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Sheets come from effect scripts: a side beyond this is no real sprite
// sheet, and rows x columns rectangles of it could exhaust memory. 256 x 256
// cells are 1 MiB of rectangles.
constexpr unsigned long kMaxSide = 256;

// Maps a script's side into 1..kMaxSide: 0 becomes 1 without a message, while 300 is logged and
// becomes 256, so the result always fits uint32_t.
uint32_t Side(unsigned long value, const char* what) {
    if (value == 0) return 1;
    if (value > kMaxSide) {
        CCLog(kLogWarning, "ParticleTexAnimAffector: %lu %s is beyond %lu; %lu used", value, what, kMaxSide,
              kMaxSide);
        return static_cast<uint32_t>(kMaxSide);
    }
    return static_cast<uint32_t>(value);
}

// Integer settings as the script writes them; a negative one reads as its
// unsigned 32-bit pattern, as the engine always stored it.
unsigned long ReadUnsigned(const char* value) {
    // For example -1 becomes 4294967295, which Side then clamps to 256 with a warning.
    return static_cast<uint32_t>(CCParticleHelper::ParseInt(value));
}

}  // namespace

// Builds the single full-texture cell at once, so a fresh affector has one frame before any
// setting arrives.
CCParticleTexAnimAffector::CCParticleTexAnimAffector(CCParticleTechnique* technique) : CCParticleAffector(technique) {
    SetType("TextureAnimator");
    UpdateTexcoords();
}

// Cells are laid out row by row, so cell k = i * columns + j; with 2 rows and 4 columns, cell 5 (i
// 1, j 1) spans u 0.25..0.5 and v 0.5..1. Any count set earlier by SetNumTex is lost here.
void CCParticleTexAnimAffector::UpdateTexcoords() {
    m_uNumTex = m_uRows * m_uCols;
    // Keeps the modulo in EffectParticle from ever dividing by zero.
    if (m_uNumTex == 0) m_uNumTex = 1;
    m_vTexCoords.clear();
    m_vTexCoords.reserve(m_uNumTex);
    const float rows = static_cast<float>(m_uRows);
    const float cols = static_cast<float>(m_uCols);
    for (uint32_t i = 0; i < m_uRows; ++i) {
        for (uint32_t j = 0; j < m_uCols; ++j) {
            FloatRect cell;
            cell.left = static_cast<float>(j) / cols;
            cell.top = static_cast<float>(i) / rows;
            cell.right = static_cast<float>(j + 1) / cols;
            cell.bottom = static_cast<float>(i + 1) / rows;
            m_vTexCoords.push_back(cell);
        }
    }
}

void CCParticleTexAnimAffector::SetRow(unsigned long rows) {
    m_uRows = Side(rows, "rows");
    UpdateTexcoords();
}

void CCParticleTexAnimAffector::SetCol(unsigned long columns) {
    m_uCols = Side(columns, "columns");
    UpdateTexcoords();
}

// With 2 rows and 3 columns, a count of 10 becomes 6 and 0 becomes 1, so the frame count stays
// between 1 and the number of rectangles built.
void CCParticleTexAnimAffector::SetNumTex(unsigned long count) {
    const unsigned long cells = static_cast<unsigned long>(m_uRows) * m_uCols;
    if (count > cells) count = cells;
    if (count == 0) count = 1;
    m_uNumTex = static_cast<uint32_t>(count);
}

void CCParticleTexAnimAffector::SetStartFrame(unsigned long frame) {
    // Silently ignored otherwise, so the start stays below the frame count current at the time of
    // the call.
    if (frame < m_uNumTex) m_uStartFrame = static_cast<uint32_t>(frame);
}

// Returns true for every name handled here, whatever the value holds; unknown names go to the base
// class.
bool CCParticleTexAnimAffector::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "time_step")) {
        WarnIfNoNumber(name, value);
        SetTimeStep(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "row_num")) {
        WarnIfNoNumber(name, value);
        SetRow(ReadUnsigned(value));
    } else if (!std::strcmp(name, "col_num")) {
        WarnIfNoNumber(name, value);
        SetCol(ReadUnsigned(value));
    } else if (!std::strcmp(name, "anim_num")) {
        WarnIfNoNumber(name, value);
        SetNumTex(ReadUnsigned(value));
    } else if (!std::strcmp(name, "amin_type")) {
        WarnIfNoNumber(name, value);
        SetAnimType(CCParticleHelper::ParseInt(value));
    } else if (!std::strcmp(name, "start_frame")) {
        // Unchecked: a start past the frame count wraps through the modulo.
        WarnIfNoNumber(name, value);
        m_uStartFrame = static_cast<uint32_t>(ReadUnsigned(value));
    } else if (!std::strcmp(name, "random_start")) {
        SetIsRandomStart(CCParticleHelper::ParseBool(value));
    } else {
        return CCParticleAffector::SetAttribute(name, value);
    }
    return true;
}

bool CCParticleTexAnimAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    const auto number = [&](uint32_t value) { return CopyOut(std::to_string(value), buffer, size); };
    if (!std::strcmp(name, "time_step")) return CopyOut(CCParticleHelper::ToString(m_fTimeStep), buffer, size);
    if (!std::strcmp(name, "row_num")) return number(m_uRows);
    if (!std::strcmp(name, "col_num")) return number(m_uCols);
    if (!std::strcmp(name, "anim_num")) return number(m_uNumTex);
    if (!std::strcmp(name, "amin_type")) return CopyOut(CCParticleHelper::ToString(m_nAnimType), buffer, size);
    // Signed, so that a start read from a negative number reads back alike.
    if (!std::strcmp(name, "start_frame"))
        return CopyOut(CCParticleHelper::ToString(static_cast<int>(m_uStartFrame)), buffer, size);
    if (!std::strcmp(name, "random_start")) return CopyOut(CCParticleHelper::ToString(m_bRandomStart), buffer, size);
    return CCParticleAffector::GetAttribute(name, buffer, size);
}

void CCParticleTexAnimAffector::InitParticle(CCParticle* particle) {
    if (m_bRandomStart) {
        // With 4 frames, a draw of 2.7 truncates to offset 2; the upper bound sits just under the
        // count so the draw does not truncate to the count itself.
        const float draw = CCParticleHelper::RangeRandom(0.0f, static_cast<float>(m_uNumTex) - 0.000001f);
        particle->m_nTexFrameOffset = static_cast<int>(std::trunc(draw));
    } else {
        particle->m_nTexFrameOffset = static_cast<int>(m_uStartFrame);
    }
}

void CCParticleTexAnimAffector::EffectParticle(CCParticle* particle, float) {
    // Age is total life minus remaining life: an age of 0.5 s with a step of 0.2 s gives 2.5,
    // shown as frame 2.
    const float frames = (particle->m_fTotalTimeToLive - particle->m_fTimeToLive) / m_fTimeStep;
    // A step of 0 or less, a negative age or a NaN shows frame 0; a count
    // beyond 32 bits is held at the largest.
    uint32_t f = 0;
    if (m_fTimeStep > 0.0f && frames > 0.0f) f = frames >= 4294967040.0f ? 4294967040u : static_cast<uint32_t>(frames);
    // Play-once: with 4 frames, an age of 7 frames holds frame 3. Every other type reaches the
    // modulo unchanged and loops.
    if (m_nAnimType == 1 && f >= m_uNumTex) f = m_uNumTex - 1;
    // The offset is added before the modulo, so offset 3 at frame 2 with 4 frames shows cell 1.
    const uint32_t index = (f + static_cast<uint32_t>(particle->m_nTexFrameOffset)) % m_uNumTex;
    // The frame count never exceeds the cells, but a hostile copy might
    // leave fewer rectangles than frames; the whole texture then.
    const FloatRect cell = index < m_vTexCoords.size() ? m_vTexCoords[index] : FloatRect();
    particle->m_fTexLeft = cell.left;
    particle->m_fTexTop = cell.top;
    particle->m_fTexRight = cell.right;
    particle->m_fTexBottom = cell.bottom;
}

void CCParticleTexAnimAffector::CopyAttributesTo(CCParticleAffector* target) {
    CCParticleAffector::CopyAttributesTo(target);
    // Only another texture animator receives these settings, and copying onto itself is skipped.
    auto* anim = dynamic_cast<CCParticleTexAnimAffector*>(target);
    if (!anim || anim == this) return;
    anim->SetAnimType(m_nAnimType);
    anim->SetTimeStep(m_fTimeStep);
    // Rows and columns go first because they rebuild the cells and reset the count. The start
    // frame is then checked against that full count, and SetNumTex comes last so it is not undone.
    anim->SetRow(m_uRows);
    anim->SetCol(m_uCols);
    anim->SetStartFrame(m_uStartFrame);
    anim->SetIsRandomStart(m_bRandomStart);
    anim->SetNumTex(m_uNumTex);
}

bool CCParticleTexAnimAffector::IsFitParticle(CCParticle* particle) {
    // Only visual particles are animated, on top of the base class's test.
    return CCParticleAffector::IsFitParticle(particle) && particle->m_nParticleType == CCParticle::PT_VISUAL;
}

void CCParticleTexAnimAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleAffector::SaveScript(element);
    if (!CCParticleHelper::IsEqual(m_fTimeStep, DEFAULT_TIME_STEP))
        AddText(element, "time_step", CCParticleHelper::ToString(m_fTimeStep));
    if (m_uRows != 1) AddText(element, "row_num", std::to_string(m_uRows));
    if (m_uCols != 1) AddText(element, "col_num", std::to_string(m_uCols));
    // The count is written only when it differs from all cells, and after rows and columns, so
    // reading the script back in this order restores it.
    if (m_uNumTex != m_uRows * m_uCols) AddText(element, "anim_num", std::to_string(m_uNumTex));
    if (m_nAnimType != DEFAULT_ANIM_TYPE) AddText(element, "amin_type", CCParticleHelper::ToString(m_nAnimType));
    if (m_uStartFrame != DEFAULT_START_FRAME) 
        AddText(element, "start_frame", CCParticleHelper::ToString(static_cast<int>(m_uStartFrame)));
    if (m_bRandomStart != DEFAULT_FRAME_RANDOM)
        AddText(element, "random_start", CCParticleHelper::ToString(m_bRandomStart));
}

}  // namespace kite
