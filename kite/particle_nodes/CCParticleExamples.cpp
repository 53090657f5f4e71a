// The preset particle systems' settings and their shared picture. See
// CCParticleExamples.h.
#include "kite/particle_nodes/CCParticleExamples.h"

#include "kite/CCDirector.h"
#include "kite/platform/CCImage.h"
#include "kite/particle_nodes/CCParticleFirePng.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

namespace {

// The texture cache key for the built-in picture. getDefaultTexture looks it up before decoding
// anything, so once a texture sits under it, it is returned again without decoding.
const char kTextureKey[] = "__firePngData";
// The picture bytes set by setImageBytes. Null means the built-in kFirePngData is decoded.
const unsigned char* s_imageBytes = nullptr;
unsigned int s_imageLength = 0;

// Shared by every preset's create and createWithTotalParticles. It builds the object with new and
// runs the preset's own initWithTotalParticles. On success it hands the object to the autorelease
// pool. On failure the caller gets null and the object's only reference is dropped.
template <class Preset>
Preset* CreatePreset(unsigned int numberOfParticles) {
    Preset* preset = new Preset();
    if (preset->initWithTotalParticles(numberOfParticles)) {
        preset->autorelease();
        return preset;
    }
    // The scheduler holds a reference once the base init has run.
    preset->unscheduleUpdate();
    // release drops the reference new gave. With the scheduler's reference removed just above,
    // this ends the object.
    preset->release();
    return nullptr;
}

}  // namespace

// Decodes the picture only while the cache has no texture under kTextureKey. When decoding fails
// nothing is cached and null is returned, so each later call tries to decode again.
CCTexture2D* CCParticlePresetTexture::getDefaultTexture() {
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* texture = cache->textureForKey(kTextureKey);
    if (texture) return texture;
    // Bytes set through setImageBytes win over the built-in ones. Bytes and length are picked
    // together, so a null override always pairs with kFirePngDataLength.
    const unsigned char* bytes = s_imageBytes ? s_imageBytes : kFirePngData;
    const unsigned int length = s_imageBytes ? s_imageLength : kFirePngDataLength;
    // The image is released below on both paths. The caller gets the texture addUIImage returned,
    // not the image.
    CCImage* image = new CCImage();
    if (image->initWithImageData(bytes, static_cast<int>(length), CCImage::kFmtPng, 0, 0, 8))
        texture = cache->addUIImage(image, kTextureKey);
    image->release();
    return texture;
}

// The new bytes matter only while nothing is cached under kTextureKey. If a texture was already
// made from the old bytes, getDefaultTexture keeps returning it.
void CCParticlePresetTexture::setImageBytes(const unsigned char* bytes, unsigned int length) {
    s_imageBytes = bytes;
    // A null pointer also zeroes the length, so no stale length can outlive the bytes it
    // described.
    s_imageLength = bytes ? length : 0;
}

CCParticleFire* CCParticleFire::create() { return CreatePreset<CCParticleFire>(kDefaultTotalParticles); }

CCParticleFire* CCParticleFire::createWithTotalParticles(unsigned int numberOfParticles) {
    return CreatePreset<CCParticleFire>(numberOfParticles);
}

// Base init runs first: it allocates the records and resets blend function, position type, emitter
// mode and auto-removal. Every setting below would be overwritten if this order were reversed.
// tangentialAccel is not set here, so it keeps the zero the constructor gave modeA.
bool CCParticleFire::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float w = window.width;
    m_nEmitterMode = kCCParticleModeGravity;
    m_fDuration = -1;
    modeA.gravity.setPoint(0, 0);
    modeA.speed = 60;
    modeA.speedVar = 20;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    m_fAngle = 90;
    m_fAngleVar = 10;
    // Bottom centre of the window. With a 480-point-wide window the emitter sits at (240, 60), and
    // m_tPosVar spreads births over x 200..280 and y 40..80.
    setPosition(CCPoint(w / 2, 60));
    m_tPosVar = {40, 20};
    m_fLife = 3;
    m_fLifeVar = 0.25;
    m_fStartSize = 54;
    m_fStartSizeVar = 10;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;
    // Total over life: 250 / 3 ≈ 83.3 particles a second, so the default total is reached in about
    // one life.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;
    m_tStartColor = {0.76f, 0.25f, 0.12f, 1};
    m_tStartColorVar = {0, 0, 0, 0};
    m_tEndColor = {0, 0, 0, 1};
    m_tEndColorVar = {0, 0, 0, 0};
    // setTexture runs updateBlendFunc on the base's default pair. setBlendAdditive afterwards then
    // replaces that pair whatever the texture's alpha.
    if (CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture()) setTexture(texture);
    setBlendAdditive(true);
    return true;
}

