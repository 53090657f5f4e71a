// CCPathFollowerAffector ("PathFollower", weight 10): puts every particle
// on one spline path by its age, so that all particles travel the same path
// over their lives: age fraction 0 at the first point, 1 at the last. Every
// segment takes an equal share of the life, whatever its length. The points
// are in the particles' own coordinates (the technique's in local space, the
// world's otherwise). An empty path leaves particles where they are.
//
// Settings: "pf_pos" appends one point ("X Y Z", missing components 0);
// "pf_pos_list" ("X Y Z|X Y Z|...") replaces the path, a point's missing
// components taken from the point before it. Read back as "pf_pos_list".
#pragma once

#include <string>

#include "kite/particle_system/CCParticleAffector.h"
#include "kite/support/CCSpline.h"

namespace kite {

class CCPathFollowerAffector : public CCParticleAffector {
public:
    explicit CCPathFollowerAffector(CCParticleTechnique* technique);

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    void EffectParticle(CCParticle* particle, float timeElapsed) override;
    void CopyAttributesTo(CCParticleAffector* target) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;

    const CCSimpleSpline& GetSpline() const { return m_Spline; }

private:
    // Appends a point unless the path is full.
    void AddPoint(const kmVec3& point);

    CCSimpleSpline m_Spline;
};

class CCPathFollowerAffectorFactory : public CCParticleAffectorFactory {
public:
    std::string GetType() const override { return "PathFollower"; }
    CCParticleAffector* CreateAffector(CCParticleTechnique* technique) override {
        return new CCPathFollowerAffector(technique);
    }
};

}  // namespace kite
