// Textures on GL ES 2.0 (llvmpipe): pixels converted to the texture's format
// and read back through a draw, the upload of rows that are not whole words,
// the premultiplied flag carried from the picture and never applied again,
// refusal of pictures above the GL maximum, the pick bitmap and when it is
// made, sizes, and the hero's first texture drawn against a reviewed golden.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/platform/CCImage.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/textures/CCCspriteFormat.h"
#include "kite/textures/CCTexture2D.h"
#include "tests/support/gl_scene_test.h"

namespace kite {
namespace {

struct Pixel {
    int r, g, b, a;
};

// A raw RGBA image; its premultiplied flag stays false.
CCImage* RawImage(unsigned w, unsigned h, const std::vector<uint8_t>& rgba) {
    CCImage* image = new CCImage();
    EXPECT_TRUE(image->initWithImageData(rgba.data(), int(rgba.size()), CCImage::kFmtRawData, int(w), int(h)));
    return image;
}

class TextureTest : public test::GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    }
    void TearDown() override {
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
        GLSceneTest::TearDown();
    }
    // A texture of the image, or null (the texture then released itself).
    static CCTexture2D* Make(CCImage* image) {
        CCTexture2D* texture = new CCTexture2D();
        if (!texture->initWithImage(image)) return nullptr;
        texture->autorelease();
        return texture;
    }
    // Draws the texture texel for pixel in the bottom-left corner of the view
    // (the view's origin is its centre), blending off, and reads the frame
    // back from GL's bottom row up.
    static std::vector<Pixel> DrawAndRead(CCTexture2D* texture, int w, int h) {
        Clear(0, 0, 0);
        texture->setAliasTexParameters();
        ccGLBlendFunc(GL_ONE, GL_ZERO);
        texture->drawInRect(CCRect(-kWidth / 2, -kHeight / 2, float(w), float(h)));
        std::vector<uint8_t> bytes(size_t(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        std::vector<Pixel> out;
        for (size_t i = 0; i < bytes.size(); i += 4) out.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
        return out;
    }
};

void ExpectNear(const Pixel& got, const Pixel& want, int tolerance = 1) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
    EXPECT_NEAR(got.a, want.a, tolerance);
}

// RGBA (255, 128, 64, 200) packed as 0xFC08 (RGB565), 0xF84C (RGBA4444) and
// 0xFC11 (RGB5A1); GL widens each field back to 8 bits when it draws.
TEST_F(TextureTest, PixelsAreConvertedToTheDefaultAlphaFormat) {
    struct Case {
        CCTexture2DPixelFormat format;
        uint16_t packed;
        Pixel drawn;
    };
    const Case cases[] = {
        {kCCTexture2DPixelFormat_RGBA8888, 0, {255, 128, 64, 200}},
        {kCCTexture2DPixelFormat_RGB565, 0xFC08, {255, 130, 66, 255}},
        {kCCTexture2DPixelFormat_RGBA4444, 0xF84C, {255, 136, 68, 204}},
        {kCCTexture2DPixelFormat_RGB5A1, 0xFC11, {255, 132, 66, 255}},
        {kCCTexture2DPixelFormat_A8, 0, {0, 0, 0, 200}},
        {kCCTexture2DPixelFormat_RGB888, 0, {255, 128, 64, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(bitsPerPixelForFormat(c.format));
        CCTexture2D::setDefaultAlphaPixelFormat(c.format);
        CCImage* image = RawImage(1, 1, {255, 128, 64, 200});
        CCTexture2D* texture = Make(image);
        image->release();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        ExpectNear(DrawAndRead(texture, 1, 1)[0], c.drawn);
    }
}

// Rows that are not a whole number of 4-byte words go up at alignment 1:
// GL would otherwise read each row from a 4-byte step, past the pixels.
TEST_F(TextureTest, RowsThatAreNotWholeWordsUploadIntact) {
    struct Case {
        const char* name;
        CCTexture2DPixelFormat format;
        unsigned w, h;
        std::vector<uint8_t> data;
        std::vector<Pixel> bottomRowFirst;
    };
    const Case cases[] = {
        {"A8 2x2", kCCTexture2DPixelFormat_A8, 2, 2, {10, 20, 30, 40},
         {{0, 0, 0, 30}, {0, 0, 0, 40}, {0, 0, 0, 10}, {0, 0, 0, 20}}},
        {"RGB565 1x2", kCCTexture2DPixelFormat_RGB565, 1, 2, {0x00, 0xF8, 0x1F, 0x00},
         {{0, 0, 255, 255}, {255, 0, 0, 255}}},
        {"RGB888 2x2", kCCTexture2DPixelFormat_RGB888, 2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9},
         {{0, 0, 255, 255}, {9, 9, 9, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithData(c.data.data(), c.format, c.w, c.h, CCSize(float(c.w), float(c.h)));
        const std::vector<Pixel> drawn = DrawAndRead(texture, int(c.w), int(c.h));
        ASSERT_EQ(drawn.size(), c.bottomRowFirst.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectNear(drawn[i], c.bottomRowFirst[i]);
        }
        texture->release();
    }
}

// The texture carries the picture's flag and its pixels as they are.
TEST_F(TextureTest, ThePremultipliedFlagComesFromThePicture) {
    std::vector<uint8_t> rgba = {200, 100, 50, 128};
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(rgba.data(), 1, 1, true, &png));
    std::vector<uint8_t> rgb = {200, 100, 50}, grey = {128, 128, 128}, colour, alpha;
    ASSERT_TRUE(EncodeJpeg(rgb.data(), 1, 1, 100, &colour));
    ASSERT_TRUE(EncodeJpeg(grey.data(), 1, 1, 100, &alpha));
    struct Case {
        const char* name;
        bool pair;
        bool premultiplied;
        Pixel drawn;
    };
    const Case cases[] = {
        {"PNG with alpha: premultiplied once, by the decoder", false, true, {100, 50, 25, 128}},
        {"JPEG pair: straight", true, false, {200, 100, 50, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCImage* image = new CCImage();
        if (c.pair) {
            ASSERT_TRUE(image->initWithTwoJpgForCsprite(colour.data(), int(colour.size()), alpha.data(), int(alpha.size())));
        } else {
            ASSERT_TRUE(image->initWithImageData(png.data(), int(png.size())));
        }
        CCTexture2D* texture = Make(image);
        image->release();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->hasPremultipliedAlpha(), c.premultiplied);
        ExpectNear(DrawAndRead(texture, 1, 1)[0], c.drawn, 3);
    }
}

// Above the GL maximum (16384 on llvmpipe) the texture is refused and lets
// itself go: the caller's extra reference is the only one left.
TEST_F(TextureTest, PicturesAboveTheMaximumSizeAreRefused) {
    struct Case {
        unsigned w, h;
        bool made;
    };
    for (const Case& c : {Case{16384, 1, true}, Case{16385, 1, false}, Case{1, 16385, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        CCImage* image = RawImage(c.w, c.h, std::vector<uint8_t>(size_t(c.w) * c.h * 4, 255));
        CCTexture2D* texture = new CCTexture2D();
        texture->retain();
        EXPECT_EQ(texture->initWithImage(image), c.made);
        EXPECT_EQ(texture->retainCount(), c.made ? 2u : 1u);
        texture->release();
        if (c.made) texture->release();
        image->release();
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->retain();
    EXPECT_FALSE(texture->initWithImage(nullptr));
    EXPECT_EQ(texture->retainCount(), 1u);
    texture->release();
    EXPECT_TRUE(log.Contains("bigger than the supported"));
}

TEST_F(TextureTest, ThePickBitmapHoldsSampledOpaqueCells) {
    auto hits = [](CCTexture2D* t, std::vector<std::pair<unsigned, unsigned>> points) {
        std::vector<bool> out;
        for (auto p : points) out.push_back(t->hitTest(p.first, p.second));
        return out;
    };
    // 40 x 40, opaque: 3 x 3 cells in 2 bytes; (39, 39) is cell 4, (40, 0) outside.
    std::vector<uint8_t> opaque(40 * 40 * 4, 255);
    CCTexture2D* texture = new CCTexture2D();
    texture->initHitSampling(opaque.data(), 40, 40);
    EXPECT_EQ(hits(texture, {{39, 39}, {40, 0}, {0, 40}, {0, 0}}), (std::vector<bool>{true, false, false, true}));
    const unsigned char* bits = texture->getHitBitmap();
    EXPECT_EQ(bits[0] & 0x1F, 0x1B) << "cells 0, 1, 3, 4 sampled; 2 (x 40..) lies outside";
    // Fully transparent.
    std::vector<uint8_t> clear(100 * 100 * 4, 0);
    texture->initHitSampling(clear.data(), 100, 100);
    EXPECT_EQ(hits(texture, {{0, 0}, {50, 50}, {99, 99}}), (std::vector<bool>{false, false, false}));
    // Only pixel 1 opaque: the steps go 0, 73, ... and never look at it.
    std::vector<uint8_t> one(10 * 10 * 4, 0);
    one[1 * 4 + 3] = 255;
    texture->initHitSampling(one.data(), 10, 10);
    EXPECT_FALSE(texture->hitTest(1, 0));
    // Alpha 5 is not enough, 6 is.
    for (uint8_t a : {5, 6}) {
        std::vector<uint8_t> faint(4, a);
        texture->initHitSampling(faint.data(), 1, 1);
        EXPECT_EQ(texture->hitTest(0, 0), a > 5);
    }
    texture->release();
}

// Whether a texture made from a picture gets a bitmap: by the director's
// pixel-pick mode, and in mode 2 by the match keys against its name.
TEST_F(TextureTest, PickModeDecidesWhichTexturesSample) {
    struct Case {
        int mode;
        const char* name;
        bool sampled;
    };
    const Case cases[] = {
        {0, "ui/bag.csprite0", false}, {1, "role/a.csprite0", true},  {2, "ui/bag.csprite0", true},
        {2, "role/a.csprite0", false}, {7, "role/a.csprite0", true},
    };
    director->ClearEnablePixelPickMatchKeyList();
    director->AddEnablePixelPickMatchKey("ui/");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.name);
        director->SetPixelPickMode(c.mode);
        CCImage* image = RawImage(20, 20, std::vector<uint8_t>(20 * 20 * 4, 0));
        CCTexture2D* texture = new CCTexture2D();
        texture->SetTextureName(c.name);
        ASSERT_TRUE(texture->initWithImage(image));
        EXPECT_EQ(texture->getHitBitmap() != nullptr, c.sampled);
        EXPECT_EQ(texture->hitTest(5, 5), !c.sampled) << "transparent, so only a bitmap says no";
        texture->release();
        image->release();
    }
    director->SetPixelPickMode(1);
    director->ClearEnablePixelPickMatchKeyList();
}

TEST_F(TextureTest, SizesFormatsAndPixelBoxes) {
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(nullptr, kCCTexture2DPixelFormat_RGBA8888, 64, 32, CCSize(60, 30));
    EXPECT_EQ(texture->getTextureSize(), 8192u);
    EXPECT_FLOAT_EQ(texture->getMaxS(), 60.0f / 64);
    EXPECT_STREQ(texture->stringForFormat(), "RGBA8888");
    EXPECT_EQ(texture->description(), "<CCTexture2D | Name = " + std::to_string(texture->getName()) +
                                          " | Dimensions = 64 x 32 | Coordinates = (0.94, 0.94)>");
    director->setContentScaleFactor(2);
    EXPECT_FLOAT_EQ(texture->getContentSize().width, 30);
    EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().width, 60);
    director->setContentScaleFactor(1);

    PixelBox box = texture->allocateBuffer();
    EXPECT_EQ(box.getConsecutiveSize(), 8192u);
    EXPECT_EQ(box.getPitch(), 256u);
    EXPECT_TRUE(texture->download(box));
    const PixelBox sub = box.getSubVolume(Box(2, 3, 10, 7));
    EXPECT_EQ(sub.getWidth(), 8);
    EXPECT_EQ(sub.rowPitch, 64u);
    EXPECT_EQ(sub.getColourAt(0, 0), box.getColourAt(2, 3));
    EXPECT_EQ(sub.getColourAt(1, 1), static_cast<unsigned char*>(box.data) + 4 * (3 + 4 * 64));
    EXPECT_FALSE(texture->download(sub)) << "only a box of the texture's size";
    delete[] static_cast<unsigned char*>(box.data);

    EXPECT_EQ(bitsPerPixelForFormat(static_cast<CCTexture2DPixelFormat>(12)), -1);
    EXPECT_TRUE(log.Contains("unrecognized pixel format"));
    Box reversed(5, 5, 1, 1);
    EXPECT_TRUE(log.Contains("box right >= left && bottom >= top failed"));
    EXPECT_EQ(reversed.getWidth(), -4) << "kept as given";
    texture->release();
}

// Hero's texture 0 (red, green, blue and half-transparent white quadrants)
// drawn over the whole view on black, blended by its premultiplied flag.
TEST_F(TextureTest, HeroTextureZeroDrawsAsReviewed) {
    std::ifstream in(KITE_HERO_CSPRITE, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CspriteFile file;
    ASSERT_TRUE(ParseCspriteFile(bytes.data(), bytes.size(), &file));
    const FileEmbedTexInfo& t0 = file.textures[0];
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(bytes.data() + t0.colorOffset, int(t0.colorSize)));
    CCTexture2D* texture = Make(image);
    image->release();
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->hasPremultipliedAlpha());
    Clear(0, 0, 0);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    texture->drawAtPoint(CCPoint(-kWidth / 2, -kHeight / 2));
    EXPECT_MATCHES_GOLDEN(Capture(), "texture_hero_tex0");
}

}  // namespace
}  // namespace kite
