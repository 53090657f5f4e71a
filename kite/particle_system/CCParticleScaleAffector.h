// CCParticleScaleAffector ("Scale"): sets or grows the width, height and
// depth of visual particles over their lives.
//
//   all axes ("is_all_scale", default on): the "scale_xyz" rule drives all
//            three dimensions;
//   per axis: "scale_x", "scale_y", "scale_z" drive only the axes that were
//            given a rule (giving one marks the axis for good).
//   fixed ("scale_fixed"): a dimension becomes the rule's value; otherwise
//            it grows by value x seconds, never over the particle's last
//            remaining time.
//
// Rules are evaluated at the particle's age fraction; dimensions never go
// below 0. Emitted emitters are left alone.
#pragma once

#include <string>

#include "kite/particle_system/CCParticleAffector.h"

namespace kite {

class CCParticleScaleAffector : public CCParticleAffector {
public:
    static constexpr float DEFAULT_X_SCALE = 64.0f;
    static constexpr float DEFAULT_Y_SCALE = 64.0f;
    static constexpr float DEFAULT_Z_SCALE = 64.0f;
    static constexpr float DEFAULT_XYZ_SCALE = 64.0f;
    static constexpr bool DEFAULT_FIXED = false;

    explicit CCParticleScaleAffector(CCParticleTechnique* technique);
    ~CCParticleScaleAffector() override;

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override;
    void EffectParticle(CCParticle* particle, float timeElapsed) override;
    void CopyAttributesTo(CCParticleAffector* target) override;
    bool IsFitParticle(CCParticle* particle) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;

    // Each takes ownership (null allowed), deletes the rule it replaces and
    // marks its axis as given.
    void SetDynScaleX(DynamicAttribute* attribute);
    void SetDynScaleY(DynamicAttribute* attribute);
    void SetDynScaleZ(DynamicAttribute* attribute);
    // Takes ownership (null allowed) and deletes the rule it replaces.
    void SetDynScaleXYZ(DynamicAttribute* attribute);
    DynamicAttribute* GetDynScaleX() const { return m_pDynScaleX; }
    DynamicAttribute* GetDynScaleY() const { return m_pDynScaleY; }
    DynamicAttribute* GetDynScaleZ() const { return m_pDynScaleZ; }
    DynamicAttribute* GetDynScaleXYZ() const { return m_pDynScaleXYZ; }
    void SetXYZScale(bool all) { m_bAllScale = all; }
    void SetFixed(bool fixed) { m_bFixed = fixed; }

private:
    DynamicAttribute* m_pDynScaleX;
    DynamicAttribute* m_pDynScaleY;
    DynamicAttribute* m_pDynScaleZ;
    DynamicAttribute* m_pDynScaleXYZ;
    bool m_bGivenX = false;
    bool m_bGivenY = false;
    bool m_bGivenZ = false;
    bool m_bAllScale = true;
    bool m_bFixed = DEFAULT_FIXED;
};

class CCParticleScaleAffectorFactory : public CCParticleAffectorFactory {
public:
    std::string GetType() const override { return "Scale"; }
    CCParticleAffector* CreateAffector(CCParticleTechnique* technique) override {
        return new CCParticleScaleAffector(technique);
    }
};

}  // namespace kite
