/*
 * Fills the engine's service table for csprites, textures, animations and sprite frames, then
 * hands the core the texture cache and the sprite factory as makers.
 */
#include "kite/sprite_nodes/SpriteServices.h"

#include "kite/CCEngineServices.h"
#include "kite/sprite_nodes/CCAnimationCache.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

namespace {

CCTextureBase* CachedTexture(const char* path) { return CCTextureCache::sharedTextureCache()->addImage(path); }

CCSpriteBase* SpriteOf(CCTextureBase* texture) {
    // A texture that is not a CCTexture2D is passed on as null.
    return CCSprite::createWithTexture(dynamic_cast<CCTexture2D*>(texture));
}

}  // namespace

void RegisterSpriteServices() {
    CCEngineService csprites;
    csprites.start = [](CCDirector*) -> CCObject* { return new CCResCspriteManager(); };
    // Releases the reference that start's new made.
    csprites.end = [](CCObject* object) {
        if (object) object->release();
    };
    CCRegisterEngineService(kCCServiceCsprites, csprites);

    CCEngineService textures;
    textures.purge = &CCTextureCache::purgeSharedTextureCache;
    // Trim acts only on an existing cache, so trimming never creates one.
    textures.trim = [] {
        if (CCTextureCache* cache = CCTextureCache::existingTextureCache()) cache->removeUnusedTextures();
    };
    CCRegisterEngineService(kCCServiceTextures, textures);

    CCEngineService animations;
    animations.purge = &CCAnimationCache::purgeSharedAnimationCache;
    CCRegisterEngineService(kCCServiceAnimations, animations);
    CCEngineService frames;
    frames.purge = &CCSpriteFrameCache::purgeSharedSpriteFrameCache;
    CCRegisterEngineService(kCCServiceSpriteFrames, frames);

    // Loading through addImage means the same path reuses the cached texture.
    CCTextureBase::setCachedMaker(&CachedTexture);
    CCSpriteBase::setMaker(&SpriteOf);
}

}  // namespace kite