CCParticleFireworks* CCParticleFireworks::create() { return CreatePreset<CCParticleFireworks>(kDefaultTotalParticles); }

CCParticleFireworks* CCParticleFireworks::createWithTotalParticles(unsigned int numberOfParticles) {
    return CreatePreset<CCParticleFireworks>(numberOfParticles);
}

// Same shape as the fire: base init, then the settings, then the texture, then the blend choice.
bool CCParticleFireworks::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float w = window.width;
    const float h = window.height;
    m_nEmitterMode = kCCParticleModeGravity;
    m_fDuration = -1;
    // Constant downward pull: with an initial upward speed of 180 ± 50, each spark rises, slows
    // and falls back.
    modeA.gravity.setPoint(0, -90);
    modeA.speed = 180;
    modeA.speedVar = 50;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    m_fAngle = 90;
    m_fAngleVar = 20;
    setPosition(CCPoint(w / 2, h / 2));
    m_fLife = 3.5f;
    m_fLifeVar = 1;
    m_fStartSize = 8;
    m_fStartSizeVar = 2;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;
    // 1500 / 3.5 ≈ 428.6 particles a second.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;
    m_tStartColor = {0.5f, 0.5f, 0.5f, 1};
    m_tStartColorVar = {0.5f, 0.5f, 0.5f, 0.1f};
    m_tEndColor = {0.1f, 0.1f, 0.1f, 0.2f};
    m_tEndColorVar = {0.1f, 0.1f, 0.1f, 0.2f};
    if (CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture()) setTexture(texture);
    // Called after setTexture because the non-additive choice reads the texture's premultiplied
    // alpha. Without a texture it falls to GL_ONE, GL_ONE_MINUS_SRC_ALPHA.
    setBlendAdditive(false);
    return true;
}

CCParticleSun* CCParticleSun::create() { return CreatePreset<CCParticleSun>(kDefaultTotalParticles); }

CCParticleSun* CCParticleSun::createWithTotalParticles(unsigned int numberOfParticles) {
    return CreatePreset<CCParticleSun>(numberOfParticles);
}

bool CCParticleSun::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float w = window.width;
    const float h = window.height;
    // Set before the texture, unlike the other presets. Still safe: updateBlendFunc, run by
    // setTexture, only rewrites the GL_ONE, GL_ONE_MINUS_SRC_ALPHA pair, and the additive pair is
    // GL_SRC_ALPHA, GL_ONE.
    setBlendAdditive(true);
    m_nEmitterMode = kCCParticleModeGravity;
    m_fDuration = -1;
    modeA.gravity.setPoint(0, 0);
    modeA.speed = 20;
    modeA.speedVar = 5;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    m_fAngle = 90;
    // An angle spread of 360 degrees sends births in every direction from the centre.
    m_fAngleVar = 360;
    setPosition(CCPoint(w / 2, h / 2));
    m_tPosVar = {0, 0};
    m_fLife = 1;
    m_fLifeVar = 0.5f;
    m_fStartSize = 30;
    m_fStartSizeVar = 10;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;
    // 350 / 1 = 350 particles a second.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;
    m_tStartColor = {0.76f, 0.25f, 0.12f, 1};
    m_tStartColorVar = {0, 0, 0, 0};
    m_tEndColor = {0, 0, 0, 1};
    m_tEndColorVar = {0, 0, 0, 0};
    if (CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture()) setTexture(texture);
    return true;
}

