#include "kite/particle_system/CCEmittedPSParticleRenderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kite/kazmath/mat4.h"
#include "kite/kazmath/vec3.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// The carrying effects' template names of the pools being made right now,
// outermost first. Making a pool creates effects, whose copying makes their
// own pools inside this one's, so effects that carry each other would make
// pools without end.
std::vector<std::string>& PoolsInTheMaking() {
    static std::vector<std::string>* names = new std::vector<std::string>();
    return *names;
}

}  // namespace

CCEmittedPSParticleRenderer::CCEmittedPSParticleRenderer(CCParticleTechnique* technique)
    : CCParticleRenderer(technique), m_uNextSlot(0), m_bCanRender(false) {
    m_strRendererType = "EmittedPS";
}

CCEmittedPSParticleRenderer::~CCEmittedPSParticleRenderer() { Clear(); }

// ----- settings

bool CCEmittedPSParticleRenderer::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (std::strcmp(name, "ps_template") != 0) return CCParticleRenderer::SetAttribute(name, value);
    if (!m_pTechnique || m_pTechnique->IsTemplate())
        m_strTemplateName = value;
    else
        SetPSTemplate(value);
    return true;
}

bool CCEmittedPSParticleRenderer::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    if (std::strcmp(name, "ps_template") != 0) return CCParticleRenderer::GetAttribute(name, buffer, size);
    if (buffer && size) std::snprintf(buffer, size, "%s", m_strTemplateName.c_str());
    return true;
}

void CCEmittedPSParticleRenderer::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleRenderer::SaveScript(element);
    if (m_strTemplateName.empty()) return;
    engine_sdk::TiXmlElement child("ps_template");
    child.InsertEndChild(engine_sdk::TiXmlText(m_strTemplateName.c_str()));
    element->InsertEndChild(child);
}

void CCEmittedPSParticleRenderer::CopyAttributesTo(CCParticleRenderer* target) {
    if (!target) return;
    CCParticleRenderer::CopyAttributesTo(target);
    if (CCEmittedPSParticleRenderer* emitted = dynamic_cast<CCEmittedPSParticleRenderer*>(target))
        emitted->SetPSTemplate(m_strTemplateName);
}

void CCEmittedPSParticleRenderer::NotifyParticleQuota(unsigned long quota) {
    if (quota == m_uParticleQuota) return;
    m_uParticleQuota = std::min(quota, kMaxSystems);
    if (m_pTechnique && !m_pTechnique->IsTemplate()) Init();
}

void CCEmittedPSParticleRenderer::SetPSTemplate(const std::string& name) {
    if (name == m_strTemplateName) return;
    CCMyParticleSystem* carrier = m_pTechnique ? m_pTechnique->GetParentSystem() : nullptr;
    if (carrier && carrier->GetTemplateName() == name) return;
    m_strTemplateName = name;
    // A template's renderer keeps the name for its copies and makes nothing.
    if (!m_pTechnique || m_pTechnique->IsTemplate()) return;
    Clear();
    // Particles that held effects of the old pool would keep showing the
    // new effect in their slot, never enabled: they borrow afresh instead.
    if (m_pTechnique->GetRender() == this) {
        for (CCParticle* particle : m_pTechnique->GetActiveParticles())
            if (particle->m_nParticleType == CCParticle::PT_VISUAL) particle->m_nRendererSlot = -1;
    }
    m_bCanRender = !name.empty();
    if (m_bCanRender) Init();
}

// ----- the pool

void CCEmittedPSParticleRenderer::Init() {
    // Without a name there is nothing to ask for ("<script root>.xml").
    if (m_strTemplateName.empty() || m_vSystems.size() >= m_uParticleQuota) return;
    std::vector<std::string>& making = PoolsInTheMaking();
    if (making.size() >= kMaxNesting || std::find(making.begin(), making.end(), m_strTemplateName) != making.end()) {
        CCLog(kLogError, "EmittedPS: %s nested too deep", m_strTemplateName.c_str());
        return;
    }
    CCMyParticleSystem* carrier = m_pTechnique ? m_pTechnique->GetParentSystem() : nullptr;
    making.push_back(carrier ? carrier->GetTemplateName() : std::string());
    CCGameScene* scene = carrier ? carrier->GetGameScene() : nullptr;
    while (m_vSystems.size() < m_uParticleQuota) {
        CCMyParticleSystem* system = CCMyParticleSystem::Create(m_strTemplateName, scene);
        if (!system) break;
        system->setVisible(false);
        system->SetEnabled(false);
        system->retain();
        m_vSystems.push_back(system);
    }
    making.pop_back();
}

