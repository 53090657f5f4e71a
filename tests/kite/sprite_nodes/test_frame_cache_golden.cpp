// Frames read from a sheet onto the screen: a format-2 frame stored turned a
// quarter in the sheet and a format-3 frame trimmed out of a larger source
// must both show the picture the sprite goldens show, the trimmed one placed
// in its untrimmed box by its offset. The sheet is written by the test: the
// turned picture, the plain one beside it, blue everywhere else, so a wrong
// rectangle or a missed rotation bleeds blue into the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "tests/kite/sprite_nodes/frame_cache_fixture.h"

namespace kite {
namespace {

using test::Dict;
using test::Key;
using test::Str;

// The sprite goldens' picture (16 x 8, red left, green right, a white mark
// top left), (x, y) from its top left corner, as 0xRRGGBBAA.
uint32_t Picture(int x, int y) {
    if (x < 4 && y < 3) return 0xFFFFFFFFu;
    return x < 8 ? 0xFF0000FFu : 0x00FF00FFu;
}

// A 32 x 20 sheet: the picture turned a quarter clockwise in the 8 x 16
// region at (1, 1), the picture as it is in the 16 x 8 region at (12, 1),
// blue elsewhere. Each region's edge texels are repeated one texel around it,
// as sheet packers do, so that filtering at a region's edge samples the
// region rather than its neighbour.
uint32_t SheetTexel(int x, int y) {
    auto inside = [](int v, int from, int size) { return v >= from - 1 && v <= from + size; };
    auto clamp = [](int v, int from, int size) { return v < from ? from : v >= from + size ? from + size - 1 : v; };
    if (inside(x, 1, 8) && inside(y, 1, 16)) {
        const int c = clamp(x, 1, 8) - 1, r = clamp(y, 1, 16) - 1;
        return Picture(r, 7 - c);
    }
    if (inside(x, 12, 16) && inside(y, 1, 8)) return Picture(clamp(x, 12, 16) - 12, clamp(y, 1, 8) - 1);
    return 0x0000FFFFu;
}

std::string SheetPng() {
    const int w = 32, h = 20;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = SheetTexel(x, y);
            uint8_t* out = &rgba[(size_t(y) * w + x) * 4];
            for (int i = 0; i < 4; ++i) out[i] = uint8_t(p >> (24 - 8 * i));
        }
    }
    std::vector<uint8_t> png;
    EXPECT_TRUE(EncodePng(rgba.data(), w, h, true, &png));
    return std::string(png.begin(), png.end());
}

class FrameCacheGolden : public test::FrameCacheTest {
protected:
    void SetUp() override {
        test::FrameCacheTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CCPoolManager::sharedPoolManager()->push();
        dir.Write("sheet.png", SheetPng());
    }
    void TearDown() override {
        if (director) CCPoolManager::sharedPoolManager()->pop();
        test::FrameCacheTest::TearDown();
    }
    // The named frame as a sprite twice its size over black, read back.
    RGBAImage Show(const char* frameName) {
        CCSpriteFrame* frame = frames()->spriteFrameByName(frameName);
        EXPECT_NE(frame, nullptr) << frameName;
        if (!frame) return RGBAImage();
        CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
        sprite->setScale(2);
        Clear(0, 0, 0);
        sprite->visit();
        return Capture();
    }
};

TEST_F(FrameCacheGolden, RotatedFormat2FrameShowsThePicture) {
    dir.Write("sheet.plist",
              test::Sheet(2,
                          Key("turned") + Dict(Key("frame") + Str("{{1,1},{16,8}}") + Key("offset") + Str("{0,0}") +
                                               Key("rotated") + "<true/>" + Key("sourceSize") + Str("{16,8}")),
                          "sheet.png"));
    frames()->addSpriteFramesWithFile("sheet.plist");
    EXPECT_MATCHES_GOLDEN(Show("turned"), "sprite_plain");
}

// Trimmed from a 24 x 12 source, its picture sits 2 right and 1 down of the
// box's centre (the offset's y points up).
TEST_F(FrameCacheGolden, TrimmedFormat3FrameShowsThePictureInItsSourceBox) {
    dir.Write("sheet.plist",
              test::Sheet(3,
                          Key("trimmed") + Dict(Key("textureRect") + Str("{{12,1},{16,8}}") + Key("spriteSize") +
                                                Str("{16,8}") + Key("textureRotated") + "<false/>" +
                                                Key("spriteOffset") + Str("{2,-1}") + Key("spriteSourceSize") +
                                                Str("{24,12}")),
                          "sheet.png"));
    frames()->addSpriteFramesWithFile("sheet.plist");
    CCSpriteFrame* frame = frames()->spriteFrameByName("trimmed");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getOriginalSize().width, 24);
    EXPECT_EQ(frame->getOriginalSize().height, 12);
    EXPECT_MATCHES_GOLDEN(Show("trimmed"), "framecache_trimmed");
}

}  // namespace
}  // namespace kite
