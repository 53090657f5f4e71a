// The csprite parser over the hero package that kite_csprite writes from
// tests/kite/textures/data/hero.csspec: every field where the writer put it,
// the header's scale and segment switches, and refusal of every file whose
// tables, frame runs, texture indices or pictures do not lie inside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kite/textures/CCCspriteFormat.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hero() {
    std::ifstream in(KITE_HERO_CSPRITE, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t U32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
float F32(const Bytes& b, size_t at) {
    uint32_t v = U32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

bool Parse(const Bytes& bytes, CspriteFile* out, std::string* error = nullptr) {
    return ParseCspriteFile(bytes.data(), bytes.size(), out, "hero.csprite", error);
}

// The writer's layout read at absolute offsets, apart from the parser.
TEST(CspriteFormatTest, TheWriterPutsEveryFieldAtItsOffset) {
    const Bytes b = Hero();
    // Every field this test reads ends by offset 141 (the word at 137 is four bytes), so a shorter
    // file could not hold the header.
    ASSERT_GT(b.size(), 141u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "TNES");
    EXPECT_EQ(U32(b, 4), 2u);
    EXPECT_EQ(U32(b, 64), 150u);
    EXPECT_EQ(b[72], 1);
    EXPECT_EQ(U16(b, 73), 2u);  // sprites
    EXPECT_EQ(U16(b, 75), 1u);  // aliases
    EXPECT_EQ(U16(b, 79), 2u);  // textures
    EXPECT_EQ(U32(b, 129), 1u);
    EXPECT_EQ(U32(b, 137), 1u);
    // The header's words at 81, 89, 97, 113, 121 and 133 give where the tables start; texture
    // picture offsets count from `base`, not from the file's start.
    const uint32_t sprites = U32(b, 81), frames = U32(b, 89), aliases = U32(b, 97), textures = U32(b, 113),
                   base = U32(b, 121), segments = U32(b, 133);
    // Texture 1 is a JPEG pair: alpha flag at 2, both pictures JPEGs.
    const size_t t1 = textures + 19;
    EXPECT_EQ(b[textures + 2], 0);
    EXPECT_EQ(b[t1 + 2], 1);
    // 0xFF is a JPEG's first byte, and 'P' is the second byte of a PNG signature, so these tell
    // the picture kinds apart.
    EXPECT_EQ(b[base + U32(b, t1 + 3)], 0xFF);
    EXPECT_EQ(b[base + U32(b, t1 + 11)], 0xFF);
    EXPECT_EQ(b[base + U32(b, textures + 3) + 1], 'P');
    // Sprite "run".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[sprites])), "run");
    // In a sprite record, the 64-byte name comes first, then the mirrored flag at +64, the mirror
    // name at +65, the delay at +131, the signed sort point at +151 and +153, the frame count at
    // +155, and the frame run's offset at +156.
    EXPECT_EQ(b[sprites + 64], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[sprites + 65])), "run_m");
    EXPECT_EQ(U32(b, sprites + 131), 100u);
    EXPECT_EQ(int16_t(U16(b, sprites + 151)), 12);
    EXPECT_EQ(int16_t(U16(b, sprites + 153)), -3);
    EXPECT_EQ(b[sprites + 155], 4);
    EXPECT_EQ(U32(b, sprites + 156), 0u);
    // Sprite records are 164 bytes long and frame records 47 bytes; run has 4 frames, so idle's
    // run starts at 4 * 47 = 188 bytes into the frame table.
    EXPECT_EQ(U32(b, sprites + 164 + 156), 4u * 47) << "idle's frames follow run's";
    // Its second frame.
    const size_t f1 = frames + 47;
    EXPECT_FLOAT_EQ(F32(b, f1), 0.5f);
    // The file keeps -2.5 as a float, and the parser gives back -2 (see the next test's table).
    EXPECT_FLOAT_EQ(F32(b, f1 + 20), -2.5f) << "stored as written; readers truncate";
    EXPECT_EQ(U16(b, f1 + 33), 32u);
    // Offset +45 in a frame record holds its texture index; the refusal test writes to the same
    // place in frame 2.
    EXPECT_EQ(U16(b, f1 + 45), 0u);
    EXPECT_EQ(U16(b, frames + 25), 34u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[aliases + 64])), "idle");
    // A segment record has its 64-byte name, then the rectangle count at +64, the type at +68 and
    // the centre flag at +72.
    EXPECT_EQ(U32(b, segments + 64), 9u);
    EXPECT_EQ(U32(b, segments + 68), 3u);
    EXPECT_EQ(b[segments + 72], 1);
}

