/*
 * Places each new particle at a point from a list, offset by the emitter's relative position,
 * picked at random or in turn. The index m_nNextIndex keeps its place across calls. "position"
 * appends one point and "position_list" replaces the list with pipe-separated points. A copy takes
 * the whole list. Saving writes one "position" element per point, and because "position" appends,
 * loading them rebuilds the list in the same order.
 */
#include "kite/particle_system/CCParticlePositionEmitter.h"

#include <cstring>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/support/StrConv.h"

namespace kite {

CCParticlePositionEmitter::CCParticlePositionEmitter(CCParticleTechnique* technique)
    : CCParticleEmitter(technique), m_bRandom(DEFAULT_RANDOM), m_nNextIndex(0) {
    SetEmitterType("Position");
}

void CCParticlePositionEmitter::InitParticlePos(CCParticle* particle) {
    const size_t n = m_vPositions.size();
    // With an empty list the particle's position is left untouched.
    if (n == 0) return;
    size_t i;
    if (m_bRandom) {
        // The draw is scaled by the count, e.g. n = 3 and a draw of 0.5 give 1.5, so index 1.
        i = static_cast<size_t>(CCParticleHelper::RangeRandom(0.0f, 1.0f) * static_cast<float>(n));
        // A draw of exactly 1 lands one past the end.
        if (i >= n) i = n - 1;
    } else {
        // The list may have shrunk under the index through a caller's hands;
        // it always points into the list before use.
        if (m_nNextIndex >= n) m_nNextIndex = 0;
        i = m_nNextIndex;
        // Takes the current index, then advances it with wrap-around: with 3 points the order is
        // 0, 1, 2, 0.
        if (++m_nNextIndex >= n) m_nNextIndex = 0;
    }
    // The position is the relative position plus the chosen point.
    kmVec3Add(&particle->m_vPosition, &m_vRelativePosition, &m_vPositions[i]);
}

// The target's list is replaced, not merged, and its turn restarts at the first point; a copy to
// itself stops after the base part.
void CCParticlePositionEmitter::CopyAttributesTo(CCParticleEmitter* target) {
    CCParticleEmitter::CopyAttributesTo(target);
    auto* position = dynamic_cast<CCParticlePositionEmitter*>(target);
    if (!position || position == this) return;
    position->m_vPositions = m_vPositions;
    position->m_nNextIndex = 0;
    position->SetRandom(m_bRandom);
}

bool CCParticlePositionEmitter::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "position")) {
        WarnIfNoNumber(name, value);
        kmVec3 point = {0.0f, 0.0f, 0.0f};
        CCParticleHelper::ParseVec3(value, &point);
        // Each "position" adds to the list and never replaces it.
        AddPosition(point);
    } else if (!std::strcmp(name, "pos_random")) {
        SetRandom(CCParticleHelper::ParseBool(value));
    } else if (!std::strcmp(name, "position_list")) {
        m_vPositions.clear();
        // A new list starts in turn at its first point, whatever its length.
        m_nNextIndex = 0;
        std::vector<std::string> pieces;
        // Empty pieces are skipped, so a trailing "|", as GetAttribute writes and as the header's
        // example shows, adds no point.
        CCParticleHelper::Split(pieces, value, "|");
        for (std::string& piece : pieces) {
            CCParticleHelper::Trim(piece);
            if (piece.empty()) continue;
            WarnIfNoNumber(name, piece.c_str());
            kmVec3 point = {0.0f, 0.0f, 0.0f};
            CCParticleHelper::ParseVec3(piece.c_str(), &point);
            AddPosition(point);
        }
    } else {
        return CCParticleEmitter::SetAttribute(name, value);
    }
    return true;
}

// Only "pos_random" and "position_list" are answered here; "position" goes to the base.
bool CCParticlePositionEmitter::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    if (!std::strcmp(name, "pos_random")) return CopyOut(StrConv::toString(m_bRandom), buffer, size);
    if (!std::strcmp(name, "position_list")) {
        std::string text;
        // Every point is followed by "|", so two points read as "a|b|", which "position_list"
        // parses back into the same two points.
        for (const kmVec3& point : m_vPositions) text += CCParticleHelper::ToString(point) + "|";
        return CopyOut(text, buffer, size);
    }
    return CCParticleEmitter::GetAttribute(name, buffer, size);
}

// Writes "pos_random" only when it differs from the default, then one "position" element for each
// point in list order.
void CCParticlePositionEmitter::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleEmitter::SaveScript(element);
    if (m_bRandom != DEFAULT_RANDOM) AddText(element, "pos_random", StrConv::toString(m_bRandom));
    for (const kmVec3& point : m_vPositions) AddText(element, "position", CCParticleHelper::ToString(point));
}

}  // namespace kite
