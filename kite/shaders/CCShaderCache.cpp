#include "kite/shaders/CCShaderCache.h"

namespace kite {

namespace {
CCShaderCache* s_sharedShaderCache = nullptr;
}

CCShaderCache* CCShaderCache::sharedShaderCache() {
    if (!s_sharedShaderCache) {
        s_sharedShaderCache = new CCShaderCache();
        s_sharedShaderCache->init();
    }
    return s_sharedShaderCache;
}

void CCShaderCache::purgeSharedShaderCache() {
    if (s_sharedShaderCache) s_sharedShaderCache->release();
    s_sharedShaderCache = nullptr;
}

}  // namespace kite
