// The eleven preset particle systems: quad systems that configure
// themselves in code, with the built-in picture as their texture (the
// texture cache's "__firePngData", made from CCParticleFirePng on first
// use). Positions come from the window size in points. All use the gravity
// mode and keep their start size; their emission rate is total / life,
// but the explosion's (total / duration), the snow's (10) and the rain's
// (20). A preset whose picture cannot be made has no texture and the blend
// function setBlendAdditive gives a system without one.
//
// Main thread only.
#pragma once

#include "kite/particle_nodes/CCParticleSystemQuad.h"

namespace kite {

class CCTexture2D;

// The built-in picture shared by the presets.
class CCParticlePresetTexture {
public:
    // The cached texture, made on first use; null when it cannot be made.
    static CCTexture2D* getDefaultTexture();
    // Replaces the picture's bytes (null puts the built-in ones back), so
    // that tests can see a picture that does not decode.
    static void setImageBytes(const unsigned char* bytes, unsigned int length);
};

// A fire rising from a wide base.
class CCParticleFire : public CCParticleSystemQuad {
public:
    static constexpr unsigned int kDefaultTotalParticles = 250;
    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleFire* create();
    static CCParticleFire* node() { return create(); }
    static CCParticleFire* createWithTotalParticles(unsigned int numberOfParticles);
    bool init() override { return initWithTotalParticles(kDefaultTotalParticles); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// Sparks thrown up and falling back.
class CCParticleFireworks : public CCParticleSystemQuad {
public:
    static constexpr unsigned int kDefaultTotalParticles = 1500;
    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleFireworks* create();
    static CCParticleFireworks* node() { return create(); }
    static CCParticleFireworks* createWithTotalParticles(unsigned int numberOfParticles);
    bool init() override { return initWithTotalParticles(kDefaultTotalParticles); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// A glowing ball.
class CCParticleSun : public CCParticleSystemQuad {
public:
    static constexpr unsigned int kDefaultTotalParticles = 350;
    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleSun* create();
    static CCParticleSun* node() { return create(); }
    static CCParticleSun* createWithTotalParticles(unsigned int numberOfParticles);
    bool init() override { return initWithTotalParticles(kDefaultTotalParticles); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// Particles spiralling inwards.
class CCParticleGalaxy : public CCParticleSystemQuad {
public:
    static constexpr unsigned int kDefaultTotalParticles = 200;
    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleGalaxy* create();
    static CCParticleGalaxy* node() { return create(); }
    static CCParticleGalaxy* createWithTotalParticles(unsigned int numberOfParticles);
    bool init() override { return initWithTotalParticles(kDefaultTotalParticles); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// Petals curling out of the centre.
class CCParticleFlower : public CCParticleSystemQuad {
public:
    static constexpr unsigned int kDefaultTotalParticles = 250;
    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleFlower* create();
    static CCParticleFlower* node() { return create(); }
    static CCParticleFlower* createWithTotalParticles(unsigned int numberOfParticles);
    bool init() override { return initWithTotalParticles(kDefaultTotalParticles); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// A ball trailing up and to the left.
class CCParticleMeteor : public CCParticleSystemQuad {
public:
    static constexpr unsigned int kDefaultTotalParticles = 150;
    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleMeteor* create();
    static CCParticleMeteor* node() { return create(); }
    static CCParticleMeteor* createWithTotalParticles(unsigned int numberOfParticles);
    bool init() override { return initWithTotalParticles(kDefaultTotalParticles); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// A spiral that winds in.
class CCParticleSpiral : public CCParticleSystemQuad {
public:
    static constexpr unsigned int kDefaultTotalParticles = 500;
    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleSpiral* create();
    static CCParticleSpiral* node() { return create(); }
    static CCParticleSpiral* createWithTotalParticles(unsigned int numberOfParticles);
    bool init() override { return initWithTotalParticles(kDefaultTotalParticles); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// One burst of 0.1 s.
class CCParticleExplosion : public CCParticleSystemQuad {
public:
    static constexpr unsigned int kDefaultTotalParticles = 700;
    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleExplosion* create();
    static CCParticleExplosion* node() { return create(); }
    static CCParticleExplosion* createWithTotalParticles(unsigned int numberOfParticles);
    bool init() override { return initWithTotalParticles(kDefaultTotalParticles); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// Grey smoke rising from the bottom.
class CCParticleSmoke : public CCParticleSystemQuad {
public:
    static constexpr unsigned int kDefaultTotalParticles = 200;
    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleSmoke* create();
    static CCParticleSmoke* node() { return create(); }
    static CCParticleSmoke* createWithTotalParticles(unsigned int numberOfParticles);
    bool init() override { return initWithTotalParticles(kDefaultTotalParticles); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// Flakes falling from above the window.
class CCParticleSnow : public CCParticleSystemQuad {
public:
    static constexpr unsigned int kDefaultTotalParticles = 700;
    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleSnow* create();
    static CCParticleSnow* node() { return create(); }
    static CCParticleSnow* createWithTotalParticles(unsigned int numberOfParticles);
    bool init() override { return initWithTotalParticles(kDefaultTotalParticles); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// Drops slanting down from the top.
class CCParticleRain : public CCParticleSystemQuad {
public:
    static constexpr unsigned int kDefaultTotalParticles = 1000;
    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleRain* create();
    static CCParticleRain* node() { return create(); }
    static CCParticleRain* createWithTotalParticles(unsigned int numberOfParticles);
    bool init() override { return initWithTotalParticles(kDefaultTotalParticles); }
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

}  // namespace kite
