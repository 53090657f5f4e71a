// Emitter, affector and renderer types for tests and kite_fx, so that
// techniques can be driven before the real shapes, affectors and renderers
// exist, with behaviour a test can predict exactly.
//
//   "TestEmitter"   "count": that many particles every frame; the n-th
//                   particle it emits (from 0, counted since its last reset)
//                   starts at (n, 0, 0) and moves by "dir" (units per second,
//                   default 1 0 0) for "life" seconds (default 1).
//   "TestAffector"  "weight": its place in the technique's order; notes
//                   "<name>.process" and "<name>.init" in Journal().
//   "TestRenderer"  keeps the active list of every UpdateParticleSystem while
//                   recording is on; "fade": holds an expiring particle that
//                   many seconds, counting its time to live below zero.
//
// RegisterFxTestTypes adds the three factories to the data manager (which
// owns them from then on).
#pragma once

#include <string>
#include <vector>

#include "kite/particle_system/CCParticleAffector.h"
#include "kite/particle_system/CCParticleEmitter.h"
#include "kite/particle_system/CCParticleRenderer.h"

namespace kite {
namespace test {

class TestEmitter : public CCParticleEmitter {
public:
    explicit TestEmitter(CCParticleTechnique* technique);

    unsigned short GetEmissionCount(float timeElapsed) override;
    void InitParticle(CCParticle* particle) override;
    void CopyAttributesTo(CCParticleEmitter* target) override;
    using CCParticleEmitter::CopyAttributesTo;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    void ResetData() override;
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;

    unsigned short m_nCount = 0;
    kmVec3 m_vDir = {1, 0, 0};
    float m_fLife = 1.0f;
    unsigned m_nEmitted = 0;
};

class TestAffector : public CCParticleAffector {
public:
    explicit TestAffector(CCParticleTechnique* technique);

    void PreAffector(float timeElapsed) override;
    void EffectParticle(CCParticle*, float) override {}
    void InitParticle(CCParticle* particle) override;
    void CopyAttributesTo(CCParticleAffector* target) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;

    // Every affector's calls, in order; off unless a test turns it on.
    static std::vector<std::string>& Journal();
    static bool& Journaling();
};

class TestRenderer : public CCParticleRenderer {
public:
    explicit TestRenderer(CCParticleTechnique* technique);

    void UpdateParticleSystem(std::list<CCParticle*>& particles, float timeElapsed) override;
    void Draw(std::list<CCParticle*>& particles) override { m_nDraws += particles.empty() ? 0 : 1; }
    bool FadeOutParticle(CCParticle* particle, float timeElapsed) override;
    void ParticleExpired(CCParticle* particle) override;
    void CopyAttributesTo(CCParticleRenderer* target) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;

    float m_fFade = 0.0f;
    unsigned m_nExpired = 0;
    unsigned m_nDraws = 0;
    // Each frame's active list, while Recording() is on.
    std::vector<std::vector<CCParticle*>> m_frames;
    static bool& Recording();
};

void RegisterFxTestTypes();

}  // namespace test
}  // namespace kite
