#include "kite/particle_system/CCParticleAffector.h"

#include <cstring>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/CCParticleTechnique.h"

namespace kite {

CCParticleAffector::CCParticleAffector(CCParticleTechnique* technique)
    : m_pTechnique(technique), m_fClock(0.0f), m_bEnabled(true), m_uWeight(0) {}

CCParticleAffector::~CCParticleAffector() {}

bool CCParticleAffector::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "name")) {
        m_strName = value;
        return true;
    }
    if (!std::strcmp(name, "affect_enable")) {
        m_bEnabled = CCParticleHelper::ParseBool(value);
        return true;
    }
    return false;
}

bool CCParticleAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    std::string text;
    if (!std::strcmp(name, "name")) {
        text = m_strName;
    } else if (!std::strcmp(name, "affect_enable")) {
        text = CCParticleHelper::ToString(m_bEnabled);
    } else {
        return false;
    }
    if (buffer && size) {
        std::strncpy(buffer, text.c_str(), size - 1);
        buffer[size - 1] = '\0';
    }
    return true;
}

bool CCParticleAffector::SetDynAttrib(const char*, DynamicAttribute*) { return false; }

void CCParticleAffector::EffectParticle(CCParticle*, float) {}

void CCParticleAffector::CopyAttributesTo(CCParticleAffector* target) {
    if (!target) return;
    target->m_strName = m_strName;
    target->m_bEnabled = m_bEnabled;
}

bool CCParticleAffector::IsFitParticle(CCParticle* particle) { return particle && particle->m_fTimeToLive > 0.0f; }

void CCParticleAffector::InitParticle(CCParticle*) {}

void CCParticleAffector::PreAffector(float) {}

void CCParticleAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    if (!m_strName.empty()) {
        engine_sdk::TiXmlElement child("name");
        child.InsertEndChild(engine_sdk::TiXmlText(m_strName.c_str()));
        element->InsertEndChild(child);
    }
    if (!m_bEnabled) {
        engine_sdk::TiXmlElement child("affect_enable");
        child.InsertEndChild(engine_sdk::TiXmlText("false"));
        element->InsertEndChild(child);
    }
}

void CCParticleAffector::ProcessParticles(float timeElapsed) {
    if (!m_bEnabled || !m_pTechnique) return;
    PreAffector(timeElapsed);
    for (CCParticle* particle : m_pTechnique->GetActiveParticles()) {
        if (IsFitParticle(particle)) EffectParticle(particle, timeElapsed);
    }
}

}  // namespace kite
