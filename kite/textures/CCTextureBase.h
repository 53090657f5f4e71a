// What the engine core reads of a texture.
//
// The core's nodes (the atlas node, picking in the game scene, the sprite and
// render-texture helpers) hold textures but sit below the texture layer, which
// needs GL uploads and the image decoder. They see a texture through this
// base: its pixel size, content size, alpha mode and pick bitmap. The texture
// layer's CCTexture2D (kite/textures/CCTexture2D.h) is the one class built on
// it, and registers makers so that the core can ask for a blank texture of a
// given size (the render texture does) or for the texture of an image file
// (the texture atlas does).
//
// Main thread only.
#pragma once

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

class CCTextureBase : public CCObject {
public:
    virtual unsigned int getPixelsWide() = 0;
    virtual unsigned int getPixelsHigh() = 0;
    // In points: the size in pixels over the director's content scale.
    virtual CCSize getContentSize() = 0;
    virtual bool hasPremultipliedAlpha() = 0;
    // Whether the pixel (x, y), rows counted from the image's first row, is
    // opaque enough to be picked; true for a texture without pick bitmap.
    virtual bool hitTest(unsigned int x, unsigned int y) = 0;
    // The GL texture name the core binds to draw (the texture atlas) and to
    // draw into (the effect grid).
    virtual unsigned int getName() = 0;

    struct Makers {
        CCTextureBase* (*blank)(unsigned int pixelsWide, unsigned int pixelsHigh) = nullptr;
        CCTextureBase* (*fromFile)(const char* path) = nullptr;
        // RGBA8888 pixels (null leaves them unset) with a content size in
        // pixels smaller than the storage, as a power-of-two texture needs.
        CCTextureBase* (*fromData)(const void* rgba, unsigned int pixelsWide, unsigned int pixelsHigh,
                                   const CCSize& contentSizeInPixels) = nullptr;
    };
    // Autoreleased textures: a blank RGBA one of the size, or the decoded
    // image of a file (path as the file utilities resolve it). Null when
    // nothing registered a maker or the texture cannot be made.
    static CCTextureBase* createBlank(unsigned int pixelsWide, unsigned int pixelsHigh);
    static CCTextureBase* createFromFile(const char* path);
    static CCTextureBase* createWithData(const void* rgba, unsigned int pixelsWide, unsigned int pixelsHigh,
                                         const CCSize& contentSizeInPixels);
    // Empty makers unregister.
    static void setMakers(const Makers& makers);

    // The texture of an image file as the texture cache keeps it (cached,
    // not autoreleased for the caller), for the core's atlas; the layer that
    // owns the cache registers it. Without one, createFromFile.
    using CachedMaker = CCTextureBase* (*)(const char* path);
    static CCTextureBase* textureFromCache(const char* path);
    static void setCachedMaker(CachedMaker maker);
};

}  // namespace kite
