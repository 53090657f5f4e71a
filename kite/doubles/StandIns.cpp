#include "kite/doubles/StandIns.h"

#include "kite/CCEngineServices.h"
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
    CCRegisterEngineService(kCCServiceCsprites, Owned<CCResCspriteManager>());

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
