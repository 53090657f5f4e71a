// The affectors that push particles about by changing their direction (the
// motion per second the technique adds after the affectors) or, for some
// settings, their position:
//
//   "LinearForce" (weight 0)  one force vector x strength over age; type 1
//                             ("froce_app") adds it over time, any other
//                             averages direction and force each frame.
//   "Randomiser"  (weight 0)  jitter of up to "max_deviation" x the
//                             technique's default particle size a second,
//                             on the direction or the position.
//   "Elasticity"  (weight 0)  a pull along the line between particle and
//                             technique growing with the squared distance;
//                             fast particles moving against it are damped.
//                             Particles younger than "time_start" are left.
//   "Vortex"      (weight 5)  turns position and direction about an axis
//                             through the technique ("vortex_vec"; any
//                             length, a zero axis turns nothing).
//   "Suction"     (weight 6)  draws particles toward a point of the
//                             technique; those within 8 units are retired
//                             unless "suction_cv".
//
// Strength rules are dynamic attributes evaluated at the particle's age
// fraction; without one the defaults 100 (force), 1 (vortex) and 64
// (suction) apply.
#pragma once

#include <string>

#include "kite/kazmath/quaternion.h"
#include "kite/kazmath/vec3.h"
#include "kite/particle_system/CCParticleAffector.h"

namespace kite {

class CCParticleLinearForceAffector : public CCParticleAffector {
public:
    typedef int ForceApplication;
    static const kmVec3 DEFAULT_FORCE_VEC;  // (0, -1, 0)
    static constexpr ForceApplication DEFAULT_FORCE_APP = 1;
    static constexpr float DEFAULT_FORCE = 100.0f;

    explicit CCParticleLinearForceAffector(CCParticleTechnique* technique);
    ~CCParticleLinearForceAffector() override;

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override;
    void EffectParticle(CCParticle* particle, float timeElapsed) override;
    void CopyAttributesTo(CCParticleAffector* target) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    // Takes ownership (null allowed) and deletes the rule it replaces.
    virtual void SetDynForce(DynamicAttribute* attribute);

    DynamicAttribute* GetDynForce() const { return m_pDynForce; }
    void SetForceVector(const kmVec3& force) { m_vForceVector = force; }
    void SetForceApplication(ForceApplication application) { m_nForceApplication = application; }

private:
    kmVec3 m_vForceVector;
    ForceApplication m_nForceApplication = DEFAULT_FORCE_APP;
    DynamicAttribute* m_pDynForce;
};

class CCParticleRandomiserAffector : public CCParticleAffector {
public:
    static constexpr bool DEFAULT_RANDOM = true;
    static const kmVec3 DEFAULT_DEVIATION;  // (1, 1, 1)

    explicit CCParticleRandomiserAffector(CCParticleTechnique* technique);

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    void EffectParticle(CCParticle* particle, float timeElapsed) override;
    void CopyAttributesTo(CCParticleAffector* target) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;

    void SetRandomDirection(bool direction) { m_bRandomDirection = direction; }
    void SetMaxDeviation(const kmVec3& deviation) { m_vMaxDeviation = deviation; }

private:
    bool m_bRandomDirection = DEFAULT_RANDOM;
    kmVec3 m_vMaxDeviation;
};

class CCParticleElasticityAffector : public CCParticleAffector {
public:
    static constexpr float DEFAULT_REVERSE_LIMIT = 32.0f;
    static constexpr float DEFAULT_DISTANCE_FACTOR = 0.0075f;
    static constexpr float DEFAULT_START_TIME = 0.4f;
    static constexpr float DEFAULT_REVERSE_FACTOR = 0.95f;
    static constexpr float DEFAULT_OFFSET_RADIUS = 48.0f;

    explicit CCParticleElasticityAffector(CCParticleTechnique* technique);

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    void EffectParticle(CCParticle* particle, float timeElapsed) override;
    void CopyAttributesTo(CCParticleAffector* target) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;

