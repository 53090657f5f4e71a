// Sprites on the suite's GL context under a running director: textures made
// from pixels (through the PNG decoder when they must carry premultiplied
// alpha, as pictures with alpha do), quads read as text, and frames drawn
// into the 64 x 64 view.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCImage.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/textures/CCTextureAtlas.h"
#include "kite/textures/CCTexture2D.h"
#include "tests/support/gl_scene_test.h"

namespace kite {
namespace test {

using Pixel = std::function<uint32_t(int x, int y)>;  // 0xRRGGBBAA

// An autoreleased w x h texture. Premultiplied: the pixels go through a PNG
// and the image decoder, which premultiplies them; otherwise they are
// uploaded as they are.
inline CCTexture2D* MakeTexture(int w, int h, const Pixel& pixel, bool premultiplied) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            uint8_t* out = &rgba[(size_t(y) * w + x) * 4];
            out[0] = uint8_t(p >> 24);
            out[1] = uint8_t(p >> 16);
            out[2] = uint8_t(p >> 8);
            out[3] = uint8_t(p);
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    if (premultiplied) {
        std::vector<uint8_t> png;
        EXPECT_TRUE(EncodePng(rgba.data(), uint32_t(w), uint32_t(h), true, &png));
        CCImage image;
        EXPECT_TRUE(image.initWithImageData(png.data(), int(png.size()), CCImage::kFmtPng));
        if (!texture->initWithImage(&image)) return nullptr;
    } else {
        texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, unsigned(w), unsigned(h),
                              CCSize(float(w), float(h)));
    }
    texture->autorelease();
    return texture;
}

inline CCTexture2D* PlainTexture(int w, int h, bool premultiplied = false) {
    return MakeTexture(w, h, [](int, int) { return 0xFFFFFFFFu; }, premultiplied);
}

// "x,y" of each corner in quad order tl bl tr br (a snapped -0 reads 0).
inline std::string Corners(const ccV3F_C4B_T2F_Quad& q) {
    std::string out;
    for (const ccV3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
        char text[48];
        std::snprintf(text, sizeof text, "%s%g,%g", out.empty() ? "" : " ", v->vertices.x + 0.0f,
                      v->vertices.y + 0.0f);
        out += text;
    }
    return out;
}

// "u,v" of each corner in quad order tl bl tr br.
inline std::string UVs(const ccV3F_C4B_T2F_Quad& q) {
    std::string out;
    for (const ccV3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
        char text[48];
        std::snprintf(text, sizeof text, "%s%g,%g", out.empty() ? "" : " ", v->texCoords.u, v->texCoords.v);
        out += text;
    }
    return out;
}

inline std::string Colour(const ccV3F_C4B_T2F& v) {
    return std::to_string(v.colors.r) + "," + std::to_string(v.colors.g) + "," + std::to_string(v.colors.b) + "," +
           std::to_string(v.colors.a);
}

// What breaks the batch node's invariants, one line each; empty when it
// holds together: every descendant names the batch node, is not parked, has
// its first quad at its atlas index, the atlas holds the sprites' quads in
// list order (after a draw, when quads were rewritten) and no more.
inline std::string BatchFaults(CCSpriteBatchNode* batch, bool quadsWritten) {
    std::string faults;
    CCTextureAtlas* atlas = batch->getTextureAtlas();
    unsigned int total = 0;
    for (size_t i = 0; i < batch->getDescendantList().size(); ++i) {
        CCSprite* sprite = batch->getDescendantList()[i];
        const std::string at = "descendant " + std::to_string(i) + ": ";
        if (sprite->getBatchNode() != batch) faults += at + "other batch node\n";
        if (batch->isMarkChild(sprite) || sprite->getMarkBatchNode()) faults += at + "parked too\n";
        if (sprite->getAtlasIndex() != total)
            faults += at + "atlas index " + std::to_string(sprite->getAtlasIndex()) + ", first quad " +
                      std::to_string(total) + "\n";
        const ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
        if (quadsWritten && atlas && total < atlas->getTotalQuads() &&
            std::memcmp(&atlas->getQuadsReadOnly()[total], &quad, sizeof quad) != 0)
            faults += at + "atlas quad differs\n";
        total += sprite->getQuadCount();
    }
    const unsigned int held = atlas ? atlas->getTotalQuads() : 0;
    if (held != total) faults += "atlas holds " + std::to_string(held) + " quads for " + std::to_string(total) + "\n";
    return faults;
}

class SpriteTest : public GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CCPoolManager::sharedPoolManager()->push();
    }
    void TearDown() override {
        if (director) CCPoolManager::sharedPoolManager()->pop();
        GLSceneTest::TearDown();
    }
    // Visits the node over a black view (its origin at the view's centre)
    // and reads the frame back.
    RGBAImage Draw(CCNode* node) {
        Clear(0, 0, 0);
        node->visit();
        return Capture();
    }
};

}  // namespace test
}  // namespace kite
