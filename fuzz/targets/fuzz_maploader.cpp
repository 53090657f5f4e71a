// World map files through the map loader's analysis into a fresh map
// instance on a fresh game scene, without frames: the records a fuzzed file
// still gets past the reader are handed in as a real load hands them.
//
// Input: a choice byte, then the payload. With bit 0 clear the payload is a
// body that the target deflates under a true header (byte mutations of a
// zlib stream seldom reach the records); with it set the payload is a whole
// file as it stands.
//
// Seeds: the map tests' maps written by kite_map (fuzz/CMakeLists.txt), as
// files, and a map with every record kind written here by the same writer.
//
// Properties: an accepted file makes exactly the tiles its records name
// (ter_sprite_N per tile record, ter_partical_N per particle, one
// ter_water_R_X_Y per distinct cell of two numbers or more), every one found
// under its name, or as many as the map has room for; a refused file makes
// none. UBSan watches the conversions
// of the file's numbers into positions, boxes and cells.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/fuzz_stage.h"
#include "fuzz/fuzz_target.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/StrUtil.h"
#include "kite/terrain/CCMapInstance.h"
#include "kite/terrain/MapFileReader.h"
#include "kite/terrain/TerrianResLoader.h"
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
    "tile kind=1 path=res/tile/rock.csprite layer=0 box=0,0,10,50 rot=-30\n"
    "particle kind=5 path=fire layer=12 box=30,20,34,26 centre=50,70 show=3\n"
    "water name=lake effect=0.25 cells=1,2;3,4;1,2;7 speed=1.5\n"
    "zone fill=0\n"
    "zrow ..#...#\n"
    "zrow .##.#..\n"
    "zrow .......\n";

void Quiet(int, const char*, void*) {}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    mapfile::Output out;
    std::string error;
    if (!mapfile::Build(kEveryRecord, ".", out, error)) {
        std::fprintf(stderr, "fuzz_maploader: the built-in map does not build: %s\n", error.c_str());
        std::abort();
    }
    seeds.Add("every-record-body", std::string(1, '\0') + out.body);
    seeds.Add("every-record-file", std::string(1, '\1') + out.file);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    kite::fuzz::FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    std::string file = in.Rest();
    if (!(choice & 1)) file = mapfile::Wrap(file);

    kite::fuzz::HeadlessStage();
    kite::CCSetLogObserver(Quiet, nullptr);
    MapFileContents records;
    const bool accepted = MapFileReader::Read(file.data(), file.size(), MapFileView::kWhole, records, "fuzz");

    kite::CCGameScene* scene = kite::CCGameScene::create();
    scene->retain();
    CCMapInstance* map = new CCMapInstance();
    map->Init(scene);
    TerrianResLoader* loader = new TerrianResLoader();
    loader->Init(map, nullptr);
    KITE_FUZZ_CHECK(loader->AnalyseFileToMgr(reinterpret_cast<const unsigned char*>(file.data()), file.size()) ==
                    accepted);
    TerrianResLoader::Destroy(loader);

    std::set<std::string> names;
    if (accepted) {
        for (size_t i = 1; i <= records.tileSprites.size(); ++i) names.insert("ter_sprite_" + std::to_string(i));
        for (size_t i = 1; i <= records.particles.size(); ++i) names.insert("ter_partical_" + std::to_string(i));
        for (size_t r = 0; r < records.waters.size(); ++r)
            for (const std::string& cell : kite::StrUtil::split(records.waters[r].cellList, ";")) {
                const kite::StrUtil::StringVector pieces = kite::StrUtil::split(cell, ",");
                if (pieces.size() >= 2)
                    names.insert("ter_water_" + std::to_string(r + 1) + "_" + pieces[0] + "_" + pieces[1]);
            }
    }
    // The map holds 65,534 boxes besides its own two; water cells past them
    // are refused.
    if (names.size() > size_t(MapFileReader::kMaxTileRecords)) {
        KITE_FUZZ_CHECK(map->GetTileCount() == size_t(MapFileReader::kMaxTileRecords));
        names.clear();
    }
    KITE_FUZZ_CHECK(names.empty() || map->GetTileCount() == names.size());
    for (const std::string& name : names) {
        const TerrianSegInfo* tile = map->FindTile(name);
        KITE_FUZZ_CHECK(tile != nullptr);
        if (tile) KITE_FUZZ_CHECK(tile->name == name && !tile->rendered && tile->node == nullptr);
    }

    map->release();
    scene->release();
    kite::fuzz::DrainAutorelease();
    kite::CCSetLogObserver(nullptr, nullptr);
    return 0;
}