CCParticleGalaxy* CCParticleGalaxy::create() { return CreatePreset<CCParticleGalaxy>(kDefaultTotalParticles); }

CCParticleGalaxy* CCParticleGalaxy::createWithTotalParticles(unsigned int numberOfParticles) {
    return CreatePreset<CCParticleGalaxy>(numberOfParticles);
}

bool CCParticleGalaxy::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float w = window.width;
    const float h = window.height;
    m_nEmitterMode = kCCParticleModeGravity;
    m_fDuration = -1;
    modeA.gravity.setPoint(0, 0);
    modeA.speed = 60;
    modeA.speedVar = 10;
    // In update the radial term pushes along the particle's position vector scaled by this value.
    // A negative value pulls toward the point positions are measured from, and the tangential term
    // below adds sideways motion.
    modeA.radialAccel = -80;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 80;
    modeA.tangentialAccelVar = 0;
    m_fAngle = 90;
    m_fAngleVar = 360;
    setPosition(CCPoint(w / 2, h / 2));
    m_tPosVar = {0, 0};
    m_fLife = 4;
    m_fLifeVar = 1;
    m_fStartSize = 37;
    m_fStartSizeVar = 10;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;
    // 200 / 4 = 50 particles a second.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;
    m_tStartColor = {0.12f, 0.25f, 0.76f, 1};
    m_tStartColorVar = {0, 0, 0, 0};
    m_tEndColor = {0, 0, 0, 1};
    m_tEndColorVar = {0, 0, 0, 0};
    if (CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture()) setTexture(texture);
    setBlendAdditive(true);
    return true;
}

CCParticleFlower* CCParticleFlower::create() { return CreatePreset<CCParticleFlower>(kDefaultTotalParticles); }

CCParticleFlower* CCParticleFlower::createWithTotalParticles(unsigned int numberOfParticles) {
    return CreatePreset<CCParticleFlower>(numberOfParticles);
}

bool CCParticleFlower::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float w = window.width;
    const float h = window.height;
    m_nEmitterMode = kCCParticleModeGravity;
    m_fDuration = -1;
    modeA.gravity.setPoint(0, 0);
    modeA.speed = 80;
    modeA.speedVar = 10;
    // Weaker pull and tangential push than the galaxy (−60 and 15 against −80 and 80), with a
    // speed of 80.
    modeA.radialAccel = -60;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 15;
    modeA.tangentialAccelVar = 0;
    m_fAngle = 90;
    m_fAngleVar = 360;
    setPosition(CCPoint(w / 2, h / 2));
    m_tPosVar = {0, 0};
    m_fLife = 4;
    m_fLifeVar = 1;
    m_fStartSize = 30;
    m_fStartSizeVar = 10;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;
    // 250 / 4 = 62.5 particles a second.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;
    m_tStartColor = {0.5f, 0.5f, 0.5f, 1};
    m_tStartColorVar = {0.5f, 0.5f, 0.5f, 0.5f};
    m_tEndColor = {0, 0, 0, 1};
    m_tEndColorVar = {0, 0, 0, 0};
    if (CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture()) setTexture(texture);
    setBlendAdditive(true);
    return true;
}

CCParticleMeteor* CCParticleMeteor::create() { return CreatePreset<CCParticleMeteor>(kDefaultTotalParticles); }

CCParticleMeteor* CCParticleMeteor::createWithTotalParticles(unsigned int numberOfParticles) {
    return CreatePreset<CCParticleMeteor>(numberOfParticles);
}

bool CCParticleMeteor::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float w = window.width;
    const float h = window.height;
    m_nEmitterMode = kCCParticleModeGravity;
    m_fDuration = -1;
    // Pull of 200 to the left and 200 upward, so every particle drifts up-left of the centre.
    modeA.gravity.setPoint(-200, 200);
    modeA.speed = 15;
    modeA.speedVar = 5;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 0;
    m_fAngle = 90;
    m_fAngleVar = 360;
    setPosition(CCPoint(w / 2, h / 2));
    m_tPosVar = {0, 0};
    m_fLife = 2;
    m_fLifeVar = 1;
    m_fStartSize = 60;
    m_fStartSizeVar = 10;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;
    // 150 / 2 = 75 particles a second.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;
    m_tStartColor = {0.2f, 0.4f, 0.7f, 1};
    m_tStartColorVar = {0, 0, 0.2f, 0.1f};
    m_tEndColor = {0, 0, 0, 1};
    m_tEndColorVar = {0, 0, 0, 0};
    if (CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture()) setTexture(texture);
    setBlendAdditive(true);
    return true;
}

