// CCParticleLineEmitter ("Line"): particles start on the segment from the
// start point along the line vector, at a random place or stepping on by
// the increment:
//
//   start o----x----x----x----o end      x: stepped particles
//               inc
//
// A stepped particle lies one increment beyond the current point; the one
// that reaches or passes the end is still placed, then the stepping starts
// over at the start point. The current point lives as long as the emitter
// (ResetData keeps it); "start_point" and a copy restart it.
#pragma once

#include "kite/particle_system/CCParticleEmitter.h"

namespace kite {

class CCParticleLineEmitter : public CCParticleEmitter {
public:
    static constexpr bool DEFAULT_RANDOM = true;
    static constexpr float DEFAULT_INC = 0.5f;

    explicit CCParticleLineEmitter(CCParticleTechnique* technique);

    void InitParticlePos(CCParticle* particle) override;
    void CopyAttributesTo(CCParticleEmitter* target) override;
    using CCParticleEmitter::CopyAttributesTo;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;

    // Start point and line vector; the stepping restarts at the start.
    void SetLinePostion(const kmVec3& start, const kmVec3& line);
    void SetRandomized(bool randomized) { m_bRandomized = randomized; }
    void SetIncrement(float increment) { m_fIncrement = increment; }

private:
    kmVec3 m_vStartPoint;
    kmVec3 m_vEndPoint;
    kmVec3 m_vLineVector;
    kmVec3 m_vUnitDirection;
    kmVec3 m_vCurrentPoint;
    bool m_bRandomized;
    float m_fIncrement;
};

class CCParticleLineEmitterFactory : public CCParticleEmitterFactory {
public:
    std::string GetType() const override { return "Line"; }
    CCParticleEmitter* CreateEmitter(CCParticleTechnique* technique) override {
        return new CCParticleLineEmitter(technique);
    }
};

}  // namespace kite
