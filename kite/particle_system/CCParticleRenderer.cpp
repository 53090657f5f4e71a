/*
 * Holds the settings every renderer shares: the texture name and its full path, the material type
 * and the additive alpha factor. These are set, read and copied by name, and saved only when they
 * differ from their defaults. The hooks for the quota, updates, fading and drawing do nothing here
 * and are left to subclasses. Changes go through the virtual SetMaterialTexture and
 * SetMaterialType so that subclasses can react to them.
 */
#include "kite/particle_system/CCParticleRenderer.h"

#include <cstring>

#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/CCParticleTechnique.h"

namespace kite {

CCParticleRenderer::CCParticleRenderer(CCParticleTechnique* technique)
    : m_pTechnique(technique), m_nMaterialType(DEFAULT_MAT_TYPE), m_uParticleQuota(0), m_fAddPowerRatio(DEFAULT_RATIO) {}

CCParticleRenderer::~CCParticleRenderer() {}

bool CCParticleRenderer::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "texture_name")) {
        // A template, or a renderer without a technique, keeps only the name; a live renderer also
        // gets its full path.
        if (!m_pTechnique || m_pTechnique->IsTemplate())
            m_strTextureName = value;
        else
            SetMaterialTexture(value);
        return true;
    }
    if (!std::strcmp(name, "mat_type")) {
        SetMaterialType(CCParticleHelper::ParseInt(value));
        return true;
    }
    if (!std::strcmp(name, "add_power_ratio")) {
        m_fAddPowerRatio = CCParticleHelper::ParseFloat(value);
        return true;
    }
    // Unknown names return false here, with no further base to ask.
    return false;
}

bool CCParticleRenderer::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    std::string text;
    if (!std::strcmp(name, "texture_name"))
        text = m_strTextureName;
    else if (!std::strcmp(name, "mat_type"))
        text = CCParticleHelper::ToString(static_cast<int>(m_nMaterialType));
    else if (!std::strcmp(name, "full_tex_name"))
        text = m_strFullTexturePath;
    else if (!std::strcmp(name, "add_power_ratio"))
        text = CCParticleHelper::ToString(m_fAddPowerRatio);
    else
        return false;
    // Copies at most size - 1 characters and always terminates, e.g. size 4 and "abcdef" give
    // "abc". A null buffer or zero size still returns true.
    if (buffer && size) {
        std::strncpy(buffer, text.c_str(), size - 1);
        buffer[size - 1] = '\0';
    }
    return true;
}

bool CCParticleRenderer::SetDynAttrib(const char*, DynamicAttribute*) { return false; }

void CCParticleRenderer::CopyAttributesTo(CCParticleRenderer* target) {
    if (!target) return;
    // The target gets a full path even when the source is a template that kept only the name.
    target->SetMaterialTexture(m_strTextureName);
    target->SetMaterialType(m_nMaterialType);
    target->m_fAddPowerRatio = m_fAddPowerRatio;
}

void CCParticleRenderer::Draw(std::list<CCParticle*>&) {}

void CCParticleRenderer::SetMaterialTexture(const std::string& name) {
    m_strTextureName = name;
    // The full path is the data manager's texture root with the name appended directly.
    m_strFullTexturePath = CCParticleDataManager::SharedParticleDataMgr()->GetTextureRootPath() + name;
}

void CCParticleRenderer::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    // Each value becomes a child element holding one text node.
    auto add = [element](const char* name, const std::string& text) {
        engine_sdk::TiXmlElement child(name);
        child.InsertEndChild(engine_sdk::TiXmlText(text.c_str()));
        element->InsertEndChild(child);
    };
    // An empty texture name is not saved; the other two settings are saved only when they differ
    // from their defaults.
    if (!m_strTextureName.empty()) add("texture_name", m_strTextureName);
    if (!CCParticleHelper::IsEqual(static_cast<int>(m_nMaterialType), static_cast<int>(DEFAULT_MAT_TYPE)))
        add("mat_type", CCParticleHelper::ToString(static_cast<int>(m_nMaterialType)));
    if (!CCParticleHelper::IsEqual(m_fAddPowerRatio, DEFAULT_RATIO))
        add("add_power_ratio", CCParticleHelper::ToString(m_fAddPowerRatio));
}

void CCParticleRenderer::UpdateParticleSystem(std::list<CCParticle*>&, float) {}

// Returning false lets an expiring particle leave the active list at once.
bool CCParticleRenderer::FadeOutParticle(CCParticle*, float) { return false; }

}  // namespace kite
