/*
 * Parses a csprite file held in memory into a CspriteFile. The file is a 141-byte header, then
 * texture, sprite and alias tables of fixed-size records, a frame run per sprite, and
 * variable-length segments when hasSegments() reports them. Integers are read little-endian byte
 * by byte, so host byte order does not matter. Every range is checked against the file size, in 64
 * bits, before it is read. The first failed check logs one line with the source, stores the reason
 * in error when one is given, and returns false.
 */
#include "kite/textures/CCCspriteFormat.h"

#include <cmath>
#include <cstring>

#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// These are the byte sizes of each record kind, used both as the stride for indexing and as the
// unit for the range checks.
constexpr size_t kHeaderSize = 141;
constexpr size_t kTextureRecord = 19;
constexpr size_t kSpriteRecord = 164;
constexpr size_t kFrameRecord = 47;
constexpr size_t kAliasRecord = 128;
constexpr size_t kSegmentHead = 73;
constexpr size_t kSegmentRect = 16;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // Whether [offset, offset + count * each) lies inside the file.
    bool Holds(uint64_t offset, uint64_t count, uint64_t each) const {
        // Dividing instead of multiplying keeps count * each from overflowing. With size 1000,
        // offset 900 and each 19, 100 / 19 = 5, so 5 records fit and 6 do not. An each of 0 counts
        // as 1.
        if (offset > m_size) return false;
        return count <= (m_size - offset) / (each ? each : 1);
    }
    // The readers do no bounds checks of their own, so every caller relies on a Holds check done
    // first.
    uint8_t U8(size_t at) const { return m_data[at]; }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(m_data[at] | m_data[at + 1] << 8); }
    int16_t I16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const {
        return static_cast<uint32_t>(m_data[at]) | static_cast<uint32_t>(m_data[at + 1]) << 8 |
               static_cast<uint32_t>(m_data[at + 2]) << 16 | static_cast<uint32_t>(m_data[at + 3]) << 24;
    }
    float F32(size_t at) const {
        const uint32_t bits = U32(at);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A 64-byte name field; a name that fills it without terminator keeps
    // its first 63 characters.
    std::string Name(size_t at) const {
        // The name stops at the first zero byte or after 63 bytes, so it never reads past the
        // 64-byte field.
        const char* p = reinterpret_cast<const char*>(m_data + at);
        size_t n = 0;
        while (n < 63 && p[n]) ++n;
        return std::string(p, n);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace

bool ParseCspriteFile(const uint8_t* data, size_t size, CspriteFile* out, const char* source, std::string* error) {
    auto fail = [&](const std::string& why) {
        CCLog(kLogError, "csprite %s refused: %s", source ? source : "", why.c_str());
        if (error) *error = why;
        return false;
    };
    // out is reset to defaults before parsing; after a failure it holds whatever was read up to
    // that point.
    if (!out) return false;
    *out = CspriteFile();
    // The last header field read ends at byte 141, so this one check covers every header read
    // below.
    if (!data || size < kHeaderSize) return fail("header: " + std::to_string(size) + " bytes, fewer than 141");
    const Reader r(data, size);
    CspriteHeader& h = out->header;
    h.magic = r.U32(0);
    h.version = r.U32(4);
    if (h.magic != kCspriteMagic) return fail("magic is not TNES");
    if (h.version != kCspriteVersion) return fail("version " + std::to_string(h.version) + " is not 2");
    h.scaleField = r.U32(64);
    h.segmentFlag = r.U8(72);
    h.spriteCount = r.U16(73);
    h.aliasCount = r.U16(75);
    h.textureCount = r.U16(79);
    h.spriteTable = r.U32(81);
    h.frameTable = r.U32(89);
    h.aliasTable = r.U32(97);
    h.textureTable = r.U32(113);
    h.textureDataBase = r.U32(121);
    h.segmentCount = r.U32(129);
    h.segmentTable = r.U32(133);
    h.word137 = r.U32(137);

    // The three tables are checked whole here, so the texture, sprite and alias loops index their
    // records without further checks.
    if (!r.Holds(h.textureTable, h.textureCount, kTextureRecord)) return fail("texture table past the end");
    if (!r.Holds(h.spriteTable, h.spriteCount, kSpriteRecord)) return fail("sprite table past the end");
    if (!r.Holds(h.aliasTable, h.aliasCount, kAliasRecord)) return fail("alias table past the end");

    out->textures.resize(h.textureCount);
    for (size_t i = 0; i < h.textureCount; ++i) {
        const size_t at = h.textureTable + i * kTextureRecord;
        FileEmbedTexInfo& t = out->textures[i];
        t.hasAlpha = r.U8(at + 2) != 0;
        // Base plus relative offset is summed in 64 bits, so it cannot wrap before Holds sees it.
        t.colorOffset = static_cast<uint64_t>(h.textureDataBase) + r.U32(at + 3);
        t.colorSize = r.U32(at + 7);
        if (!r.Holds(t.colorOffset, t.colorSize, 1)) return fail("texture " + std::to_string(i) + " colour image past the end");
        if (t.hasAlpha) {
            t.alphaOffset = static_cast<uint64_t>(h.textureDataBase) + r.U32(at + 11);
            t.alphaSize = r.U32(at + 15);
            if (!r.Holds(t.alphaOffset, t.alphaSize, 1))
                return fail("texture " + std::to_string(i) + " alpha image past the end");
        }
    }

    out->sprites.resize(h.spriteCount);
    for (size_t i = 0; i < h.spriteCount; ++i) {
        const size_t at = h.spriteTable + i * kSpriteRecord;
        FileEmbedSpriteInfo& s = out->sprites[i];
        s.name = r.Name(at);
        s.mirrored = r.U8(at + 64) != 0;
        s.mirrorName = r.Name(at + 65);
        s.loopType = r.U8(at + 130);
        s.delayMs = r.U32(at + 131);
        s.sortX = r.I16(at + 151);
        s.sortY = r.I16(at + 153);
        const uint8_t count = r.U8(at + 155);
        s.firstFrameOffset = r.U32(at + 156);
        // Each sprite's frames are a contiguous run at frameTable plus the sprite's own offset,
        // and the count is one byte, so a sprite has at most 255 frames.
        const uint64_t first = static_cast<uint64_t>(h.frameTable) + s.firstFrameOffset;
        if (!r.Holds(first, count, kFrameRecord))
            return fail("sprite " + s.name + " frame run past the end");
        s.frames.resize(count);
        for (size_t f = 0; f < count; ++f) {
            const size_t fa = static_cast<size_t>(first) + f * kFrameRecord;
            FileEmbedFrameInfo& fr = s.frames[f];
            fr.left = r.F32(fa);
            fr.top = r.F32(fa + 4);
            fr.offsetX = r.F32(fa + 16);
            // offsetY is truncated toward zero, while offsetX is kept as read.
            fr.offsetY = std::trunc(r.F32(fa + 20));
            fr.originalWidth = r.I16(fa + 25);
            fr.originalHeight = r.I16(fa + 27);
            fr.width = r.I16(fa + 33);
            fr.height = r.I16(fa + 35);
            fr.textureIndex = r.U16(fa + 45);
            // This check makes every frame's texture index valid for out->textures.
            if (fr.textureIndex >= h.textureCount)
                return fail("sprite " + s.name + " frame " + std::to_string(f) + " texture index " +
                            std::to_string(fr.textureIndex) + " of " + std::to_string(h.textureCount));
        }
    }

    out->aliases.resize(h.aliasCount);
    for (size_t i = 0; i < h.aliasCount; ++i) {
        const size_t at = h.aliasTable + i * kAliasRecord;
        out->aliases[i].name = r.Name(at);
        out->aliases[i].target = r.Name(at + 64);
    }

    if (h.hasSegments()) {
        // Every record takes 73 bytes at least: a count the file cannot hold
        // is refused before anything is reserved.
        if (!r.Holds(h.segmentTable, h.segmentCount, kSegmentHead)) return fail("segment table past the end");
        out->segments.reserve(h.segmentCount);
        // Segments differ in length, so each one's position comes from the end of the one before.
        uint64_t at = h.segmentTable;
        for (uint32_t i = 0; i < h.segmentCount; ++i) {
            // The table check above only bounds the minimum size, so each head is checked again at
            // its actual position.
            if (!r.Holds(at, 1, kSegmentHead)) return fail("segment " + std::to_string(i) + " past the end");
            const uint32_t n = r.U32(static_cast<size_t>(at) + 64);
            // The rectangle count is checked against the bytes left after the head before anything
            // is resized.
            if (!r.Holds(at + kSegmentHead, n, kSegmentRect))
                return fail("segment " + std::to_string(i) + " rectangles past the end");
            out->segments.emplace_back();
            FileSegInfo& seg = out->segments.back();
            const size_t base = static_cast<size_t>(at);
            seg.name = r.Name(base);
            seg.type = r.U32(base + 68);
            // Only a byte of exactly 1 sets centre; any other value clears it.
            seg.centre = r.U8(base + 72) == 1;
            seg.rects.resize(n);
            for (uint32_t k = 0; k < n; ++k) {
                const size_t ra = base + kSegmentHead + static_cast<size_t>(k) * kSegmentRect;
                seg.rects[k] = {r.U32(ra), r.U32(ra + 4), r.U32(ra + 8), r.U32(ra + 12)};
            }
            // A segment at 1000 with n = 2 moves the next one to 1000 + 73 + 2 * 16 = 1105.
            at += kSegmentHead + static_cast<uint64_t>(n) * kSegmentRect;
        }
    }
    return true;
}

}  // namespace kite
