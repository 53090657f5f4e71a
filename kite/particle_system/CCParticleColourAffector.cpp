/*
 * Colours each particle from a table that maps age fractions to colours, interpolating linearly
 * between the two keys around the particle's age. Entries arrive as "key colour" text, either one
 * at a time through "time_colour" or as a whole bar-separated list through "time_colour_list".
 * They land in the ordered map m_mColours, where a repeated key replaces the earlier colour.
 * EffectParticle finds the key at or below the age with FindNearestColourMapIterator and blends
 * toward the next key. An empty table admits no particles.
 */
#include "kite/particle_system/CCParticleColourAffector.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/platform/CCCommon.h"

namespace kite {

CCParticleColourAffector::CCParticleColourAffector(CCParticleTechnique* technique) : CCParticleAffector(technique) {
    SetType("Colour");
}

void CCParticleColourAffector::AddColour(float key, const ccColor4F& colour) {
    // NaN keys are dropped here, but infinite keys pass this overload; only the text path rejects
    // them.
    if (std::isnan(key)) return;
    m_mColours[key] = colour;
}

void CCParticleColourAffector::AddColour(const std::string& text) {
    std::vector<std::string> pieces;
    // The text must give exactly two pieces, the key and the colour text, or the entry is logged
    // and skipped.
    CCParticleHelper::Split(pieces, text, "\t ", 1);
    if (pieces.size() != 2) {
        CCLog(kLogWarning, "ParticleColourAffector: \"%.80s\" is no \"key colour\" entry; skipped", text.c_str());
        return;
    }
    const float key = CCParticleHelper::ParseFloat(pieces[0].c_str());
    // A NaN key would break the table's order.
    if (!std::isfinite(key)) {
        CCLog(kLogWarning, "ParticleColourAffector: key \"%.80s\" is not a finite number; skipped", pieces[0].c_str());
        return;
    }
    // The colour starts as opaque white before ParseColor fills it.
    ccColor4F colour = {1.0f, 1.0f, 1.0f, 1.0f};
    CCParticleHelper::ParseColor(pieces[1].c_str(), &colour);
    AddColour(key, colour);
}

CCParticleColourAffector::ColourMap::const_iterator CCParticleColourAffector::FindNearestColourMapIterator(
    float t) const {
    // Returns the greatest key at or below t, or the first key when t lies below all of them. With
    // keys {0, 0.5, 1} and t = 0.7, upper_bound gives 1 and its predecessor is 0.5.
    auto next = m_mColours.upper_bound(t);
    if (next == m_mColours.begin()) return next;
    return std::prev(next);
}

bool CCParticleColourAffector::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "time_colour")) {
        AddColour(std::string(value));
        return true;
    }
    if (!std::strcmp(name, "time_colour_list")) {
        // The list replaces the whole table. A bad entry is logged and skipped, and the remaining
        // entries still load.
        m_mColours.clear();
        for (const std::string& entry : SplitList(value)) AddColour(entry);
        return true;
    }
    return CCParticleAffector::SetAttribute(name, value);
}

bool CCParticleColourAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (name && !std::strcmp(name, "time_colour_list")) {
        std::string text;
        for (const auto& entry : m_mColours)
            text += CCParticleHelper::ToString(entry.first) + " " + CCParticleHelper::ToString(entry.second) + "|";
        return CopyOut(text, buffer, size);
    }
    return CCParticleAffector::GetAttribute(name, buffer, size);
}

void CCParticleColourAffector::EffectParticle(CCParticle* particle, float) {
    if (m_mColours.empty()) return;
    const float t = AgeFraction(particle);
    auto entry = FindNearestColourMapIterator(t);
    auto next = std::next(entry);
    // At or past the last key, or with a single key, that key's colour is copied without blending.
    if (next == m_mColours.end()) {
        particle->m_Color = entry->second;
        return;
    }
    // Map keys are distinct, so for finite keys the divisor is not zero. With t = 0.7 between 0.5
    // and 1: f = 0.2 / 0.5 = 0.4, so each channel moves 40% of the way from c0 to c1.
    const float f = (t - entry->first) / (next->first - entry->first);
    const ccColor4F& c0 = entry->second;
    const ccColor4F& c1 = next->second;
    particle->m_Color.r = c0.r + (c1.r - c0.r) * f;
    particle->m_Color.g = c0.g + (c1.g - c0.g) * f;
    particle->m_Color.b = c0.b + (c1.b - c0.b) * f;
    particle->m_Color.a = c0.a + (c1.a - c0.a) * f;
}

void CCParticleColourAffector::CopyAttributesTo(CCParticleAffector* target) {
    CCParticleAffector::CopyAttributesTo(target);
    // The whole table is copied only when the target is also a colour affector.
    if (auto* colour = dynamic_cast<CCParticleColourAffector*>(target)) colour->m_mColours = m_mColours;
}

bool CCParticleColourAffector::IsFitParticle(CCParticle* particle) {
    // A particle is not admitted when the table is empty, so no colour work is set up for it.
    return CCParticleAffector::IsFitParticle(particle) && !m_mColours.empty();
}

void CCParticleColourAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleAffector::SaveScript(element);
    for (const auto& entry : m_mColours)
        AddText(element, "time_colour",
                CCParticleHelper::ToString(entry.first) + " " + CCParticleHelper::ToString(entry.second));
}

}  // namespace kite
