// CCParticlePointEmitter ("Point"): every particle starts at the relative
// position, inside the base's cone. No settings of its own.
#pragma once

#include "kite/particle_system/CCParticleEmitter.h"

namespace kite {

class CCParticlePointEmitter : public CCParticleEmitter {
public:
    explicit CCParticlePointEmitter(CCParticleTechnique* technique) : CCParticleEmitter(technique) {
        SetEmitterType("Point");
    }
};

class CCParticlePointEmitterFactory : public CCParticleEmitterFactory {
public:
    std::string GetType() const override { return "Point"; }
    CCParticleEmitter* CreateEmitter(CCParticleTechnique* technique) override {
        return new CCParticlePointEmitter(technique);
    }
};

}  // namespace kite
