// The value records as GL reads them (sizes, field offsets, corner orders),
// their makers, and the colour numbers and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "kite/cocoa/ccTypes.h"
#include "kite/kazmath/mat4.h"

namespace kite {
namespace {

// One measured size or offset, the value the vertex formats require, and the printed name that
// identifies a mismatch.
struct Layout {
    const char* field;
    size_t actual;
    size_t expected;
};

// #T stringizes the type, and adjacent string literals join "T" "." "f" into a single name such as
// "ccQuad2.tl".
#define KITE_SIZE(T, n) Layout{#T, sizeof(T), n}
#define KITE_OFFSET(T, f, n) Layout{#T "." #f, offsetof(T, f), n}

// The sizes admit no padding: ccV2F_C4B_T2F is 8+4+8=20 bytes and its quad 4*20=80; ccV3F_C4B_T2F
// is 12+4+8=24 (quad 96); ccV2F_C4F_T2F is 8+16+8=32 (quad 128). The corner orders differ by type
// (tl,tr,bl,br; bl,br,tl,tr; tl,bl,tr,br), so each order is pinned.
TEST(ValueRecords, SizesAndOffsetsMatchTheVertexFormats) {
    const Layout layouts[] = {
        KITE_SIZE(kmMat4, 64),
        KITE_SIZE(ccColor3B, 3),
        KITE_SIZE(ccColor4B, 4),
        KITE_SIZE(ccColor4F, 16),
        KITE_SIZE(ccVertex2F, 8),
        KITE_SIZE(ccVertex3F, 12),
        KITE_SIZE(ccTex2F, 8),
        KITE_SIZE(ccPointSprite, 16),
        KITE_OFFSET(ccPointSprite, color, 8),
        KITE_OFFSET(ccPointSprite, size, 12),
        KITE_SIZE(ccQuad2, 32),
        KITE_OFFSET(ccQuad2, tl, 0),
        KITE_OFFSET(ccQuad2, tr, 8),
        KITE_OFFSET(ccQuad2, bl, 16),
        KITE_OFFSET(ccQuad2, br, 24),
        KITE_SIZE(ccQuad3, 48),
        KITE_OFFSET(ccQuad3, bl, 0),
        KITE_OFFSET(ccQuad3, br, 12),
        KITE_OFFSET(ccQuad3, tl, 24),
        KITE_OFFSET(ccQuad3, tr, 36),
        KITE_SIZE(ccGridSize, 8),
        KITE_SIZE(ccV2F_C4B_T2F, 20),
        KITE_OFFSET(ccV2F_C4B_T2F, colors, 8),
        KITE_OFFSET(ccV2F_C4B_T2F, texCoords, 12),
        KITE_SIZE(ccV2F_C4F_T2F, 32),
        KITE_OFFSET(ccV2F_C4F_T2F, colors, 8),
        KITE_OFFSET(ccV2F_C4F_T2F, texCoords, 24),
        KITE_SIZE(ccV3F_C4B_T2F, 24),
        KITE_OFFSET(ccV3F_C4B_T2F, colors, 12),
        KITE_OFFSET(ccV3F_C4B_T2F, texCoords, 16),
        KITE_SIZE(ccV2F_C4B_T2F_Quad, 80),
        KITE_OFFSET(ccV2F_C4B_T2F_Quad, bl, 0),
        KITE_OFFSET(ccV2F_C4B_T2F_Quad, br, 20),
        KITE_OFFSET(ccV2F_C4B_T2F_Quad, tl, 40),
        KITE_OFFSET(ccV2F_C4B_T2F_Quad, tr, 60),
        KITE_SIZE(ccV3F_C4B_T2F_Quad, 96),
        KITE_OFFSET(ccV3F_C4B_T2F_Quad, tl, 0),
        KITE_OFFSET(ccV3F_C4B_T2F_Quad, bl, 24),
        KITE_OFFSET(ccV3F_C4B_T2F_Quad, tr, 48),
        KITE_OFFSET(ccV3F_C4B_T2F_Quad, br, 72),
        KITE_SIZE(ccV2F_C4F_T2F_Quad, 128),
        KITE_OFFSET(ccV2F_C4F_T2F_Quad, bl, 0),
        KITE_OFFSET(ccV2F_C4F_T2F_Quad, br, 32),
        KITE_OFFSET(ccV2F_C4F_T2F_Quad, tl, 64),
        KITE_OFFSET(ccV2F_C4F_T2F_Quad, tr, 96),
        KITE_SIZE(ccBlendFunc, 8),
        KITE_OFFSET(ccBlendFunc, dst, 4),
        KITE_SIZE(ccT2F_Quad, 32),
        KITE_OFFSET(ccT2F_Quad, bl, 0),
        KITE_OFFSET(ccT2F_Quad, br, 8),
        KITE_OFFSET(ccT2F_Quad, tl, 16),
        KITE_OFFSET(ccT2F_Quad, tr, 24),
    };
    // The field name is streamed into a failure, so each mismatch reports which size or offset
    // broke.
    for (const Layout& l : layouts) EXPECT_EQ(l.actual, l.expected) << l.field;
}

TEST(ValueRecords, ColourMakers) {
    // Bytes map to floats by dividing by 255 (51/255 = 0.2), and a three-byte colour gets alpha
    // 1.0.
    const ccColor4F f = ccc4FFromccc3B(ccc3(255, 0, 51));
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 0.0f);
    EXPECT_FLOAT_EQ(f.b, 0.2f);
    EXPECT_FLOAT_EQ(f.a, 1.0f);
    const ccColor4F g = ccc4FFromccc4B(ccc4(0, 0, 0, 255));
    EXPECT_FLOAT_EQ(g.a, 1.0f);
    EXPECT_FLOAT_EQ(ccc4FFromccc4B(ccc4(0, 0, 0, 51)).a, 0.2f);