TEST(CspriteFormatTest, TheHeroReadsFieldByField) {
    CspriteFile file;
    ASSERT_TRUE(Parse(Hero(), &file));
    // The header's raw scale word is 150, and it reads back as 1.5.
    EXPECT_DOUBLE_EQ(file.header.scale(), 1.5);
    ASSERT_EQ(file.textures.size(), 2u);
    EXPECT_FALSE(file.textures[0].hasAlpha);
    EXPECT_TRUE(file.textures[1].hasAlpha);
    EXPECT_GT(file.textures[1].alphaSize, 0u);

    ASSERT_EQ(file.sprites.size(), 2u);
    const FileEmbedSpriteInfo& run = file.sprites[0];
    EXPECT_EQ(run.name, "run");
    EXPECT_TRUE(run.mirrored);
    EXPECT_EQ(run.mirrorName, "run_m");
    EXPECT_EQ(run.loopType, 0);
    EXPECT_EQ(run.delayMs, 100u);
    EXPECT_EQ(run.sortX, 12);
    EXPECT_EQ(run.sortY, -3);
    ASSERT_EQ(run.frames.size(), 4u);
    struct Expected {
        float left, top, offsetX, offsetY;
        int16_t origW, origH;
    };
    // Offset y truncates toward zero (3.7 to 3, -2.5 to -2); offset x stays.
    const Expected frames[] = {
        {0, 0, 1.5f, 3, 34, 36}, {0.5f, 0, -1.5f, -2, 32, 32}, {0, 0.5f, 0, 0, 32, 32}, {0.5f, 0.5f, 0, 0, 32, 32}};
    // Every frame of run is 32 by 32 on texture 0. Each sits at a half step (0 or 0.5) of the
    // texture.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const FileEmbedFrameInfo& f = run.frames[i];
        EXPECT_FLOAT_EQ(f.left, frames[i].left);
        EXPECT_FLOAT_EQ(f.top, frames[i].top);
        EXPECT_FLOAT_EQ(f.offsetX, frames[i].offsetX);
        EXPECT_FLOAT_EQ(f.offsetY, frames[i].offsetY);
        EXPECT_EQ(f.originalWidth, frames[i].origW);
        EXPECT_EQ(f.originalHeight, frames[i].origH);
        EXPECT_EQ(f.width, 32);
        EXPECT_EQ(f.height, 32);
        EXPECT_EQ(f.textureIndex, 0);
    }
    const FileEmbedSpriteInfo& idle = file.sprites[1];
    EXPECT_EQ(idle.name, "idle");
    EXPECT_FALSE(idle.mirrored);
    EXPECT_EQ(idle.loopType, 1);
    EXPECT_EQ(idle.delayMs, 250u);
    ASSERT_EQ(idle.frames.size(), 1u);
    EXPECT_EQ(idle.frames[0].textureIndex, 1);

    ASSERT_EQ(file.aliases.size(), 1u);
    EXPECT_EQ(file.aliases[0].name, "idle2");
    EXPECT_EQ(file.aliases[0].target, "idle");

    // The single segment record is read because the flag at 72 is 1, the word at 137 is nonzero
    // and the count at 129 is 1.
    ASSERT_EQ(file.segments.size(), 1u);
    EXPECT_EQ(file.segments[0].name, "idle");
    EXPECT_EQ(file.segments[0].type, 3u);
    EXPECT_TRUE(file.segments[0].centre);
    ASSERT_EQ(file.segments[0].rects.size(), 9u);
    EXPECT_EQ(file.segments[0].rects[4].x, 8u);
    EXPECT_EQ(file.segments[0].rects[4].y, 8u);
    EXPECT_EQ(file.segments[0].rects[4].width, 16u);
    EXPECT_EQ(file.segments[0].rects[8].height, 8u);
}

