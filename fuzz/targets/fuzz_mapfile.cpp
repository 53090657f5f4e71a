// World map files through the map file reader, then through the map file
// helper's reading, then one search on the zone grid the helper keeps.
//
// Input: a choice byte, four cell bytes, the payload. Choice bit 0 picks the
// reader's view (whole file, or the helper's scene and zone grid); bit 1 makes
// the payload a body that the target deflates under a true header, since
// byte mutations of a zlib stream seldom reach the records. The cell bytes
// give the search's two cells (modulo the grid's size).
//
// Seeds: the map tests' maps written by kite_map (fuzz/CMakeLists.txt) and
// maps with every record kind written here by the same writer, with the
// reproducers of faults found (finding-...).
//
// Properties: an accepted file's records and strings lie inside the body and
// its counts are the stated ones, and no more grid records than slices nor
// tile records than a map holds; a refusal is exactly one level-1 line; the
// other view accepts or refuses alike and reads the same zone grid; a found
// path's points lie on the grid. The replay driver's cap on one block
// (64 MiB) holds because inputs stay below 60,000 bytes: a body is at most
// 1,032 times its stream, under 64 MiB, and a zone grid holds no more than
// the body's zone bytes, whatever size the scene states for it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "kite/platform/CCCommon.h"
#include "kite/terrain/AStarFindPath.h"
#include "kite/terrain/CCTerrianHelper.h"
#include "kite/terrain/MapFileReader.h"
#include "tools/mapfile/mapfile.h"