    EXPECT_TRUE(ccc4FEqual(ccc4f(0.1f, 0.2f, 0.3f, 0.4f), ccc4f(0.1f, 0.2f, 0.3f, 0.4f)));
    EXPECT_FALSE(ccc4FEqual(ccc4f(0.1f, 0.2f, 0.3f, 0.4f), ccc4f(0.1f, 0.2f, 0.3f, 0.5f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // ccc4FEqual compares exactly, so a NaN channel makes two identical colours unequal.
    EXPECT_FALSE(ccc4FEqual(ccc4f(nan, 0, 0, 1), ccc4f(nan, 0, 0, 1)));

    // A three-byte colour packs with 0xFF in the top byte as alpha.
    EXPECT_EQ(GetIntFromColor3B(ccWHITE), 0xFFFFFFFFu);
    EXPECT_EQ(GetIntFromColor3B(ccBLACK), 0xFF000000u);
    EXPECT_EQ(GetIntFromColor3B(ccGRAY), 0xFFA6A6A6u);
}

TEST(ColourNumbers, PackAndUnpack) {
    // The packing is alpha, red, green, blue from high byte to low: ccc4(0x11,0x22,0x33,0x44)
    // becomes 0x44112233.
    EXPECT_EQ(GetIntFromColor4B(ccc4(0x11, 0x22, 0x33, 0x44)), 0x44112233u);
    EXPECT_EQ(GetIntFromColor3B(ccc3(1, 2, 3)), 0xFF010203u);
    // Unpacking reverses the order: the top byte 0x80 becomes alpha 128, and 0xFF becomes red.
    const ccColor4B c = GetColor4BFromInt(0x80FF0000u);
    EXPECT_EQ((std::tuple<int, int, int, int>(c.r, c.g, c.b, c.a)),
              (std::tuple<int, int, int, int>(255, 0, 0, 128)));
    // The three-byte form drops the top byte, so 0x12345678 yields 0x34, 0x56 and 0x78.
    const ccColor3B d = GetColor3BFromInt(0x12345678u);
    EXPECT_EQ((std::tuple<int, int, int>(d.r, d.g, d.b)), (std::tuple<int, int, int>(0x34, 0x56, 0x78)));
}

// The hex digits are read as one alpha-red-green-blue number. "ff8000ff" gives a=0xff, r=0x80,
// g=0, b=0xff; six digits leave a zero top byte, hence alpha 0. Reading stops at the first
// non-digit ("zz") or after eight digits; text with no leading number, including a "#" prefix and
// null, yields opaque black.
TEST(ColourTexts, ReadFromText) {
    struct Case {
        const char* text;
        ccColor4B color;
    } cases[] = {
        {"FF8000", {255, 128, 0, 0}},           // six digits leave alpha 0
        {"80FF8000", {255, 128, 0, 128}},
        {"  ff8000ff", {128, 0, 255, 255}},     // white space skipped, either case
        {"123456789", {0x34, 0x56, 0x78, 0x12}},  // at most eight characters
        {"FF0000zz", {255, 0, 0, 0}},
        {"", {0, 0, 0, 255}},                   // no number: opaque black
        {"#FF8000", {0, 0, 0, 255}},
        {"red", {0, 0, 0, 255}},
        {nullptr, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const ccColor4B four = CCColor4BFromString(c.text);
        // Channels are widened to int so that any mismatch prints as numbers, not as characters.
        EXPECT_EQ((std::tuple<int, int, int, int>(four.r, four.g, four.b, four.a)),
                  (std::tuple<int, int, int, int>(c.color.r, c.color.g, c.color.b, c.color.a)));
        // The three-byte reader yields the same red, green and blue as the four-byte one for every
        // case.
        const ccColor3B three = CCColor3BFromString(c.text);
        EXPECT_EQ((std::tuple<int, int, int>(three.r, three.g, three.b)),
                  (std::tuple<int, int, int>(c.color.r, c.color.g, c.color.b)));
    }
    // A text far longer than any number is read only as far as the number.
    const std::string longText(10000, 'F');
    // Only the first eight of the 10000 'F's are read, giving 0xFFFFFFFF.
    EXPECT_EQ(GetIntFromColor4B(CCColor4BFromString(longText.c_str())), 0xFFFFFFFFu);
}

TEST(ColourTexts, PrintedTextsReadBack) {
    // Texts are eight upper-case, zero-padded hex digits in alpha-first order; a three-byte colour
    // prints with alpha FF.
    EXPECT_EQ(CCColor3BToString(ccc3(1, 2, 3)), "FF010203");
    EXPECT_EQ(CCColor4BToString(ccc4(0xAB, 0xCD, 0xEF, 0x01)), "01ABCDEF");
    EXPECT_EQ(CCColor4BToString(ccc4(0, 0, 0, 0)), "00000000");
    const ccColor4B colours[] = {{0, 0, 0, 0}, {255, 255, 255, 255}, {1, 2, 3, 4}, {200, 100, 50, 0}};
    for (const ccColor4B& c : colours) {
        SCOPED_TRACE(CCColor4BToString(c));
        // Round trips through text must keep every channel, alpha included, for both the four-byte
        // and three-byte forms.
        EXPECT_EQ(GetIntFromColor4B(CCColor4BFromString(CCColor4BToString(c).c_str())),
                  GetIntFromColor4B(c));
        const ccColor3B three = {c.r, c.g, c.b};
        EXPECT_EQ(GetIntFromColor3B(CCColor3BFromString(CCColor3BToString(three).c_str())),
                  GetIntFromColor3B(three));
    }
}

}  // namespace
}  // namespace kite
