/*
 * Gives a particle record its defaults, keeps the performance module's live-object count in step
 * with construction and destruction, and copies a record's motion and lifetime state into another
 * record.
 */
#include "kite/particle_system/CCParticle.h"

#include "kite/stat/PerformanceModule.h"

namespace kite {

// Defaults: a visual particle at the origin, at rest, opaque white, with ten seconds of life, the
// full texture rectangle and no emitter.
CCParticle::CCParticle()
    : m_nParticleType(PT_VISUAL),
      m_vPosition{0, 0, 0},
      m_vDirection{0, 0, 0},
      m_fTimeToLive(10.0f),
      m_fTotalTimeToLive(10.0f),
      m_bLiveForever(false),
      m_fRotation(0.0f),
      m_Color{1, 1, 1, 1},
      m_bEnabled(true),
      m_fWidth(0.0f),
      m_fHeight(0.0f),
      m_fDepth(0.0f),
      m_pEmitter(nullptr),
      m_fTexLeft(0.0f),
      m_fTexTop(0.0f),
      m_fTexRight(1.0f),
      m_fTexBottom(1.0f),
      m_nRendererSlot(0),
      m_nTexFrameOffset(-1) {
    PerformanceModule::sharePerformance()->ObjIncrease("Partical");
}

CCParticle::~CCParticle() { PerformanceModule::sharePerformance()->ObjDecrease("Partical"); }

void CCParticle::CopyAttributesTo(CCParticle* target) {
    // A null target is ignored.
    if (!target) return;
    target->m_nParticleType = m_nParticleType;
    target->m_vPosition = m_vPosition;
    target->m_vDirection = m_vDirection;
    target->m_fTimeToLive = m_fTimeToLive;
    target->m_fTotalTimeToLive = m_fTotalTimeToLive;
    target->m_fRotation = m_fRotation;
    target->m_Color = m_Color;
    target->m_pEmitter = m_pEmitter;
}

}  // namespace kite
