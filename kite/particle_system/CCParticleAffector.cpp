/*
 * Holds what every affector shares: a name and type, an enable flag, a time window given as
 * fractions of the effect's cycle, and the names of emitters whose particles it leaves alone.
 * Script values come in through SetAttribute, go out through GetAttribute, and are written back as
 * XML by SaveScript. Each frame ProcessParticles moves a clock that wraps at the effect's cycle
 * length. Only while that clock is inside the window does it call PreAffector once and then
 * EffectParticle for each active particle that IsFitParticle accepts. The static helpers serve the
 * parsing and saving code.
 */
#include "kite/particle_system/CCParticleAffector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleEmitter.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/particle_system/DynamicAttribute.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Log lines quote at most this much of a hostile text.
constexpr int kQuoted = 80;

}  // namespace

// The window 0 to 1 covers the whole cycle.
CCParticleAffector::CCParticleAffector(CCParticleTechnique* technique)
    : m_pTechnique(technique),
      m_fClock(0.0f),
      m_fStartTime(0.0f),
      m_fEndTime(1.0f),
      m_bEnabled(true),
      m_uWeight(0) {}

CCParticleAffector::~CCParticleAffector() {}

// Clamps to [0, end]. For example, with end 0.5 a fraction of 0.8 becomes 0.5; nothing above end
// is kept.
void CCParticleAffector::SetStartTime(float fraction) {
    m_fStartTime = fraction;
    if (m_fStartTime < 0.0f) m_fStartTime = 0.0f;
    if (m_fStartTime > m_fEndTime) m_fStartTime = m_fEndTime;
}

// Clamps to [start, 1]. For example, with start 0.3 a fraction of 0.1 becomes 0.3.
void CCParticleAffector::SetEndTime(float fraction) {
    m_fEndTime = fraction;
    if (m_fEndTime > 1.0f) m_fEndTime = 1.0f;
    if (m_fEndTime < m_fStartTime) m_fEndTime = m_fStartTime;
}

// A name already in the list is not added twice.
void CCParticleAffector::AddEmitterToExclude(const std::string& name) {
    if (std::find(m_vExcludedEmitters.begin(), m_vExcludedEmitters.end(), name) == m_vExcludedEmitters.end())
        m_vExcludedEmitters.push_back(name);
}

// Removes the first match only.
void CCParticleAffector::RemoveEmitterToExclude(const std::string& name) {
    auto it = std::find(m_vExcludedEmitters.begin(), m_vExcludedEmitters.end(), name);
    if (it != m_vExcludedEmitters.end()) m_vExcludedEmitters.erase(it);
}

void CCParticleAffector::SetEmittersToExclude(const std::vector<std::string>& names) { m_vExcludedEmitters = names; }

// ----- helpers for the classes

float CCParticleAffector::AgeFraction(const CCParticle* particle) {
    // Fraction of life already spent. For example, a total of 4 and 1 second left gives 0.75.
    const float total = particle->m_fTotalTimeToLive;
    // A record no emitter filled has no total; it counts as newborn rather
    // than as NaN, which would reach colours and positions.
    if (!(total != 0.0f) || !std::isfinite(total)) return 0.0f;
    return (total - particle->m_fTimeToLive) / total;
}

// Writes at most size-1 characters and always terminates them; a null buffer or zero size writes
// nothing. Returns true in every case, so the caller reports the name as known.
bool CCParticleAffector::CopyOut(const std::string& text, char* buffer, unsigned long size) {
    if (buffer && size) {
        std::strncpy(buffer, text.c_str(), size - 1);
        buffer[size - 1] = '\0';
    }
    return true;
}

void CCParticleAffector::AddText(engine_sdk::TiXmlElement* parent, const char* name, const std::string& text) {
    engine_sdk::TiXmlElement child(name);
    child.InsertEndChild(engine_sdk::TiXmlText(text.c_str()));
    parent->InsertEndChild(child);
}

// Writes nothing for a fixed value equal to the default, so saved scripts omit defaults; otherwise
// writes a "dyn" element typed by name, filled by the attribute itself.
void CCParticleAffector::AddDyn(engine_sdk::TiXmlElement* parent, const char* name, DynamicAttribute* attribute,
                                float byDefault) {
    if (!attribute) return;
    if (attribute->GetType() == DynamicAttribute::DAT_FIXED &&
        CCParticleHelper::IsEqual(attribute->GetValue(0.0f), byDefault))
        return;
    engine_sdk::TiXmlElement child("dyn");
    child.SetAttribute("type", name);
    attribute->SaveScript(&child);
    parent->InsertEndChild(child);
}

// Only logs; the caller still parses the value, so text with no number yields 0.
void CCParticleAffector::WarnIfNoNumber(const char* name, const char* value) {
    float probe = 0.0f;
    if (std::sscanf(value, "%f", &probe) == 1) return;
    CCLog(kLogWarning, "ParticleAffector: \"%.*s\" for \"%s\" holds no number; 0 is used", kQuoted, value, name);
}

// Empty and blank pieces are dropped. For example, "a| |b|" gives {"a", "b"}.
std::vector<std::string> CCParticleAffector::SplitList(const std::string& text) {
    std::vector<std::string> pieces;
    CCParticleHelper::Split(pieces, text, "|");
    std::vector<std::string> out;
    for (std::string& piece : pieces) {
        CCParticleHelper::Trim(piece);
        if (!piece.empty()) out.push_back(piece);
    }
    return out;
}