void CCEmittedPSParticleRenderer::Clear() {
    std::vector<CCMyParticleSystem*> systems;
    systems.swap(m_vSystems);
    m_uNextSlot = 0;
    for (CCMyParticleSystem* system : systems) {
        // Out of the scene as well: left in render group 11, a lent effect
        // would go on running and showing with nobody to hide it.
        system->setVisible(false);
        system->SetEnabled(false);
        if (system->getParent()) system->removeFromParentAndCleanup(true);
        system->release();
    }
}

int CCEmittedPSParticleRenderer::FindFirstNoneVisible() {
    const size_t count = m_vSystems.size();
    if (m_uNextSlot >= count) m_uNextSlot = 0;
    for (size_t looked = 0; looked < count; ++looked) {
        if (!m_vSystems[m_uNextSlot]->isVisible()) return static_cast<int>(m_uNextSlot);
        m_uNextSlot = m_uNextSlot + 1 >= count ? 0 : m_uNextSlot + 1;
    }
    return -1;
}

// ----- particles

void CCEmittedPSParticleRenderer::Draw(std::list<CCParticle*>& particles) {
    if (!CanRender() || !m_pTechnique) return;
    const kmMat4 derived = m_pTechnique->GetDerivedMatrix();
    const bool local = m_pTechnique->IsLocalSpace();
    for (CCParticle* particle : particles) {
        if (particle->m_nParticleType != CCParticle::PT_VISUAL) continue;
        if (particle->m_nRendererSlot < 0) {
            const int slot = FindFirstNoneVisible();
            // All lent: later particles wait as well, so that the pool goes
            // to particles in list order.
            if (slot < 0) break;
            particle->m_nRendererSlot = slot;
            m_vSystems[slot]->SetEnabled(true);
            m_vSystems[slot]->setVisible(true);
        }
        if (static_cast<size_t>(particle->m_nRendererSlot) >= m_vSystems.size()) continue;
        CCMyParticleSystem* system = m_vSystems[particle->m_nRendererSlot];
        system->setVisible(true);
        // The technique's turn and scale, at the particle: in world space the
        // position is a world position already, in local space it is carried
        // through the technique's transform.
        kmMat4 placed = derived;
        kmVec3 at = particle->m_vPosition;
        if (local) kmVec3Transform(&at, &particle->m_vPosition, &derived);
        placed.mat[12] = at.x;
        placed.mat[13] = at.y;
        placed.mat[14] = at.z;
        system->SetWorldTransform(placed);
    }
}

void CCEmittedPSParticleRenderer::ParticleExpired(CCParticle* particle) {
    if (!particle || particle->m_nRendererSlot < 0 ||
        static_cast<size_t>(particle->m_nRendererSlot) >= m_vSystems.size())
        return;
    CCMyParticleSystem* system = m_vSystems[particle->m_nRendererSlot];
    system->ResetData();
    system->setVisible(false);
    system->SetEnabled(false);
    particle->m_nRendererSlot = -1;
}

void CCEmittedPSParticleRenderer::ResetData() {
    m_uNextSlot = 0;
    for (CCMyParticleSystem* system : m_vSystems) {
        system->ResetData();
        system->setVisible(false);
        system->SetEnabled(false);
    }
}

// ----- factory

CCParticleRenderer* CCEmittedPSParticleRendererFactory::CreateRenderer(CCParticleTechnique* technique) {
    return new CCEmittedPSParticleRenderer(technique);
}

}  // namespace kite
