// The map file reader over maps that kite_map writes from the specs in
// tests/data/map: a map with every record kind reads back field by field in
// both views (the 1000 x 600 scene's slice and zone sizes, a zone picture
// landing flipped into y-up rows); a table of damaged maps, each refused with
// one level-1 line naming the field at fault and nothing handed out; bytes
// after the stream accepted; both views reading one zone grid or refusing
// together; a scene that breaks its own sizes refused from the first piece
// of its stream. The writer lays out bytes on its own, so a field read out
// of order or at the wrong width shows as a wrong value; its repeated
// records come back through the reader.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kite/terrain/MapFileReader.h"
#include "tests/kite/terrain/map_fixtures.h"
#include "tests/support/log_capture.h"
#include "tools/mapfile/mapfile.h"

namespace kite {
namespace {

using test::LogCapture;
using test::MapFixture;

bool ReadFixture(const std::string& name, MapFileView view, MapFileContents& out, std::string* reason = nullptr) {
    const std::string bytes = MapFixture(name);
    EXPECT_FALSE(bytes.empty()) << name;
    return MapFileReader::Read(bytes.data(), bytes.size(), view, out, name.c_str(), reason);
}

TEST(MapFileReader, EveryRecordReadsBackFieldByField) {
    MapFileContents map;
    ASSERT_TRUE(ReadFixture("every_record", MapFileView::kWhole, map));

    const SceneInfo& scene = map.scene;
    EXPECT_EQ(scene.tileSize, 256);
    EXPECT_EQ(scene.name, "city01");
    EXPECT_EQ(scene.width, 1000);
    EXPECT_EQ(scene.height, 600);
    EXPECT_EQ(scene.reserved0, -7);
    EXPECT_EQ(scene.reserved1, 8u);
    EXPECT_EQ(scene.reserved2, 4294967295u);
    EXPECT_EQ(scene.tileSpriteCount, 2);
    EXPECT_EQ(scene.particleCount, 2);
    EXPECT_EQ(scene.waterCount, 2);
    EXPECT_EQ(scene.brushList, "grass.png,sand.png,,rock.png");

    EXPECT_EQ(map.miniMap.width, 250);
    EXPECT_EQ(map.miniMap.height, 150);
    EXPECT_EQ(map.miniMap.path, "res/map/minimap/city01.jpg");

    const BackGroundInfo& back = map.background;
    EXPECT_EQ(back.name, "sky");
    EXPECT_EQ(back.value1, 1);
    EXPECT_EQ(back.value2, -2);
    EXPECT_EQ(back.value3, 0.5f);
    EXPECT_EQ(back.value4, 3);
    EXPECT_EQ(back.value5, 4);
    EXPECT_EQ(back.value6, 5);
    EXPECT_EQ(back.value7, -6);

    // 1000 x 600 at 256 pixels: 4 x 3 slices, one record each, bottom row
    // first, x from 1 at the left.
    EXPECT_EQ(MapFileReader::SliceColumns(scene), 4);
    EXPECT_EQ(MapFileReader::SliceRows(scene), 3);
    ASSERT_EQ(scene.gridCount, 12);
    ASSERT_EQ(map.grids.size(), 12u);
    for (size_t i = 0; i < map.grids.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(map.grids[i].x, i % 4 + 1);
        EXPECT_EQ(map.grids[i].y, i / 4 + 1);
        EXPECT_EQ(map.grids[i].layers[0], 1);
        EXPECT_EQ(map.grids[i].layers[1], 2);
        EXPECT_EQ(map.grids[i].layers[2], 0);
        EXPECT_EQ(map.grids[i].flags, 2u);
    }

    ASSERT_EQ(map.tileSprites.size(), 2u);
    const TileSpriteInfo& tree = map.tileSprites[0];
    EXPECT_EQ(tree.kind, 3);
    EXPECT_EQ(tree.path, "res/tile/tree.csprite");
    EXPECT_EQ(tree.outLayer, 5u);
    EXPECT_EQ(tree.centreX, 9);
    EXPECT_EQ(tree.centreY, 9);
    EXPECT_EQ(tree.left, 100);
    EXPECT_EQ(tree.top, 40);
    EXPECT_EQ(tree.right, 201);
    EXPECT_EQ(tree.bottom, 90);
    EXPECT_EQ(tree.rotation, 45);
    EXPECT_EQ(tree.scaleX, 1.5f);
    EXPECT_EQ(tree.scaleY, 0.75f);
    EXPECT_EQ(tree.showLevel, 2);
    EXPECT_EQ(map.tileSprites[1].path, "res/tile/rock.csprite");

    ASSERT_EQ(map.particles.size(), 2u);
    const TileSpriteInfo& fire = map.particles[0];
    EXPECT_EQ(fire.kind, 7);
    EXPECT_EQ(fire.path, "fire");
    EXPECT_EQ(fire.outLayer, 12u);
    EXPECT_EQ(fire.centreX, 500);
    EXPECT_EQ(fire.centreY, 700);
    EXPECT_EQ(fire.rotation, -90);
    EXPECT_EQ(fire.showLevel, 3);
    EXPECT_EQ(map.particles[1].path, "smoke");

    ASSERT_EQ(map.waters.size(), 2u);
    EXPECT_EQ(map.waters[0].name, "lake");
    EXPECT_EQ(map.waters[0].effectValue, 0.25f);
    EXPECT_EQ(map.waters[0].cellList, "3,5;4,5;10,2");
    EXPECT_EQ(map.waters[0].speedRatio, 1.5f);
    EXPECT_EQ(map.waters[1].name, "pond");
    EXPECT_EQ(map.waters[1].cellList, "");

    // 32-pixel zone cells: 32 x 19 = 608 bytes, the last thing in the body.
    EXPECT_EQ(MapFileReader::CellsAlong(scene.width, 32), 32);
    EXPECT_EQ(MapFileReader::CellsAlong(scene.height, 32), 19);
    EXPECT_EQ(scene.zoneByteCount, 608u);
    ASSERT_EQ(map.zone.size(), 608u);

    // The helper's view reads the same scene and the same zone bytes from
    // the end of the body, and nothing between.
    MapFileContents helper;
    ASSERT_TRUE(ReadFixture("every_record", MapFileView::kSceneAndZone, helper));
    EXPECT_EQ(helper.scene.name, "city01");
    EXPECT_EQ(helper.zone, map.zone);
    EXPECT_TRUE(helper.grids.empty());
    EXPECT_TRUE(helper.tileSprites.empty());
    EXPECT_EQ(helper.bodySize, map.bodySize);
}

// The spec draws the zone top row first: its first picture row is y = 18,
// its second y = 17; "zset" cells are y-up already. Column-major bytes.
TEST(MapFileReader, ZonePictureLandsFlipped) {
    MapFileContents map;
    ASSERT_TRUE(ReadFixture("every_record", MapFileView::kWhole, map));
    const int rows = 19;
    const auto cell = [&](int x, int y) { return int(map.zone[size_t(x) * rows + y]); };
    EXPECT_EQ(cell(0, 18), 1);
    EXPECT_EQ(cell(1, 17), 2);
    EXPECT_EQ(cell(3, 2), 1);
    EXPECT_EQ(cell(31, 0), 15);
    int set = 0;
    for (uint8_t b : map.zone) set += b != 0;
    EXPECT_EQ(set, 4);
}

TEST(MapFileReader, BytesAfterTheStreamAreIgnored) {
    MapFileContents plain, trailing;
    ASSERT_TRUE(ReadFixture("small", MapFileView::kWhole, plain));
    ASSERT_TRUE(ReadFixture("trailing", MapFileView::kWhole, trailing));
    EXPECT_GT(MapFixture("trailing").size(), MapFixture("small").size());
    EXPECT_EQ(trailing.bodySize, plain.bodySize);
    EXPECT_EQ(trailing.zone, plain.zone);
    EXPECT_EQ(trailing.waters.size(), 1u);
}

struct RefusalCase {
    const char* map;
    MapFileView view;
    const char* reason;  // a part of the refusal's text
};
// Names the case in test listings rather than dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.map; }


class MapFileRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MapFileRefusal, OneLineNamingTheFieldAndNothingHandedOut) {
    const RefusalCase& c = GetParam();
    LogCapture log;
    MapFileContents out;
    out.scene.name = "untouched";
    std::string reason;
    EXPECT_FALSE(ReadFixture(c.map, c.view, out, &reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Lines()[0].level, 1);
    EXPECT_EQ(log.Lines()[0].text, std::string("map file ") + c.map + " refused: " + reason);
    EXPECT_EQ(out.scene.name, "untouched");
    EXPECT_TRUE(out.zone.empty());
}

const RefusalCase kRefusals[] = {
    {"bad_magic", MapFileView::kWhole, "magic 0x534D4151 at file offset 0"},
    {"version10", MapFileView::kWhole, "version 10 at file offset 4"},
    {"version12", MapFileView::kSceneAndZone, "version 12 at file offset 4"},
    {"stated_plus1", MapFileView::kWhole, "ends at 293 of the stated 294 bytes"},
    {"stated_minus1", MapFileView::kWhole, "inflates past the stated 292 bytes"},
    {"stated_beyond_ratio", MapFileView::kWhole, "x the"},
    {"cut", MapFileView::kSceneAndZone, "cut short"},
    {"lying_grids", MapFileView::kWhole, "gridCount 1000 at body offset 45"},
    {"lying_tiles", MapFileView::kWhole, "tileSpriteCount 1000 at body offset 29"},
    {"lying_particles", MapFileView::kWhole, "particleCount 1000 at body offset 33"},
    {"lying_waters", MapFileView::kWhole, "waterCount 1000 at body offset 41"},
    {"lying_zone", MapFileView::kWhole, "zoneByteCount 5 at body offset 37"},
    {"zone_past_body", MapFileView::kSceneAndZone, "zoneByteCount 100000 at body offset 37"},
    {"negative_count", MapFileView::kSceneAndZone, "particleCount -1 at body offset 33 is negative"},
    {"string_past_end", MapFileView::kWhole, "tile 2 path at body offset 220 runs past the body"},
    {"tile_zero", MapFileView::kSceneAndZone, "tileSize 0 at body offset 0 is below 1"},
    {"huge_scene", MapFileView::kWhole, "2147483647 x 2147483647 slices"},
    {"grids_past_slices", MapFileView::kWhole, "gridCount 5 at body offset 45 is above the 2 x 2 slices"},
    {"grids_past_slices", MapFileView::kSceneAndZone, "gridCount 5 at body offset 45 is above the 2 x 2 slices"},
    {"tiles_past_capacity", MapFileView::kWhole, "give 65535 tiles, above the 65534 a map holds"},
};
INSTANTIATE_TEST_SUITE_P(Maps, MapFileRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.map) +
                                    (info.param.view == MapFileView::kWhole ? "_whole" : "_helper");
                         });

