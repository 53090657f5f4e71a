#include "kite/doubles/TextureDoubles.h"

#include "kite/support/StandInRecord.h"

namespace kite {

TexDecoder::TexDecoder() { doubles::Note("TexDecoder()"); }
TexDecoder::~TexDecoder() { doubles::Note("~TexDecoder"); }
bool TexDecoder::Start() {
    doubles::Note("TexDecoder::Start");
    return true;
}
void TexDecoder::Stop() { doubles::Note("TexDecoder::Stop"); }
void TexDecoder::update(float) { doubles::Note("TexDecoder::update"); }

namespace {
CCTextureCache* s_textureCache = nullptr;
}

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (!s_textureCache) s_textureCache = new CCTextureCache();
    return s_textureCache;
}

void CCTextureCache::purgeSharedTextureCache() {
    doubles::Note("CCTextureCache::purgeSharedTextureCache");
    if (s_textureCache) s_textureCache->release();
    s_textureCache = nullptr;
}

void CCTextureCache::removeUnusedTextures() { doubles::Note("CCTextureCache::removeUnusedTextures"); }

void CCSpriteFrameCache::purgeSharedSpriteFrameCache() { doubles::Note("CCSpriteFrameCache::purgeSharedSpriteFrameCache"); }

void CCAnimationCache::purgeSharedAnimationCache() { doubles::Note("CCAnimationCache::purgeSharedAnimationCache"); }

namespace {
CCResCspriteManager* s_cspriteManager = nullptr;
}  // namespace

CCResCspriteManager::CCResCspriteManager() {
    s_cspriteManager = this;
    doubles::Note("CCResCspriteManager()");
}
CCResCspriteManager::~CCResCspriteManager() {
    if (s_cspriteManager == this) s_cspriteManager = nullptr;
    doubles::Note("~CCResCspriteManager");
}
CCResCspriteManager* CCResCspriteManager::sharedCCResCspriteManger() { return s_cspriteManager; }
void CCResCspriteManager::SetDelayMem(int mem) {
    m_delayMem = mem;
    doubles::Note("CCResCspriteManager::SetDelayMem " + std::to_string(mem));
}
void CCResCspriteManager::update(float) { doubles::Note("CCResCspriteManager::update"); }

}  // namespace kite
