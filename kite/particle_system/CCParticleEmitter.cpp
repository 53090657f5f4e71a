#include "kite/particle_system/CCParticleEmitter.h"

#include <cstring>

#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/CCParticleTechnique.h"

namespace kite {

namespace {

bool Copy(const std::string& text, char* buffer, unsigned long size) {
    if (!buffer || size == 0) return true;
    std::strncpy(buffer, text.c_str(), size - 1);
    buffer[size - 1] = '\0';
    return true;
}

void AddText(engine_sdk::TiXmlElement* parent, const char* name, const std::string& text) {
    engine_sdk::TiXmlElement child(name);
    child.InsertEndChild(engine_sdk::TiXmlText(text.c_str()));
    parent->InsertEndChild(child);
}

const kmVec3 kDefaultDirection = {1, 0, 0};
const kmVec3 kDefaultPosition = {0, 0, 0};

}  // namespace

CCParticleEmitter::CCParticleEmitter(CCParticleTechnique* technique)
    : m_pTechnique(technique),
      m_vEmitDirection(kDefaultDirection),
      m_vRelativePosition(kDefaultPosition),
      m_fVelocity(30.0f),
      m_fLiveTime(3.0f),
      m_bEmitted(false),
      m_bForceEmit(false),
      m_bParticlesLiveForever(false),
      m_nLastCreateCount(0) {
    m_nParticleType = PT_EMITTER;
    SetEnabled(true);
}

CCParticleEmitter::~CCParticleEmitter() {}

unsigned short CCParticleEmitter::GetEmissionCount(float) {
    m_nLastCreateCount = 0;
    return 0;
}

void CCParticleEmitter::SetParticleDirection(const kmVec3& direction) {
    m_vEmitDirection = direction;
    kmVec3Normalize(&m_vEmitDirection, &m_vEmitDirection);
}

void CCParticleEmitter::InitParticle(CCParticle* particle) {
    if (!particle) return;
    particle->m_pEmitter = this;
    particle->m_bLiveForever = m_bParticlesLiveForever;
    particle->m_fTexLeft = 0.0f;
    particle->m_fTexTop = 0.0f;
    particle->m_fTexRight = 1.0f;
    particle->m_fTexBottom = 1.0f;
    particle->m_nRendererSlot = -1;
    particle->m_vPosition = m_vRelativePosition;
    kmVec3Scale(&particle->m_vDirection, &m_vEmitDirection, m_fVelocity);
    particle->m_Color = ccColor4F{1, 1, 1, 1};
    particle->m_fTimeToLive = m_fLiveTime;
    particle->m_fTotalTimeToLive = m_fLiveTime;
    if (m_pTechnique) {
        particle->m_fWidth = m_pTechnique->GetDefaultWidth();
        particle->m_fHeight = m_pTechnique->GetDefaultHeight();
        particle->m_fDepth = m_pTechnique->GetDefaultDepth();
    }
}

void CCParticleEmitter::CopyAttributesTo(CCParticleEmitter* target) {
    if (!target) return;
    CCParticle::CopyAttributesTo(target);
    target->m_strName = m_strName;
    target->m_strEmittedName = m_strEmittedName;
    target->m_vEmitDirection = m_vEmitDirection;
    target->m_vRelativePosition = m_vRelativePosition;
    target->m_fVelocity = m_fVelocity;
    target->m_fLiveTime = m_fLiveTime;
    target->m_bForceEmit = m_bForceEmit;
    target->m_bParticlesLiveForever = m_bParticlesLiveForever;
}

void CCParticleEmitter::ResetData() {
    SetEnabled(true);
    m_nLastCreateCount = 0;
}

bool CCParticleEmitter::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "name")) {
        m_strName = value;
    } else if (!std::strcmp(name, "emitted_name")) {
        m_strEmittedName = value;
    } else if (!std::strcmp(name, "position")) {
        CCParticleHelper::ParseVec3(value, &m_vRelativePosition);
    } else if (!std::strcmp(name, "direction")) {
        kmVec3 d = kDefaultDirection;
        CCParticleHelper::ParseVec3(value, &d);
        SetParticleDirection(d);
    } else if (!std::strcmp(name, "force_emit")) {
        m_bForceEmit = CCParticleHelper::ParseBool(value);
    } else if (!std::strcmp(name, "live_forever")) {
        m_bParticlesLiveForever = CCParticleHelper::ParseBool(value);
    } else {
        return false;
    }
    return true;
}

bool CCParticleEmitter::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    if (!std::strcmp(name, "name")) return Copy(m_strName, buffer, size);
    if (!std::strcmp(name, "type")) return Copy(m_strEmitterType, buffer, size);
    if (!std::strcmp(name, "emitted_name")) return Copy(m_strEmittedName, buffer, size);
    if (!std::strcmp(name, "position")) return Copy(CCParticleHelper::ToString(m_vRelativePosition), buffer, size);
    if (!std::strcmp(name, "direction")) return Copy(CCParticleHelper::ToString(m_vEmitDirection), buffer, size);
    if (!std::strcmp(name, "force_emit")) return Copy(CCParticleHelper::ToString(m_bForceEmit), buffer, size);
    if (!std::strcmp(name, "live_forever"))
        return Copy(CCParticleHelper::ToString(m_bParticlesLiveForever), buffer, size);
    return false;
}

bool CCParticleEmitter::SetDynAttrib(const char*, DynamicAttribute*) { return false; }

void CCParticleEmitter::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    if (!m_strName.empty()) AddText(element, "name", m_strName);
    if (!m_strEmittedName.empty()) AddText(element, "emitted_name", m_strEmittedName);
    if (!CCParticleHelper::IsEqual(m_vRelativePosition, kDefaultPosition))
        AddText(element, "position", CCParticleHelper::ToString(m_vRelativePosition));
    if (!CCParticleHelper::IsEqual(m_vEmitDirection, kDefaultDirection))
        AddText(element, "direction", CCParticleHelper::ToString(m_vEmitDirection));
    if (m_bForceEmit) AddText(element, "force_emit", "true");
    if (m_bParticlesLiveForever) AddText(element, "live_forever", "true");
}

}  // namespace kite
