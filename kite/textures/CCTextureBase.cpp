/*
 * Forwards texture creation to maker functions registered at run time through setMakers and
 * setCachedMaker, so this layer builds no texture itself. Each creator returns null while its
 * maker is unset, and textureFromCache falls back to createFromFile when no cached maker is
 * registered.
 */
#include "kite/textures/CCTextureBase.h"

namespace kite {

namespace {
CCTextureBase::Makers s_makers;
CCTextureBase::CachedMaker s_cached = nullptr;
}  // namespace

CCTextureBase* CCTextureBase::createBlank(unsigned int pixelsWide, unsigned int pixelsHigh) {
    return s_makers.blank ? s_makers.blank(pixelsWide, pixelsHigh) : nullptr;
}

CCTextureBase* CCTextureBase::createFromFile(const char* path) {
    return s_makers.fromFile ? s_makers.fromFile(path) : nullptr;
}

CCTextureBase* CCTextureBase::createWithData(const void* rgba, unsigned int pixelsWide, unsigned int pixelsHigh,
                                             const CCSize& contentSizeInPixels) {
    return s_makers.fromData ? s_makers.fromData(rgba, pixelsWide, pixelsHigh, contentSizeInPixels) : nullptr;
}

void CCTextureBase::setMakers(const Makers& makers) { s_makers = makers; }

CCTextureBase* CCTextureBase::textureFromCache(const char* path) {
    // With neither hook registered, the result is null.
    return s_cached ? s_cached(path) : createFromFile(path);
}

void CCTextureBase::setCachedMaker(CachedMaker maker) { s_cached = maker; }

}  // namespace kite