CCParticleSpiral* CCParticleSpiral::create() { return CreatePreset<CCParticleSpiral>(kDefaultTotalParticles); }

CCParticleSpiral* CCParticleSpiral::createWithTotalParticles(unsigned int numberOfParticles) {
    return CreatePreset<CCParticleSpiral>(numberOfParticles);
}

bool CCParticleSpiral::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float w = window.width;
    const float h = window.height;
    m_nEmitterMode = kCCParticleModeGravity;
    m_fDuration = -1;
    modeA.gravity.setPoint(0, 0);
    // No speed, life or size variance here, so every particle follows the same path, only at a
    // different time.
    modeA.speed = 150;
    modeA.speedVar = 0;
    modeA.radialAccel = -380;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 45;
    modeA.tangentialAccelVar = 0;
    m_fAngle = 90;
    m_fAngleVar = 0;
    setPosition(CCPoint(w / 2, h / 2));
    m_tPosVar = {0, 0};
    m_fLife = 12;
    m_fLifeVar = 0;
    m_fStartSize = 20;
    m_fStartSizeVar = 0;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;
    // 500 / 12 ≈ 41.7 particles a second; with a life of exactly 12, births and deaths balance
    // near the total.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;
    m_tStartColor = {0.5f, 0.5f, 0.5f, 1};
    m_tStartColorVar = {0.5f, 0.5f, 0.5f, 0};
    m_tEndColor = {0.5f, 0.5f, 0.5f, 1};
    m_tEndColorVar = {0.5f, 0.5f, 0.5f, 0};
    if (CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture()) setTexture(texture);
    setBlendAdditive(false);
    return true;
}

CCParticleExplosion* CCParticleExplosion::create() { return CreatePreset<CCParticleExplosion>(kDefaultTotalParticles); }

CCParticleExplosion* CCParticleExplosion::createWithTotalParticles(unsigned int numberOfParticles) {
    return CreatePreset<CCParticleExplosion>(numberOfParticles);
}

bool CCParticleExplosion::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float w = window.width;
    const float h = window.height;
    m_nEmitterMode = kCCParticleModeGravity;
    // A finite duration: update calls stopSystem once elapsed time exceeds 0.1.
    m_fDuration = 0.1f;
    modeA.gravity.setPoint(0, 0);
    modeA.speed = 70;
    modeA.speedVar = 40;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 0;
    m_fAngle = 90;
    m_fAngleVar = 360;
    setPosition(CCPoint(w / 2, h / 2));
    m_tPosVar = {0, 0};
    m_fLife = 5;
    m_fLifeVar = 2;
    m_fStartSize = 15;
    m_fStartSizeVar = 10;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;
    // Rate from the duration rather than the life: 700 / 0.1 = 7000 a second. At dt ≈ 0.0167 that
    // is about 116 births a frame, about 700 over the burst.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fDuration;
    m_tStartColor = {0.7f, 0.1f, 0.2f, 1};
    m_tStartColorVar = {0.5f, 0.5f, 0.5f, 0};
    m_tEndColor = {0.5f, 0.5f, 0.5f, 0};
    m_tEndColorVar = {0.5f, 0.5f, 0.5f, 0};
    if (CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture()) setTexture(texture);
    setBlendAdditive(false);
    return true;
}

CCParticleSmoke* CCParticleSmoke::create() { return CreatePreset<CCParticleSmoke>(kDefaultTotalParticles); }

CCParticleSmoke* CCParticleSmoke::createWithTotalParticles(unsigned int numberOfParticles) {
    return CreatePreset<CCParticleSmoke>(numberOfParticles);
}

