// Pictures the scenarios build their controls from.
#include <cstdint>
#include <vector>

#include "kite/sprite_nodes/CCSprite.h"
#include "kite/textures/CCTexture2D.h"
#include "tools/ui/ui_scenario.h"

namespace kite_ui {

// Builds a sprite of one solid colour: it fills a w x h RGBA8888 pixel buffer with the packed
// colour, uploads that buffer as a texture and wraps the texture in a sprite.
kite::CCSprite* SolidSprite(int w, int h, uint32_t rgba) {
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // The colour's bytes are taken from the high end, so 0x707070FF gives red, green and blue
        // 0x70 and alpha 0xFF.
        pixels[i] = uint8_t(rgba >> 24);
        pixels[i + 1] = uint8_t(rgba >> 16);
        pixels[i + 2] = uint8_t(rgba >> 8);
        pixels[i + 3] = uint8_t(rgba);
    }
    kite::CCTexture2D* texture = new kite::CCTexture2D();
    texture->initWithData(pixels.data(), kite::kCCTexture2DPixelFormat_RGBA8888, unsigned(w), unsigned(h),
                          kite::CCSize(float(w), float(h)));
    kite::CCSprite* sprite = kite::CCSprite::createWithTexture(texture);
    texture->release();
    return sprite;
}

}  // namespace kite_ui
