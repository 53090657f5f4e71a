// CCParticleDeflectorAffector ("Deflector", weight 9): particles bounce off
// an infinite plane instead of crossing it. It looks at the move the
// technique is about to make (direction x elapsed, after every affector):
//
//        free side (the unit normal points here)
//    p .
//       \  h          the move m would end beyond the plane: the particle
//   -----*------ plane is put on it (h), then carried back by the rest of
//         \ .         the move (h - m) x bounce; its direction is mirrored
//          m          in the plane and scaled by the bounce
//
// "plane_bounce" is a rule over the particle's age fraction (default fixed
// 1). A particle already behind the plane, or not moving, is left alone; so
// is one moving along the plane while lying on it.
#pragma once

#include <string>

#include "kite/kazmath/vec3.h"
#include "kite/particle_system/CCParticleAffector.h"

namespace kite {

class CCParticleDeflectorAffector : public CCParticleAffector {
public:
    static const kmVec3 DEFAULT_POINT;   // (0, 0, 0)
    static const kmVec3 DEFAULT_NORMAL;  // (0, -1, 0)
    static constexpr float DEFAULT_BOUNCE = 1.0f;

    explicit CCParticleDeflectorAffector(CCParticleTechnique* technique);
    ~CCParticleDeflectorAffector() override;

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override;
    void EffectParticle(CCParticle* particle, float timeElapsed) override;
    void CopyAttributesTo(CCParticleAffector* target) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;

    void SetPlanePoint(const kmVec3& point);
    // A zero normal becomes (0, -1, 0).
    void SetPlaneNormal(const kmVec3& normal);
    // Takes ownership (null allowed) and deletes the rule it replaces.
    void SetDynBounce(DynamicAttribute* attribute);
    DynamicAttribute* GetDynBounce() const { return m_pDynBounce; }
    const kmVec3& GetPlanePoint() const { return m_vPlanePoint; }
    const kmVec3& GetPlaneNormal() const { return m_vPlaneNormal; }
    // d of the plane unit normal . x + d = 0.
    float GetPlaneDistance() const { return m_fPlaneDistance; }

private:
    void UpdateDistance();

    kmVec3 m_vPlanePoint;
    kmVec3 m_vPlaneNormal;
    kmVec3 m_vUnitNormal;
    DynamicAttribute* m_pDynBounce;
    float m_fPlaneDistance = 0.0f;
};

class CCParticleDeflectorAffectorFactory : public CCParticleAffectorFactory {
public:
    std::string GetType() const override { return "Deflector"; }
    CCParticleAffector* CreateAffector(CCParticleTechnique* technique) override {
        return new CCParticleDeflectorAffector(technique);
    }
};

}  // namespace kite
