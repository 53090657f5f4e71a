// CCEmittedPSParticleRenderer ("EmittedPS"): every visual particle of a
// technique carries a whole effect made from a named template
// ("ps_template"), placed at the particle and turned and scaled with the
// technique.
//
// The renderer keeps a pool of effects, as many as the technique's quota but
// at most 20, made once with CCMyParticleSystem::Create in the carrying
// effect's game scene (render group 11) and kept hidden and disabled until a
// particle borrows one. A borrowed effect is enabled (its time starts at 0),
// shown, and given a fixed world transform each draw; it updates on its own
// schedule and draws from its own render groups, so this renderer makes no
// GL call. When the particle dies its effect is reset, hidden and disabled
// for the next particle. Particles the pool cannot serve carry nothing.
//
// Effects carrying each other: an effect never carries copies of itself, and
// while a pool is being made the templates of the effects making theirs are
// remembered; a pool that would carry one of them, or be made more than
// three levels deep, is not made ("EmittedPS: NAME nested too deep", level
// 1). So A carrying B carrying A ends with the inner B carrying nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/particle_system/CCParticleRenderer.h"

namespace kite {

class CCMyParticleSystem;

class CCEmittedPSParticleRenderer : public CCParticleRenderer {
public:
    KITE_MEM_POOL_DECLARE();

    // Each carried effect is a whole effect of its own; the pool stays small.
    static constexpr unsigned long kMaxSystems = 20;
    // How many pools may be in the making one inside another.
    static constexpr size_t kMaxNesting = 3;

    explicit CCEmittedPSParticleRenderer(CCParticleTechnique* technique);
    ~CCEmittedPSParticleRenderer() override;

    // "ps_template": on a template technique only the name is kept.
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    void CopyAttributesTo(CCParticleRenderer* target) override;
    void Draw(std::list<CCParticle*>& particles) override;
    void NotifyParticleQuota(unsigned long quota) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    void ParticleExpired(CCParticle* particle) override;
    void ResetData() override;
    virtual bool CanRender() const { return m_bCanRender; }

    // A new name empties the pool and makes a new one; the name the renderer
    // has, or the carrying effect's own, changes nothing.
    void SetPSTemplate(const std::string& name);
    const std::string& GetPSTemplate() const { return m_strTemplateName; }
    // Makes effects until the pool holds the quota; never shrinks it.
    void Init();
    // Takes every effect out of its scene, hidden and disabled, and lets it
    // go.
    void Clear();
    // The first effect not shown, looking from the next slot on; -1 when
    // all are lent.
    int FindFirstNoneVisible();

    const std::vector<CCMyParticleSystem*>& GetSystems() const { return m_vSystems; }

private:
    // Retained, one reference each.
    std::vector<CCMyParticleSystem*> m_vSystems;
    std::string m_strTemplateName;
    uint32_t m_uNextSlot;
    bool m_bCanRender;
};

class CCEmittedPSParticleRendererFactory : public CCParticleRendererFactory {
public:
    std::string GetType() const override { return "EmittedPS"; }
    CCParticleRenderer* CreateRenderer(CCParticleTechnique* technique) override;
};

}  // namespace kite