    void SetReverseLimit(float limit) { m_fReverseLimit = limit; }
    void SeDistanceFactor(float factor) { m_fDistanceFactor = factor; }
    void SetTimeStart(float seconds) { m_fTimeStart = seconds; }
    void SetReverseFactor(float factor) { m_fReverseFactor = factor; }
    void SetOffsetRadius(float radius) { m_fOffsetRadius = radius; }

private:
    float m_fReverseLimit = DEFAULT_REVERSE_LIMIT;
    float m_fDistanceFactor = DEFAULT_DISTANCE_FACTOR;
    float m_fTimeStart = DEFAULT_START_TIME;
    float m_fReverseFactor = DEFAULT_REVERSE_FACTOR;
    float m_fOffsetRadius = DEFAULT_OFFSET_RADIUS;
};

class CCParticleVortexAffector : public CCParticleAffector {
public:
    static const kmVec3 DEFAULT_ROTATION_VECTOR;  // (0, 0, 1)
    static constexpr float DEFAULT_ROTATION_SPEED = 60.0f;

    explicit CCParticleVortexAffector(CCParticleTechnique* technique);
    ~CCParticleVortexAffector() override;

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override;
    void EffectParticle(CCParticle* particle, float timeElapsed) override;
    void CopyAttributesTo(CCParticleAffector* target) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;

    void SetRotVector(const kmVec3& axis) { m_vRotationVector = axis; }
    // Takes ownership (null allowed) and deletes the rule it replaces.
    void SetDynRotSpeed(DynamicAttribute* attribute);
    DynamicAttribute* GetDynRotSpeed() const { return m_pDynRotationSpeed; }

private:
    kmVec3 m_vRotationVector;
    kmQuaternion m_Rotation;
    DynamicAttribute* m_pDynRotationSpeed;
};

class CCParticleSuctionAffector : public CCParticleAffector {
public:
    typedef int SuctionType;
    static const kmVec3 DEFAULT_SUCTION_POS;  // (0, 0, 0)
    static constexpr bool DEFAULT_COLLIDE_VISIBLE = false;
    static constexpr float DEFAULT_SUCTION = 64.0f;

    explicit CCParticleSuctionAffector(CCParticleTechnique* technique);
    ~CCParticleSuctionAffector() override;

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override;
    void EffectParticle(CCParticle* particle, float timeElapsed) override;
    void CopyAttributesTo(CCParticleAffector* target) override;
    // The centre carried into the world through the technique's transform.
    void PreAffector(float timeElapsed) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;

    void SetSuctionPos(const kmVec3& position) { m_vSuctionPos = position; }
    void SetCollideVisible(bool visible) { m_bCollideVisible = visible; }
    void SetSucType(SuctionType type) { m_nSuctionType = type; }
    // Takes ownership (null allowed) and deletes the rule it replaces.
    void SetDynSuction(DynamicAttribute* attribute);
    DynamicAttribute* GetDynSuction() const { return m_pDynSuction; }

private:
    kmVec3 m_vSuctionPos;
    bool m_bCollideVisible = DEFAULT_COLLIDE_VISIBLE;
    DynamicAttribute* m_pDynSuction;
    kmVec3 m_vDerivedSuctionPos;
    SuctionType m_nSuctionType = 1;
};

#define KITE_AFFECTOR_FACTORY(Class, TypeName)                                                              \
    class Class##Factory : public CCParticleAffectorFactory {                                               \
    public:                                                                                                 \
        std::string GetType() const override { return TypeName; }                                          \
        CCParticleAffector* CreateAffector(CCParticleTechnique* technique) override {                       \
            return new Class(technique);                                                                    \
        }                                                                                                   \
    };

KITE_AFFECTOR_FACTORY(CCParticleLinearForceAffector, "LinearForce")
KITE_AFFECTOR_FACTORY(CCParticleRandomiserAffector, "Randomiser")
KITE_AFFECTOR_FACTORY(CCParticleElasticityAffector, "Elasticity")
KITE_AFFECTOR_FACTORY(CCParticleVortexAffector, "Vortex")
KITE_AFFECTOR_FACTORY(CCParticleSuctionAffector, "Suction")

#undef KITE_AFFECTOR_FACTORY

}  // namespace kite