namespace {

constexpr size_t kMaxInput = 60000;

const char kEveryRecord[] =
    "scene name=city01 tile=64 width=200 height=100 spare=1,2,3\n"
    "minimap width=50 height=25 path=res/map/minimap/city01.jpg\n"
    "background name=sky values=1,-2,0.5,3,4,5,-6\n"
    "brushes grass.png,sand.png\n"
    "grids all layers=1,2,0,0 flags=3\n"
    "tile kind=3 path=res/tile/tree.csprite layer=5 box=10,4,20,9 rot=45 scale=1.5,0.75 show=2\n"
    "particle kind=7 path=fire layer=12 box=30,20,34,26 centre=50,70 show=3\n"
    "water name=lake effect=0.25 cells=1,2;3,4 speed=1.5\n"
    "zone fill=0\n"
    "zrow ..#...#\n"
    "zrow .##.#..\n"
    "zrow .......\n"
    "zset 6,0 13\n";

// A scene 18 x 520,093,696 pixels in slices of 1,360 (below the slice cap)
// with no zone bytes: 32-pixel cells state 1 x 16,252,928 of them. The grid
// once made every stated cell (blocked) and the search a node block of
// 124 MiB for it, from a file of under a hundred bytes.
const char kZoneStatedPastBytes[] = "scene name=s tile=1360 width=18 height=520093696\n";

int g_errorLines = 0;

void CountErrors(int level, const char*, void*) {
    if (level <= kite::kLogError) ++g_errorLines;
}

// The bytes the records of an accepted file take, measured from the values
// the reader handed out.
uint64_t StringBytes(const std::string& s) { return 4 + uint64_t(s.size()); }

uint64_t SceneBytes(const SceneInfo& s) { return 44 + StringBytes(s.name) + StringBytes(s.brushList); }

uint64_t RecordBytes(const MapFileContents& map) {
    uint64_t bytes = SceneBytes(map.scene) + 8 + StringBytes(map.miniMap.path) + StringBytes(map.background.name) +
                     28 + 16 * uint64_t(map.grids.size()) + map.zone.size();
    for (const auto* list : {&map.tileSprites, &map.particles})
        for (const TileSpriteInfo& t : *list) bytes += 48 + StringBytes(t.path);
    for (const WaterObjectData& w : map.waters) bytes += 8 + StringBytes(w.name) + StringBytes(w.cellList);
    return bytes;
}

std::string Seed(uint8_t choice, const std::string& bytes) {
    return std::string(1, static_cast<char>(choice)) + std::string("\x00\x00\x05\x02", 4) + bytes;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    mapfile::Output out;
    std::string error;
    if (!mapfile::Build(kEveryRecord, ".", out, error)) {
        std::fprintf(stderr, "fuzz_mapfile: the built-in map does not build: %s\n", error.c_str());
        std::abort();
    }
    seeds.Add("every-record-whole", Seed(0, out.file));
    seeds.Add("every-record-helper", Seed(1, out.file));
    seeds.Add("every-record-body", Seed(2, out.body));
    seeds.Add("every-record-body-helper", Seed(3, out.body));
    if (!mapfile::Build(kZoneStatedPastBytes, ".", out, error)) {
        std::fprintf(stderr, "fuzz_mapfile: the stated zone grid map does not build: %s\n", error.c_str());
        std::abort();
    }
    seeds.Add("finding-zone-stated-past-bytes", Seed(0, out.file));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    kite::fuzz::FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    const uint8_t cells[4] = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
    std::string file = in.Rest();
    if (choice & 2) file = mapfile::Wrap(file);
    const MapFileView view = (choice & 1) ? MapFileView::kSceneAndZone : MapFileView::kWhole;

    kite::CCSetLogObserver(CountErrors, nullptr);
    g_errorLines = 0;
    MapFileContents map;
    const bool accepted = MapFileReader::Read(file.data(), file.size(), view, map, "fuzz");
    if (accepted) {
        KITE_FUZZ_CHECK(g_errorLines == 0);
        KITE_FUZZ_CHECK(map.zone.size() == map.scene.zoneByteCount);
        if (view == MapFileView::kWhole) {
            KITE_FUZZ_CHECK(map.grids.size() == size_t(map.scene.gridCount));
            KITE_FUZZ_CHECK(map.tileSprites.size() == size_t(map.scene.tileSpriteCount));
            KITE_FUZZ_CHECK(map.particles.size() == size_t(map.scene.particleCount));
            KITE_FUZZ_CHECK(map.waters.size() == size_t(map.scene.waterCount));
            KITE_FUZZ_CHECK(RecordBytes(map) <= map.bodySize);
        } else {
            KITE_FUZZ_CHECK(SceneBytes(map.scene) + map.zone.size() <= map.bodySize);
        }
        const int64_t slices = MapFileReader::SliceColumns(map.scene) * MapFileReader::SliceRows(map.scene);
        KITE_FUZZ_CHECK(slices <= MapFileReader::kMaxSlices);
        KITE_FUZZ_CHECK(map.scene.gridCount <= slices);
        KITE_FUZZ_CHECK(int64_t(map.scene.tileSpriteCount) + map.scene.particleCount <= MapFileReader::kMaxTileRecords);
    } else {
        KITE_FUZZ_CHECK(g_errorLines == 1);
    }
    // One reading: the other view agrees.
    MapFileContents other;
    const MapFileView otherView = view == MapFileView::kWhole ? MapFileView::kSceneAndZone : MapFileView::kWhole;
    KITE_FUZZ_CHECK(MapFileReader::Read(file.data(), file.size(), otherView, other, "fuzz") == accepted);
    if (accepted) KITE_FUZZ_CHECK(other.zone == map.zone && other.trailingBytes == map.trailingBytes);
    kite::CCSetLogObserver(nullptr, nullptr);

    std::unique_ptr<AStarFindPath> grid = CCTerrianHelper::ReadZoneGrid("fuzz", file.data(), file.size());
    if (grid && grid->GetWidth() > 0 && grid->GetHeight() > 0) {
        const int w = grid->GetWidth(), h = grid->GetHeight();
        const AStar::Point start(cells[0] % w, cells[1] % h), end(cells[2] % w, cells[3] % h);
        if (grid->FindWay(start, end)) {
            std::vector<AStar::Point> points;
            grid->GenerateInflexPoint(points, static_cast<float>(cells[0] % 8));
            KITE_FUZZ_CHECK(!points.empty());
            for (const AStar::Point& p : points) KITE_FUZZ_CHECK(p.x >= 0 && p.y >= 0 && p.x < w && p.y < h);
        }
    }
    return 0;
}