// Header switches: version, magic, scale, and when segment records are read.
TEST(CspriteFormatTest, HeaderFieldsDecideWhatIsRead) {
    const Bytes hero = Hero();
    const size_t segments = U32(hero, 133);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        bool accepted;
        double scale;
        size_t segmentRecords;
    };
    // The version must be exactly 2. A scale word of 0 reads as 1.0. Segment records are skipped,
    // with the file still accepted, when the flag at 72 is 2, the word at 137 is 0 or the count is
    // 0; a file with no sprites is accepted too.
    const Case cases[] = {
        {"as written", [](Bytes&) {}, true, 1.5, 1},
        {"version 1", [](Bytes& b) { Put32(b, 4, 1); }, false, 0, 0},
        {"version 3", [](Bytes& b) { Put32(b, 4, 3); }, false, 0, 0},
        {"wrong magic", [](Bytes& b) { b[0] = 'X'; }, false, 0, 0},
        {"scale field 0", [](Bytes& b) { Put32(b, 64, 0); }, true, 1.0, 1},
        {"segment flag 2", [](Bytes& b) { b[72] = 2; }, true, 1.5, 0},
        {"word at 137 zero", [](Bytes& b) { Put32(b, 137, 0); }, true, 1.5, 0},
        {"segment count zero", [](Bytes& b) { Put32(b, 129, 0); }, true, 1.5, 0},
        {"a segment of no rectangles", [segments](Bytes& b) { Put32(b, segments + 64, 0); }, true, 1.5, 1},
        {"no sprites at all", [](Bytes& b) { Put16(b, 73, 0); }, true, 1.5, 1},
    };
    // Each case changes its own copy of the hero bytes, so no change carries into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = hero;
        c.change(bytes);
        CspriteFile file;
        test::LogCapture log;
        ASSERT_EQ(Parse(bytes, &file), c.accepted);
        // An accepted file logs nothing, and a refused one logs exactly one line.
        EXPECT_EQ(log.Count(), c.accepted ? 0u : 1u);
        if (!c.accepted) continue;
        EXPECT_DOUBLE_EQ(file.header.scale(), c.scale);
        ASSERT_EQ(file.segments.size(), c.segmentRecords);
        if (c.segmentRecords) {
            // With a rectangle count of zero, the record still carries the type and the centre
            // flag that the writer stored.
            EXPECT_EQ(file.segments[0].type, 3u) << "type and centre stand without rectangles too";
            EXPECT_TRUE(file.segments[0].centre);
        }
    }
}

// Anything that would be read outside the file refuses the whole file, with
// one line naming the first bad field.
TEST(CspriteFormatTest, EverythingOutsideTheFileIsRefused) {
    const Bytes hero = Hero();
    const uint32_t sprites = U32(hero, 81), frames = U32(hero, 89), textures = U32(hero, 113),
                   segments = U32(hero, 133);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        const char* named;
    };
    // cutAt(n) makes a change that keeps only the first n bytes. 140 is one byte short of the
    // header's 141.
    auto cutAt = [](size_t at) { return [at](Bytes& b) { b.resize(at); }; };
    const Case cases[] = {
        {"cut in the header", cutAt(140), "header"},
        {"cut in the texture table", cutAt(textures + 19 + 5), "texture table"},
        {"cut in the sprite table", cutAt(sprites + 164 + 100), "sprite table"},
        // The pictures come last in the file: tables that run past its end
        // are made by moving them there.
        {"frame table at the end", [](Bytes& b) { Put32(b, 89, uint32_t(b.size() - 100)); }, "sprite run frame run"},
        {"alias table at the end", [](Bytes& b) { Put32(b, 97, uint32_t(b.size() - 60)); }, "alias table"},
        {"segment records at the end", [](Bytes& b) { Put32(b, 133, uint32_t(b.size() - 50)); }, "segment table"},
        {"cut in the last picture", cutAt(hero.size() - 10), "texture 1 alpha image"},
        {"texture index equal to the count", [frames](Bytes& b) { Put16(b, frames + 47 * 2 + 45, 2); },
         "sprite run frame 2 texture index 2 of 2"},
        {"frame run past the end", [sprites](Bytes& b) { Put32(b, sprites + 156, 0x7FFFFFF0); },
         "sprite run frame run"},
        {"frame run across the end", [sprites](Bytes& b) { b[sprites + 155] = 255; }, nullptr},
        {"colour image past the end", [textures](Bytes& b) { Put32(b, textures + 7, 0xFFFFFF00); },
         "texture 0 colour image"},
        {"alpha image past the end", [textures](Bytes& b) { Put32(b, textures + 19 + 11, 0xFFFFFFF0); },
         "texture 1 alpha image"},
        {"texture table offset huge", [](Bytes& b) { Put32(b, 113, 0xFFFFFFFF); }, "texture table"},
        {"sprite count huge", [](Bytes& b) { Put16(b, 73, 0xFFFF); }, "sprite table"},
        {"huge segment count", [](Bytes& b) { Put32(b, 129, 0xFFFFFFFF); }, "segment table"},
        {"rectangle count past the end", [segments](Bytes& b) { Put32(b, segments + 64, 0x10000000); },
         "segment 0 rectangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = hero;
        c.change(bytes);
        CspriteFile file;
        std::string error;
        test::LogCapture log;
        EXPECT_FALSE(Parse(bytes, &file, &error));
        // A refusal writes one log line naming the file, even when the bad field lies deep inside
        // a table, and `error` names the field.
        EXPECT_EQ(log.Count(), 1u);
        if (c.named) {
            EXPECT_NE(error.find(c.named), std::string::npos) << error;
        }
        EXPECT_TRUE(log.Contains("hero.csprite")) << "the line names the file";
    }
}

}  // namespace
}  // namespace kite
