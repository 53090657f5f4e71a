/*
 * Wires the texture layer into the engine. It registers the texture decoder as a service with
 * start, stop and end callbacks, and installs three makers that the core calls through
 * CCTextureBase. Each maker builds a CCTexture2D, either in RGBA8888 or from a decoded image. It
 * hands the texture back autoreleased, or null when decoding or initialisation fails.
 */
#include "kite/textures/TextureServices.h"

#include "kite/CCEngineServices.h"
#include "kite/decoda/TexDecoder.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCImage.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {

namespace {

// No pixels are passed, and the content size is the pixel size as floats, so a 64 x 32 blank
// texture reports a 64 x 32 content size.
CCTextureBase* MakeBlank(unsigned int pixelsWide, unsigned int pixelsHigh) {
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(nullptr, kCCTexture2DPixelFormat_RGBA8888, pixelsWide, pixelsHigh,
                          CCSize(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh)));
    texture->autorelease();
    return texture;
}

// The content size is passed separately from the pixel dimensions; rgba is read as RGBA8888 for
// pixelsWide x pixelsHigh.
CCTextureBase* MakeFromData(const void* rgba, unsigned int pixelsWide, unsigned int pixelsHigh,
                            const CCSize& contentSizeInPixels) {
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(rgba, kCCTexture2DPixelFormat_RGBA8888, pixelsWide, pixelsHigh, contentSizeInPixels);
    texture->autorelease();
    return texture;
}

CCTextureBase* MakeFromFile(const char* path) {
    CCImage image;
    // The image is decoded before any texture object exists, so a file that will not decode
    // creates no texture and logs its path (empty for a null path).
    if (!image.initWithImageFileThreadSafe(path)) {
        CCLog(kLogError, "CCTexture2D: cannot decode %s", path ? path : "");
        return nullptr;
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->SetTextureName(path ? path : "");
    if (!texture->initWithImage(&image)) return nullptr;  // released itself
    texture->autorelease();
    return texture;
}

}  // namespace

void RegisterTextureServices() {
    CCEngineService decoder;
    // start makes and starts the decoder; the object it returns is the one that stop and end later
    // receive.
    decoder.start = [](CCDirector*) -> CCObject* {
        TexDecoder* d = new TexDecoder();
        d->Start();
        return d;
    };
    // stop only asks the decoder to stop.
    decoder.stop = [](CCObject* object) { static_cast<TexDecoder*>(object)->RequestStop(); };
    // end accepts a null object; otherwise it calls Stop first and only then drops the reference
    // that start's new created.
    decoder.end = [](CCObject* object) {
        if (!object) return;
        static_cast<TexDecoder*>(object)->Stop();
        object->release();
    };
    CCRegisterEngineService(kCCServiceTextureDecoder, decoder);

    CCTextureBase::Makers makers;
    makers.blank = &MakeBlank;
    makers.fromFile = &MakeFromFile;
    makers.fromData = &MakeFromData;
    CCTextureBase::setMakers(makers);
}

}  // namespace kite
