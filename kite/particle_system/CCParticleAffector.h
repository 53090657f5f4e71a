// CCParticleAffector: what a technique asks of an affector, and the settings
// every affector shares. The technique keeps its affectors in weight order
// and once a frame lets each walk the active particles (ProcessParticles);
// each new particle is offered to every affector that admits it.
//
// This base admits every particle that has time left to live and changes
// nothing; the affector classes do the work in EffectParticle.
#pragma once

#include <list>
#include <string>

#include "kite/particle_system/CCParticleAttribute.h"

namespace kite {

class CCParticle;
class CCParticleTechnique;

class CCParticleAffector : public CCParticleAttribute {
public:
    explicit CCParticleAffector(CCParticleTechnique* technique);
    ~CCParticleAffector() override;

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override;

    // The work on one particle; the base does nothing.
    virtual void EffectParticle(CCParticle* particle, float timeElapsed);
    // Common settings into an affector of the same class.
    virtual void CopyAttributesTo(CCParticleAffector* target);
    virtual bool IsFitParticle(CCParticle* particle);
    virtual void InitParticle(CCParticle* particle);
    virtual void PreAffector(float timeElapsed);
    virtual void SaveScript(engine_sdk::TiXmlElement* element);
    virtual unsigned long GetAffectorWeight() const { return m_uWeight; }
    virtual void ResetData() { m_fClock = 0.0f; }

    // Once a frame: PreAffector, then EffectParticle on every admitted
    // active particle, while enabled.
    void ProcessParticles(float timeElapsed);

    CCParticleTechnique* GetParent() const { return m_pTechnique; }
    void SetParent(CCParticleTechnique* technique) { m_pTechnique = technique; }
    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    const std::string& GetType() const { return m_strType; }
    void SetType(const std::string& type) { m_strType = type; }
    void SetEnable(bool enabled) { m_bEnabled = enabled; }
    bool IsEnable() const { return m_bEnabled; }

protected:
    std::string m_strType;
    std::string m_strName;
    CCParticleTechnique* m_pTechnique;  // not owned
    float m_fClock;
    bool m_bEnabled;
    // Fixes the place in the technique's order; set by the subclass.
    unsigned long m_uWeight;
};

class CCParticleAffectorFactory {
public:
    virtual ~CCParticleAffectorFactory() = default;
    virtual std::string GetType() const = 0;
    // A new affector for the technique, owned by the caller.
    virtual CCParticleAffector* CreateAffector(CCParticleTechnique* technique) = 0;
};

}  // namespace kite
