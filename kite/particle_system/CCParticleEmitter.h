// CCParticleEmitter: what a technique asks of an emitter, and the settings
// every emitter shape shares. This base emits nothing; the shapes decide how
// many particles a frame brings and where they start.
//
// An emitter is also a particle: a technique may emit copies of one emitter
// (its name given as another emitter's "emitted_name"), which then fly, age
// and die while they emit particles of their own.
#pragma once

#include <string>

#include "kite/kazmath/vec3.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleAttribute.h"

namespace kite {

class CCParticleTechnique;

class CCParticleEmitter : public CCParticle, public CCParticleAttribute {
public:
    explicit CCParticleEmitter(CCParticleTechnique* technique);
    ~CCParticleEmitter() override;

    // How many particles the emitter wants this frame; also kept as the last
    // create count. The base wants none.
    virtual unsigned short GetEmissionCount(float timeElapsed);
    unsigned short GetLastCreateCount() const { return m_nLastCreateCount; }

    // Sets up a new particle: emitter, start position and direction, colour,
    // life and size.
    virtual void InitParticle(CCParticle* particle);
    virtual void CopyAttributesTo(CCParticleEmitter* target);
    using CCParticle::CopyAttributesTo;
    virtual void SaveScript(engine_sdk::TiXmlElement* element);
    // Enabled again, counts and clocks cleared.
    virtual void ResetData();

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override;

    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    const std::string& GetEmitterType() const { return m_strEmitterType; }
    const std::string& GetEmittedName() const { return m_strEmittedName; }
    void SetEmittedName(const std::string& name) { m_strEmittedName = name; }
    bool IsEmitted() const { return m_bEmitted; }
    void SetEmitted(bool emitted) { m_bEmitted = emitted; }
    bool IsForceEmit() const { return m_bForceEmit; }
    void SetForceEmit(bool force) { m_bForceEmit = force; }
    bool IsLiveForever() const { return m_bParticlesLiveForever; }
    void SetLiveForever(bool forever) { m_bParticlesLiveForever = forever; }
    CCParticleTechnique* GetParent() const { return m_pTechnique; }
    void SetParent(CCParticleTechnique* technique) { m_pTechnique = technique; }
    // Where particles start, in the technique's space; an emitted copy's
    // follows the copy as it flies.
    const kmVec3& GetRelativePosition() const { return m_vRelativePosition; }
    void SetRelativePosition(const kmVec3& position) { m_vRelativePosition = position; }
    const kmVec3& GetDirection() const { return m_vEmitDirection; }
    void SetParticleDirection(const kmVec3& direction);

protected:
    // Set by each shape's constructor.
    void SetEmitterType(const std::string& type) { m_strEmitterType = type; }

    CCParticleTechnique* m_pTechnique;  // not owned
    std::string m_strEmitterType;
    std::string m_strName;
    std::string m_strEmittedName;
    kmVec3 m_vEmitDirection;
    kmVec3 m_vRelativePosition;
    float m_fVelocity;
    float m_fLiveTime;
    bool m_bEmitted;
    bool m_bForceEmit;
    bool m_bParticlesLiveForever;
    unsigned short m_nLastCreateCount;
};

// Makes the emitters of one shape, registered by type name with the data
// manager.
class CCParticleEmitterFactory {
public:
    virtual ~CCParticleEmitterFactory() = default;
    virtual std::string GetType() const = 0;
    // A new emitter for the technique, owned by the caller.
    virtual CCParticleEmitter* CreateEmitter(CCParticleTechnique* technique) = 0;
};

}  // namespace kite