// ----- attributes

bool CCParticleAffector::SetAttribute(const char* name, const char* value) {
    // Returns false for a null argument or an unknown name. "exclude_emitter" appends one name,
    // while "exclude_list" replaces the whole list.
    if (!name || !value) return false;
    if (!std::strcmp(name, "name")) {
        m_strName = value;
    } else if (!std::strcmp(name, "exclude_emitter")) {
        m_vExcludedEmitters.push_back(value);
    } else if (!std::strcmp(name, "exclude_list")) {
        m_vExcludedEmitters = SplitList(value);
    } else if (!std::strcmp(name, "affect_start")) {
        WarnIfNoNumber(name, value);
        SetStartTime(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "affect_end")) {
        WarnIfNoNumber(name, value);
        SetEndTime(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "affect_enable")) {
        m_bEnabled = CCParticleHelper::ParseBool(value);
    } else {
        return false;
    }
    return true;
}

bool CCParticleAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    if (!std::strcmp(name, "name")) return CopyOut(m_strName, buffer, size);
    if (!std::strcmp(name, "type")) return CopyOut(m_strType, buffer, size);
    if (!std::strcmp(name, "affect_start")) return CopyOut(CCParticleHelper::ToString(m_fStartTime), buffer, size);
    if (!std::strcmp(name, "affect_end")) return CopyOut(CCParticleHelper::ToString(m_fEndTime), buffer, size);
    if (!std::strcmp(name, "affect_enable")) return CopyOut(CCParticleHelper::ToString(m_bEnabled), buffer, size);
    // Each name is followed by "|": {"a", "b"} gives "a|b|", which SplitList reads back as the
    // same list.
    if (!std::strcmp(name, "exclude_list")) {
        std::string text;
        for (const std::string& emitter : m_vExcludedEmitters) text += emitter + "|";
        return CopyOut(text, buffer, size);
    }
    return false;
}

// The base class knows no dynamic attributes.
bool CCParticleAffector::SetDynAttrib(const char*, DynamicAttribute*) { return false; }

void CCParticleAffector::CopyAttributesTo(CCParticleAffector* target) {
    // Copying onto itself is skipped.
    if (!target || target == this) return;
    target->SetName(m_strName);
    target->SetParent(m_pTechnique);
    target->SetType(m_strType);
    // The target's window may be narrower than ours: open it first, so that
    // neither setter clamps against the target's old bounds.
    target->m_fStartTime = 0.0f;
    target->m_fEndTime = 1.0f;
    target->SetStartTime(m_fStartTime);
    target->SetEndTime(m_fEndTime);
    target->SetEmittersToExclude(m_vExcludedEmitters);
    target->SetEnable(m_bEnabled);
}

// Rejects a null particle, any particle while this affector is disabled, a particle whose
// emitter's name is excluded, and a particle with no time left.
bool CCParticleAffector::IsFitParticle(CCParticle* particle) {
    if (!particle || !m_bEnabled) return false;
    if (!m_vExcludedEmitters.empty() && particle->m_pEmitter) {
        const std::string& emitter = particle->m_pEmitter->GetName();
        if (std::find(m_vExcludedEmitters.begin(), m_vExcludedEmitters.end(), emitter) != m_vExcludedEmitters.end())
            return false;
    }
    return particle->m_fTimeToLive > 0.0f;
}

void CCParticleAffector::InitParticle(CCParticle*) {}

void CCParticleAffector::PreAffector(float) {}

// The name is always written, and each time only when it differs from its default. Each excluded
// emitter gets its own element.
void CCParticleAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    AddText(element, "name", m_strName);
    if (!CCParticleHelper::IsEqual(m_fStartTime, 0.0f))
        AddText(element, "affect_start", CCParticleHelper::ToString(m_fStartTime));
    if (!CCParticleHelper::IsEqual(m_fEndTime, 1.0f))
        AddText(element, "affect_end", CCParticleHelper::ToString(m_fEndTime));
    for (const std::string& emitter : m_vExcludedEmitters) AddText(element, "exclude_emitter", emitter);
}

void CCParticleAffector::ProcessParticles(float timeElapsed) {
    if (!m_pTechnique || !m_bEnabled) return;
    const CCMyParticleSystem* effect = m_pTechnique->GetParentSystem();
    const float cycle = effect ? effect->GetCycleTotalTime() : CCMyParticleSystem::DEFAULT_CYCLETIME;
    // Example: a cycle of 3 and a clock of 7.5 give 7.5 - 2*3 = 1.5.
    m_fClock += timeElapsed;
    // Only a positive cycle wraps; 0 (or a hostile negative or NaN one)
    // would turn the clock into NaN.
    if (cycle > 0.0f && std::isfinite(cycle)) m_fClock -= std::trunc(m_fClock / cycle) * cycle;
    // The window is scaled to seconds before comparing. With start 0.2, end 0.6 and a cycle of 3,
    // it spans 0.6 to 1.8, so a clock of 1.5 runs the affector.
    if (!(m_fStartTime * cycle <= m_fClock && m_fClock <= m_fEndTime * cycle)) return;
    PreAffector(timeElapsed);
    for (CCParticle* particle : m_pTechnique->GetActiveParticles()) {
        if (IsFitParticle(particle)) EffectParticle(particle, timeElapsed);
    }
}

}  // namespace kite
