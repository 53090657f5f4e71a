// MapFileReader: the one bounds-checked reader of world map files. The map
// loader, the map file helper (CCTerrianHelper) and tools/kite_map all read
// through it, so they share every check.
//
// The file:
//
//   offset 0    u32 magic 0x534D4150 (bytes "PAMS")
//          4    u32 version, 11
//          8    u32 size of the inflated body
//          12   the body as one zlib stream; bytes after its end are ignored
//
// The body's records are described in MapFileRecords.h.
//
// What the reader refuses, before it allocates anything from the file's
// numbers: a short header, another magic or version, a stated body size of 0,
// above 1,032 times the compressed length plus 64 (more than deflate can
// reach) or above 256 MiB, and a stream that is damaged, cut short, or does
// not end at exactly the stated size. In the body: a tile size, width or
// height below 1, more than 1,048,576 terrain slices, a negative count, a
// count whose records cannot fit in the bytes left, and a string or record
// that runs past the body. A refusal is one level-1 log line naming the file,
// the field and its body offset.
//
// A file is also held to the sizes it declares itself: more grid records
// than its columns times rows of slices (a slice has one), or more tile and
// particle records than the 65,534 a map instance's box set holds (65,536
// boxes, two of them the map's own), are refused. Both are read from the
// scene record as soon as the stream has given it, before the rest of the
// body is inflated: a file of half a megabyte can state 256 MiB of records a
// map could never use, and inflating them alone takes seconds.
//
// Two views of one reading: the whole file (every record), or only the scene
// record and the zone grid (what the map file helper needs; the records
// between are walked and checked, not kept). Both find the zone grid where
// the water records end, so the helper answers for the grid the map instance
// loads, and a file one view refuses the other refuses too. Bytes after the
// zone grid are ignored by both, with a warning line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kite/terrain/MapFileRecords.h"

enum class MapFileView {
    kWhole,
    kSceneAndZone,
};

// The records of one file as plain values, in file order.
struct MapFileContents {
    uint32_t bodySize = 0;
    SceneInfo scene;
    // Empty in the scene-and-zone view.
    MiniMapInfo miniMap;
    BackGroundInfo background;
    std::vector<SGridInfo> grids;
    std::vector<TileSpriteInfo> tileSprites;
    std::vector<TileSpriteInfo> particles;
    std::vector<WaterObjectData> waters;
    // scene.zoneByteCount bytes, column by column (x * rows + y, y upwards).
    std::vector<uint8_t> zone;
    // Bytes of the body after the zone grid (ignored).
    uint64_t trailingBytes = 0;
};

class MapFileReader {
public:
    static constexpr uint32_t kMagic = 0x534D4150;
    static constexpr uint32_t kVersion = 11;
    static constexpr uint32_t kHeaderSize = 12;
    // Deflate's best ratio is a little above 1,030 to 1; a stated size beyond
    // it cannot be true, so it is refused before the buffer is made.
    static constexpr uint64_t kMaxInflateRatio = 1032;
    static constexpr uint64_t kInflateSlack = 64;
    static constexpr uint64_t kMaxBodySize = 256ull * 1024 * 1024;
    static constexpr int64_t kMaxSlices = 1048576;
    // Tile and particle records a map can hold (see the banner).
    static constexpr int64_t kMaxTileRecords = 65534;
    // The helper reads every map's zone grid with cells of 32 pixels.
    static constexpr int kHelperZoneCell = 32;

    // Reads `size` bytes of a map file. On a refusal, logs one line naming
    // `name`, leaves `out` as it was and answers false; `reason` (when given)
    // gets the text after "refused: ".
    static bool Read(const void* data, size_t size, MapFileView view, MapFileContents& out,
                     const char* name = "", std::string* reason = nullptr);

    // ceil(pixels / cell) in 64 bits, 0 for a cell below 1: widths near 2^31
    // must not overflow. Slices use the tile size, zone cells the logic cell.
    static int64_t CellsAlong(int64_t pixels, int64_t cell) {
        return cell < 1 ? 0 : (pixels + cell - 1) / cell;
    }
    static int64_t SliceColumns(const SceneInfo& scene) { return CellsAlong(scene.width, scene.tileSize); }
    static int64_t SliceRows(const SceneInfo& scene) { return CellsAlong(scene.height, scene.tileSize); }

    // The two steps of Read, without the log line: the header check and
    // inflation (which refuses a scene record whose counts break its own
    // sizes as soon as it has inflated it), and the reading of an inflated
    // body.
    static bool Inflate(const void* data, size_t size, std::vector<uint8_t>& body, std::string& reason);
    static bool ReadBody(const uint8_t* body, size_t size, MapFileView view, MapFileContents& out,
                         std::string& reason);
};
