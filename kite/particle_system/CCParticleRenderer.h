// CCParticleRenderer: what a technique asks of its one renderer (take the
// quota, follow the particles, hold expiring ones while they fade, draw) and
// the settings every renderer shares: the texture, the material type and the
// additive blend's alpha factor. The base draws nothing.
#pragma once

#include <list>
#include <string>

#include "kite/particle_system/CCParticleAttribute.h"

namespace kite {

class CCParticle;
class CCParticleTechnique;

typedef int MaterialType;

class CCParticleRenderer : public CCParticleAttribute {
public:
    static const MaterialType DEFAULT_MAT_TYPE = 0;
    static constexpr float DEFAULT_RATIO = 0.0f;

    explicit CCParticleRenderer(CCParticleTechnique* technique);
    ~CCParticleRenderer() override;

    // "texture_name" (on a template only the name is kept), "mat_type",
    // "add_power_ratio"; "full_tex_name" can only be read.
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override;

    virtual void CopyAttributesTo(CCParticleRenderer* target);
    virtual void Draw(std::list<CCParticle*>& particles);
    virtual void NotifyParticleQuota(unsigned long quota) { m_uParticleQuota = quota; }
    virtual void NotityLocalSpace(bool) {}
    // The name, and the full path below the data manager's texture root.
    virtual void SetMaterialTexture(const std::string& name);
    virtual void SaveScript(engine_sdk::TiXmlElement* element);
    virtual void ParticleExpired(CCParticle*) {}
    virtual void SetMaterialType(MaterialType type) { m_nMaterialType = type; }
    virtual void ResetData() {}
    virtual void UpdateParticleSystem(std::list<CCParticle*>& particles, float timeElapsed);
    // True keeps an expiring particle in the active list this frame.
    virtual bool FadeOutParticle(CCParticle* particle, float timeElapsed);

    const std::string& GetRendererType() const { return m_strRendererType; }
    const std::string& GetTextureName() const { return m_strTextureName; }
    const std::string& GetFullTexturePath() const { return m_strFullTexturePath; }
    MaterialType GetMaterialType() const { return m_nMaterialType; }
    float GetAddPowerRatio() const { return m_fAddPowerRatio; }
    unsigned long GetParticleQuota() const { return m_uParticleQuota; }
    CCParticleTechnique* GetParent() const { return m_pTechnique; }

protected:
    std::string m_strRendererType;
    CCParticleTechnique* m_pTechnique;  // not owned
    std::string m_strTextureName;
    std::string m_strFullTexturePath;
    MaterialType m_nMaterialType;
    unsigned long m_uParticleQuota;
    float m_fAddPowerRatio;
};

class CCParticleRendererFactory {
public:
    virtual ~CCParticleRendererFactory() = default;
    virtual std::string GetType() const = 0;
    // A new renderer for the technique, owned by the caller.
    virtual CCParticleRenderer* CreateRenderer(CCParticleTechnique* technique) = 0;
};

}  // namespace kite
