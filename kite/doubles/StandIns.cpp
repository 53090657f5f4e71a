#include "kite/doubles/StandIns.h"

#include "kite/CCEngineServices.h"
#include "kite/doubles/EffectDoubles.h"
#include "kite/doubles/NodeDoubles.h"
#include "kite/doubles/TextDoubles.h"
#include "kite/doubles/TextureDoubles.h"

namespace kite {
namespace doubles {

namespace {

// A manager the director owns: made here, released by its end.
template <class T>
CCEngineService Owned() {
    CCEngineService service;
    service.start = [](CCDirector*) -> CCObject* { return new T(); };
    service.end = [](CCObject* object) {
        if (object) object->release();
    };
    return service;
}

CCEngineService PurgeOnly(void (*purge)()) {
    CCEngineService service;
    service.purge = purge;
    return service;
}

}  // namespace

void RegisterStandIns() {
    CCEngineService decoder;
    decoder.start = [](CCDirector*) -> CCObject* {
        TexDecoder* d = new TexDecoder();
        d->Start();
        return d;
    };
    decoder.end = [](CCObject* object) {
        if (!object) return;
        static_cast<TexDecoder*>(object)->Stop();
        object->release();
    };
    CCRegisterEngineService(kCCServiceTextureDecoder, decoder);

    CCRegisterEngineService(kCCServiceCsprites, Owned<CCResCspriteManager>());

    // A singleton made on first use: ticked, then purged.
    CCEngineService particles;
    particles.start = [](CCDirector*) -> CCObject* { return CCParticleDataManager::SharedParticleDataMgr(); };
    particles.end = [](CCObject*) { CCParticleDataManager::PurgeParticleDataMgr(); };
    CCRegisterEngineService(kCCServiceParticleData, particles);

    CCEngineService fonts = PurgeOnly(&CCLabelBMFont::purgeCachedData);
    fonts.trim = &CCLabelBMFont::purgeCachedData;
    CCRegisterEngineService(kCCServiceBitmapFonts, fonts);
    CCRegisterEngineService(kCCServiceAnimations, PurgeOnly(&CCAnimationCache::purgeSharedAnimationCache));
    CCRegisterEngineService(kCCServiceSpriteFrames, PurgeOnly(&CCSpriteFrameCache::purgeSharedSpriteFrameCache));
    CCEngineService textures = PurgeOnly(&CCTextureCache::purgeSharedTextureCache);
    textures.trim = [] { CCTextureCache::sharedTextureCache()->removeUnusedTextures(); };
    CCRegisterEngineService(kCCServiceTextures, textures);

    CCEngineService water;
    water.end = [](CCObject*) { CCWaterEffectManager::PurgeWaterEffectMgr(); };
    CCRegisterEngineService(kCCServiceWaterEffect, water);
}

}  // namespace doubles
}  // namespace kite
