// CCParticlePositionEmitter ("Position"): particles start at points of a
// list (relative to the relative position), drawn at random or taken in
// turn. "position" appends one point (in this class it is no longer the
// base's relative position, though reading "position" still answers that);
// "position_list" replaces the whole list:
//
//   <position_list>0 0 0|10 0 0| 20 0 0 |</position_list>
//
// An empty list places nothing: the particle keeps the position its record
// had. The next point in turn lives as long as the emitter (ResetData keeps
// it); replacing the list or copying restarts it at the first point.
#pragma once

#include <vector>

#include "kite/particle_system/CCParticleEmitter.h"

namespace kite {

class CCParticlePositionEmitter : public CCParticleEmitter {
public:
    static constexpr bool DEFAULT_RANDOM = true;

    explicit CCParticlePositionEmitter(CCParticleTechnique* technique);

    void InitParticlePos(CCParticle* particle) override;
    void CopyAttributesTo(CCParticleEmitter* target) override;
    using CCParticleEmitter::CopyAttributesTo;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;

    void AddPosition(const kmVec3& position) { m_vPositions.push_back(position); }
    void SetRandom(bool random) { m_bRandom = random; }
    const std::vector<kmVec3>& GetPositions() const { return m_vPositions; }

private:
    std::vector<kmVec3> m_vPositions;
    bool m_bRandom;
    unsigned int m_nNextIndex;
};

class CCParticlePositionEmitterFactory : public CCParticleEmitterFactory {
public:
    std::string GetType() const override { return "Position"; }
    CCParticleEmitter* CreateEmitter(CCParticleTechnique* technique) override {
        return new CCParticlePositionEmitter(technique);
    }
};

}  // namespace kite
