// The csprite package: one file holding embedded texture pictures and, over
// them, named animations of frames, aliases, a resource scale and segment
// layouts. Little-endian, byte-packed records; names are 64-byte fields.
//
//   offset 0    header (141 bytes at least): magic "TNES", version 2, scale,
//               counts and the offsets of the tables below
//   sprite table    164 bytes a record  -> its frames: a run in the frame table
//   frame table      47 bytes a record  -> a texture index
//   alias table     128 bytes a record
//   texture table    19 bytes a record  -> pictures at data base + offset
//   segment records  73 + 16 n bytes each, back to back
//
// ParseCspriteFile reads the whole layout into plain records and checks,
// before it reads anything, that every table, frame run, texture index and
// embedded picture lies inside the file. A file that fails a check is
// refused as one with a wrong magic is: false, and one log line naming the
// first bad field. Building textures and animations from the records is the
// readers' business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kite {

constexpr uint32_t kCspriteMagic = 0x53454E54;  // "TNES"
constexpr uint32_t kCspriteVersion = 2;

struct FileEmbedTexInfo {
    bool hasAlpha = false;
    // Absolute offsets into the file (the data base already added).
    uint64_t colorOffset = 0;
    uint32_t colorSize = 0;
    uint64_t alphaOffset = 0;
    uint32_t alphaSize = 0;
};

struct FileEmbedFrameInfo {
    float left = 0;     // fraction of the texture's width
    float top = 0;      // fraction of the texture's height
    float offsetX = 0;
    float offsetY = 0;  // truncated toward zero
    int16_t originalWidth = 0;   // at 25: the synchronous reader's original size
    int16_t originalHeight = 0;  // at 27
    int16_t width = 0;           // at 33: also the resource reader's original size
    int16_t height = 0;          // at 35
    uint16_t textureIndex = 0;
};

struct FileEmbedSpriteInfo {
    std::string name;
    bool mirrored = false;
    std::string mirrorName;
    uint8_t loopType = 0;
    uint32_t delayMs = 0;
    int16_t sortX = 0;
    int16_t sortY = 0;
    uint32_t firstFrameOffset = 0;  // in bytes, from the frame table
    std::vector<FileEmbedFrameInfo> frames;
};

struct FileEmbedAliasInfo {
    std::string name;
    std::string target;
};

struct FileSegRect {
    uint32_t x, y, width, height;
};

struct FileSegInfo {
    std::string name;
    uint32_t type = 0;  // FileSegType, kept as stored
    bool centre = false;
    std::vector<FileSegRect> rects;
};

struct CspriteHeader {
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t scaleField = 0;  // scale times 100; 0 means 1.0
    uint8_t segmentFlag = 0;
    uint16_t spriteCount = 0;
    uint16_t aliasCount = 0;
    uint16_t textureCount = 0;
    uint32_t spriteTable = 0;
    uint32_t frameTable = 0;
    uint32_t aliasTable = 0;
    uint32_t textureTable = 0;
    uint32_t textureDataBase = 0;
    uint32_t segmentCount = 0;
    uint32_t segmentTable = 0;
    uint32_t word137 = 0;

    double scale() const { return scaleField == 0 ? 1.0 : scaleField / 100.0; }
    // The segment table is read only when both say so and it has records.
    bool hasSegments() const { return segmentFlag == 1 && segmentCount != 0 && word137 != 0; }
};

struct CspriteFile {
    CspriteHeader header;
    std::vector<FileEmbedTexInfo> textures;
    std::vector<FileEmbedSpriteInfo> sprites;
    std::vector<FileEmbedAliasInfo> aliases;
    std::vector<FileSegInfo> segments;  // empty unless hasSegments()
};

// Fills *out from the file's bytes. False, with one log line naming `source`
// (for the log) and the first bad field, and *error set when given, for a
// wrong magic or version or anything outside the file.
bool ParseCspriteFile(const uint8_t* data, size_t size, CspriteFile* out, const char* source = "",
                      std::string* error = nullptr);

}  // namespace kite