// The helper's view and the whole view are one reading: the same zone grid
// (where the water records end, bytes after it ignored with a warning), or
// the same refusal. The zone_then_bytes grid is 0,1,0 with a 0 after it; its
// last three bytes would be 1,0,0.
TEST(MapFileReader, BothViewsReadOneZoneGridOrRefuseTogether) {
    struct Case {
        const char* map;
        bool accepted;
        std::vector<uint8_t> zone;
        uint64_t trailing;
    };
    const Case cases[] = {
        {"small", true, {0, 1, 0, 0}, 0},
        {"zone_then_bytes", true, {0, 1, 0}, 1},
        {"lying_tiles", false, {}, 0},
        {"tiles_past_capacity", false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        for (MapFileView view : {MapFileView::kWhole, MapFileView::kSceneAndZone}) {
            SCOPED_TRACE(view == MapFileView::kWhole ? "whole" : "helper");
            LogCapture log;
            MapFileContents read;
            ASSERT_EQ(ReadFixture(c.map, view, read), c.accepted);
            ASSERT_EQ(log.Count(), c.accepted && c.trailing == 0 ? 0u : 1u);
            if (!c.accepted) continue;
            EXPECT_EQ(read.zone, c.zone);
            EXPECT_EQ(read.trailingBytes, c.trailing);
            if (c.trailing > 0) {
                EXPECT_TRUE(log.Contains("1 bytes after the zone grid ignored"));
                EXPECT_EQ(log.Lines()[0].level, kLogWarning);
            }
        }
    }
}

// A scene record whose counts break its own sizes is refused from the first
// piece of the stream: here 16,000,000 grid records of a 2 x 2 scene (256 MB
// in a half-megabyte file) whose stream is also cut short further on. The
// refusal names the count, not the cut: the rest was never inflated.
TEST(MapFileReader, TheSceneIsCheckedBeforeTheRestIsInflated) {
    mapfile::Output out;
    std::string error;
    ASSERT_TRUE(mapfile::Build("include small.mapspec\n"
                               "grid 1 1 layers=0,0,0,0 flags=0 repeat=16000000\n"
                               "cut 1000\n",
                               KITE_MAP_SPECS, out, error))
        << error;
    EXPECT_GT(out.bodySize, 256000000u);
    EXPECT_LT(out.file.size(), 600000u);
    LogCapture log;
    MapFileContents read;
    std::string reason;
    EXPECT_FALSE(MapFileReader::Read(out.file.data(), out.file.size(), MapFileView::kWhole, read, "big", &reason));
    EXPECT_NE(reason.find("gridCount 16000004 at body offset 45 is above the 2 x 2 slices"), std::string::npos)
        << reason;
    EXPECT_EQ(log.Count(), 1u);
}

// The writer's repeated records (compressed a chunk at a time above a
// megabyte of copies) inflate to the body laid out byte by byte, and read
// back with every copy counted.
TEST(MapFileWriter, RepeatedRecordsRoundTrip) {
    mapfile::Output out;
    std::string error;
    ASSERT_TRUE(mapfile::Build("scene name=r tile=1 width=300 height=300\n"
                               "grid 7 9 layers=1,2,3,4 flags=5 repeat=70001\n"
                               "grid 8 9 layers=1,2,3,4 flags=6\n"
                               "tile kind=1 path=res/t.csprite layer=2 box=0,0,4,4 repeat=30001\n"
                               "particle kind=5 path=p layer=3 box=1,1,2,2 repeat=3\n"
                               "zone fill=2\n",
                               KITE_MAP_SPECS, out, error))
        << error;
    ASSERT_EQ(out.body.size(), out.bodySize);
    std::vector<uint8_t> body;
    std::string reason;
    ASSERT_TRUE(MapFileReader::Inflate(out.file.data(), out.file.size(), body, reason)) << reason;
    ASSERT_EQ(body.size(), out.body.size());
    EXPECT_TRUE(std::string(body.begin(), body.end()) == out.body) << "the stream inflates to the laid-out body";
    MapFileContents read;
    ASSERT_TRUE(MapFileReader::ReadBody(body.data(), body.size(), MapFileView::kWhole, read, reason)) << reason;
    ASSERT_EQ(read.grids.size(), 70002u);
    EXPECT_EQ(read.grids[70000].flags, 5u);
    EXPECT_EQ(read.grids[70001].x, 8);
    ASSERT_EQ(read.tileSprites.size(), 30001u);
    EXPECT_EQ(read.tileSprites.back().path, "res/t.csprite");
    EXPECT_EQ(read.particles.size(), 3u);
    EXPECT_EQ(read.zone, std::vector<uint8_t>(size_t(10) * 10, 2));
}

TEST(MapFileReader, NoBytesAndAShortHeaderAreRefused) {
    LogCapture log;
    MapFileContents out;
    std::string reason;
    EXPECT_FALSE(MapFileReader::Read(nullptr, 0, MapFileView::kWhole, out, "none", &reason));
    EXPECT_NE(reason.find("header is cut short"), std::string::npos);
    EXPECT_FALSE(MapFileReader::Read("PAMS\x0b", 5, MapFileView::kWhole, out, "short", &reason));
    EXPECT_EQ(log.Count(), 2u);
}

}  // namespace
}  // namespace kite