bool CCParticleSmoke::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float w = window.width;
    m_nEmitterMode = kCCParticleModeGravity;
    m_fDuration = -1;
    modeA.gravity.setPoint(0, 0);
    modeA.speed = 25;
    modeA.speedVar = 10;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    m_fAngle = 90;
    m_fAngleVar = 5;
    // Bottom centre; m_tPosVar spreads births over ±20 points in x only.
    setPosition(CCPoint(w / 2, 0));
    m_tPosVar = {20, 0};
    m_fLife = 4;
    m_fLifeVar = 1;
    m_fStartSize = 60;
    m_fStartSizeVar = 10;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;
    // 200 / 4 = 50 particles a second.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;
    m_tStartColor = {0.8f, 0.8f, 0.8f, 1};
    m_tStartColorVar = {0.02f, 0.02f, 0.02f, 0};
    m_tEndColor = {0, 0, 0, 1};
    m_tEndColorVar = {0, 0, 0, 0};
    if (CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture()) setTexture(texture);
    setBlendAdditive(false);
    return true;
}

CCParticleSnow* CCParticleSnow::create() { return CreatePreset<CCParticleSnow>(kDefaultTotalParticles); }

CCParticleSnow* CCParticleSnow::createWithTotalParticles(unsigned int numberOfParticles) {
    return CreatePreset<CCParticleSnow>(numberOfParticles);
}

bool CCParticleSnow::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float w = window.width;
    const float h = window.height;
    m_nEmitterMode = kCCParticleModeGravity;
    m_fDuration = -1;
    modeA.gravity.setPoint(0, -1);
    modeA.speed = 5;
    modeA.speedVar = 1;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 1;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 1;
    m_fAngle = -90;
    m_fAngleVar = 5;
    // Ten points above the top edge, with m_tPosVar of w / 2 spreading births across the whole
    // window width.
    setPosition(CCPoint(w / 2, h + 10));
    m_tPosVar = {w / 2, 0};
    m_fLife = 45;
    m_fLifeVar = 15;
    m_fStartSize = 10;
    m_fStartSizeVar = 5;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;
    // A fixed rate: 10 a second × a mean life of 45 keeps about 450 alive, below the 700 total.
    m_fEmissionRate = 10;
    m_tStartColor = {1, 1, 1, 1};
    m_tStartColorVar = {0, 0, 0, 0};
    m_tEndColor = {1, 1, 1, 0};
    m_tEndColorVar = {0, 0, 0, 0};
    if (CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture()) setTexture(texture);
    setBlendAdditive(false);
    return true;
}

CCParticleRain* CCParticleRain::create() { return CreatePreset<CCParticleRain>(kDefaultTotalParticles); }

CCParticleRain* CCParticleRain::createWithTotalParticles(unsigned int numberOfParticles) {
    return CreatePreset<CCParticleRain>(numberOfParticles);
}

bool CCParticleRain::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float w = window.width;
    const float h = window.height;
    m_nEmitterMode = kCCParticleModeGravity;
    m_fDuration = -1;
    modeA.gravity.setPoint(10, -10);
    modeA.speed = 130;
    modeA.speedVar = 30;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 1;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 1;
    m_fAngle = -90;
    m_fAngleVar = 5;
    // At the top edge, spread over the full width like the snow.
    setPosition(CCPoint(w / 2, h));
    m_tPosVar = {w / 2, 0};
    m_fLife = 4.5f;
    m_fLifeVar = 0;
    m_fStartSize = 4;
    m_fStartSizeVar = 2;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;
    // A fixed rate: 20 a second × a life of 4.5 keeps about 90 alive out of the 1000 records.
    m_fEmissionRate = 20;
    m_tStartColor = {0.7f, 0.8f, 1, 1};
    m_tStartColorVar = {0, 0, 0, 0};
    m_tEndColor = {0.7f, 0.8f, 1, 0.5f};
    m_tEndColorVar = {0, 0, 0, 0};
    if (CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture()) setTexture(texture);
    setBlendAdditive(false);
    return true;
}

}  // namespace kite
