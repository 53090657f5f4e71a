// CCParticle: the record of one particle. Techniques pool visual particles
// of this class; every emitter is one too, so that an emitter can itself be
// emitted and fly, age and die like a particle.
//
// The record is plain data that emitters fill, affectors change and renderers
// read; the technique moves records between its lists and never copies them.
#pragma once

#include "kite/cocoa/ccTypes.h"
#include "kite/kazmath/vec3.h"

namespace kite {

class CCParticleEmitter;

class CCParticle {
public:
    enum ParticleType { PT_VISUAL = 0, PT_EMITTER = 1 };

    // Counted as one "Partical" object by the performance module.
    CCParticle();
    virtual ~CCParticle();

    virtual void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    // Type, position, direction, both times, rotation, colour and emitter;
    // the size, flags, texture rectangle and slots stay the target's own.
    virtual void CopyAttributesTo(CCParticle* target);

    bool IsEnabled() const { return m_bEnabled; }

    int m_nParticleType;
    kmVec3 m_vPosition;
    // Motion per second: direction times speed.
    kmVec3 m_vDirection;
    float m_fTimeToLive;
    float m_fTotalTimeToLive;
    bool m_bLiveForever;
    float m_fRotation;
    ccColor4F m_Color;
    bool m_bEnabled;
    float m_fWidth;
    float m_fHeight;
    float m_fDepth;
    CCParticleEmitter* m_pEmitter;  // not owned
    float m_fTexLeft;
    float m_fTexTop;
    float m_fTexRight;
    float m_fTexBottom;
    // The renderer's per-particle slot; -1 none.
    int m_nRendererSlot;
    // The texture animation's frame offset; -1 none.
    int m_nTexFrameOffset;
};

}  // namespace kite
