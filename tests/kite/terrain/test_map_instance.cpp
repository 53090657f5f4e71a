// The map instance on a game scene without a view: objects and zones
// reported as they meet the camera box and the main-role box, the zone grid's
// queries, both path searches and the straight walks, tiles marked drawn and
// cleared, the clear of a whole map, the resource ensure through a fake
// resource service finished by the test, and re-entry from report handlers.
//
// Reports are read in two ways: the Lua calls the recording script engine
// saw (names and arguments, the callback sequence checked), and the journal
// of C++ callbacks, whose actions re-enter the map the way a script handler
// would. Re-entry cases run under ASan: a record or set entry freed while in
// use shows there, a wrong order as a wrong journal line.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kite/terrain/CCTerrain.h"
#include "kite/terrain/TerrianResLoader.h"
#include "tests/kite/terrain/map_instance_fixture.h"
#include "tests/support/log_capture.h"
#include "tools/mapfile/mapfile.h"

namespace kite {
namespace test {
namespace {

using Lines = std::vector<std::string>;

// ------------------------------------------------------------ area of interest

TEST_F(MapInstanceTest, ObjectInViewEntersAtTheNextUpdateWithItsValuesInOrder) {
    ScopedRecordingEngine engine;
    map->SetObjectAOICallback(11, 12, 13, 14);
    // Before the scene's first visit it shows (0, 0, 16383, 16383).
    const unsigned id = map->CreateObjectInfo(7, 8, V(100, 100), V(10, 10));
    EXPECT_FALSE(map->IsObjectActive(id));
    EXPECT_TRUE(LuaCalls(*engine).empty()) << "creating a box delivers nothing";

    Frame();
    EXPECT_TRUE(map->IsObjectActive(id));
    EXPECT_EQ(LuaCalls(*engine), Lines({"SceneObjectEnterAOI 7,8"}));
    EXPECT_EQ(Pushed(*engine), std::vector<int>({11}));

    // A leave during the delete itself; a second delete is refused.
    EXPECT_TRUE(map->DelObjectInfo(id));
    EXPECT_EQ(LuaCalls(*engine), Lines({"SceneObjectEnterAOI 7,8", "SceneObjectLeaveAOI 7,8"}));
    EXPECT_FALSE(map->DelObjectInfo(id));
    EXPECT_FALSE(map->IsObjectActive(id));
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

TEST_F(MapInstanceTest, ObjectsFollowTheCameraBoxGrownByTheLoadExtent) {
    map->SetObjectAOICallback(new JournalCallback("A", journal));
    Show(1000, 2000, 1024, 512);
    Frame();
    const CCRect& rect = scene->GetVisibleWorldRect();
    const kmAABB& camera = map->GetCameraBox();
    EXPECT_FLOAT_EQ(camera.min.x, rect.origin.x - 128);
    EXPECT_FLOAT_EQ(camera.min.y, rect.origin.y - 128);
    EXPECT_FLOAT_EQ(camera.max.x, rect.origin.x + rect.size.width + 128);
    EXPECT_FLOAT_EQ(camera.max.y, rect.origin.y + rect.size.height + 128);
    EXPECT_FLOAT_EQ(camera.min.z, -0.5f);
    EXPECT_FLOAT_EQ(camera.max.z, 0.5f);

    // Inside the margin only, outside it, and one on the far corner.
    map->CreateObjectInfo(1, 0, V(1000 - 100, 2000), V(5, 5));
    map->CreateObjectInfo(2, 0, V(1000 - 140, 2000), V(5, 5));
    map->CreateObjectInfo(3, 0, V(1000 + 1024 + 120, 2000 + 512 + 120), V(5, 5));
    Frame();
    EXPECT_EQ(journal, Lines({"A enter 1,0", "A enter 3,0"}));
    journal.clear();

    // The camera moves left: reports follow at the update after the visit.
    Show(800, 2000, 1024, 512);
    Frame();
    EXPECT_EQ(journal, Lines({"A enter 2,0", "A leave 3,0"}));
}

TEST_F(MapInstanceTest, MainRoleBoxMeetsZonesAtTheNextUpdate) {
    map->SetObjectAOICallback(new JournalCallback("A", journal));
    // The zero boxes at construction: a zone over the origin is entered at
    // the first delivery.
    map->CreateZoneInfo(1, 1, V(0, 0), V(4, 4));
    const unsigned far = map->CreateZoneInfo(2, 2, V(120, 120), V(10, 10));
    Frame();
    EXPECT_EQ(journal, Lines({"A zone-enter 1,1"}));
    EXPECT_FALSE(map->IsObjectActive(far));
    journal.clear();

    ASSERT_TRUE(map->SetMainRolePos(100, 100));
    const kmAABB role = map->GetMainRoleBox();
    EXPECT_EQ(role.min.x, 84);
    EXPECT_EQ(role.min.y, 84);
    EXPECT_EQ(role.max.x, 116);
    EXPECT_EQ(role.max.y, 116);
    EXPECT_TRUE(journal.empty()) << "moving the main role delivers nothing by itself";
    Frame();
    EXPECT_EQ(journal, Lines({"A zone-leave 1,1", "A zone-enter 2,2"}));
    EXPECT_TRUE(map->IsObjectActive(far));

    // Odd logic sizes halve by integer division: 33 x 7 gives 16 x 3.
    map->SetTileLogicWidth(33);
    map->SetTileLogicHeight(7);
    map->SetMainRolePos(10, 10);
    EXPECT_EQ(map->GetMainRoleBox().min.x, -6);
    EXPECT_EQ(map->GetMainRoleBox().max.y, 13);
    // Objects do not meet the main role, zones do not meet the camera.
    journal.clear();
    map->CreateObjectInfo(5, 5, V(-10000, -10000), V(1, 1));
    map->SetMainRolePos(-10000, -10000);
    Frame();
    EXPECT_EQ(journal, Lines({"A zone-leave 2,2"}));
}

TEST_F(MapInstanceTest, EveryReportReachesTheCallbacksInRegistrationOrder) {
    map->SetObjectAOICallback(new JournalCallback("A", journal));
    map->SetObjectAOICallback(new JournalCallback("B", journal));
    const unsigned id = map->CreateObjectInfo(3, 4, V(50, 50), V(1, 1));
    Frame();
    // A script raises a second enter itself: no leave in between.
    map->SceneObjectEnterAOI(id);
    map->DelObjectInfo(id);
    EXPECT_EQ(journal, Lines({"A enter 3,4", "B enter 3,4", "A enter 3,4", "B enter 3,4", "A leave 3,4",
                              "B leave 3,4"}));
    // Unknown ids change nothing.
    map->SceneObjectEnterAOI(id);
    map->SceneObjectLeaveAOI(12345);
    EXPECT_EQ(journal.size(), 6u);
}

TEST_F(MapInstanceTest, LuaHandlersZeroAndMissingEngineAreSkippedButTheFlagMoves) {
    struct Case {
        const char* name;
        bool engine;
        unsigned enter;
        Lines calls;
    };
    const Case cases[] = {
        {"engine and handler", true, 5, {"SceneObjectEnterAOI 1,2"}},
        {"handler 0", true, 0, {}},
        {"no engine", false, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ScopedRecordingEngine> engine(c.engine ? new ScopedRecordingEngine() : nullptr);
        map->ClearAllTile();
        map->SetObjectAOICallback(c.enter, 0, 0, 0);
        const unsigned id = map->CreateObjectInfo(1, 2, V(10, 10), V(1, 1));
        Frame();
        EXPECT_TRUE(map->IsObjectActive(id));
        if (engine) {
            EXPECT_EQ(LuaCalls(**engine), c.calls);
            EXPECT_TRUE((*engine)->Balanced()) << (*engine)->Problems();
        }
    }
}

TEST_F(MapInstanceTest, ZoneReportsUseTheZoneHandlersAndName) {
    ScopedRecordingEngine engine;
    map->SetObjectAOICallback(1, 2, 3, 4);
    map->CreateZoneInfo(9, 10, V(0, 0), V(1, 1));
    Frame();
    map->SetMainRolePos(500, 500);
    Frame();
    EXPECT_EQ(LuaCalls(*engine), Lines({"LuaTerrianObjectAOICallBack 9,10", "LuaTerrianObjectAOICallBack 9,10"}));
    EXPECT_EQ(Pushed(*engine), std::vector<int>({3, 4}));
}

TEST_F(MapInstanceTest, TheScriptLoadCallbackCallsItsFinishHandlerWithoutArguments) {
    ScopedRecordingEngine engine;
    ITerrianLoadCallBack* callback = new ScriptTerrianLoadCallBack(31);
    callback->LoadTerrianProgress(1, 2, 0.5);
    callback->LoadTerrianFinish();
    callback->Free();
    callback = new ScriptTerrianLoadCallBack(0);
    callback->LoadTerrianFinish();
    callback->Free();
    const std::vector<ScriptCall> calls = engine->CallsTo("CallFunctionInStackTop");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "ScriptTerrianLoadCallBack");
    EXPECT_EQ(calls[0].format, "");
    EXPECT_TRUE(calls[0].args.empty());
    EXPECT_EQ(Pushed(*engine), std::vector<int>({31}));
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

// ------------------------------------------------------------ zone grid

// A 4 x 5 grid, column by column: cell (x, y) is byte x * 5 + y.
std::vector<char> ZoneBytes() {
    std::vector<char> bytes(20, 0);
    bytes[0 * 5 + 0] = 4;      // (0, 0) safe
    bytes[2 * 5 + 3] = 8 | 1;  // (2, 3) shadow and blocked
    bytes[3 * 5 + 4] = 4 | 8;  // (3, 4) safe and shadow
    return bytes;
}

TEST_F(MapInstanceTest, ZoneQueriesTruncateTowardZeroAndReadOffGridAsBlocked) {
    EXPECT_EQ(map->GetZoneInfo(V(0, 0)), 1) << "no grid yet";
    const std::vector<char> bytes = ZoneBytes();
    ASSERT_TRUE(map->CreateZoneInfo(bytes.data(), bytes.size(), 4, 5));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        kmVec2 cell;
        int value;
        bool block, safe, shadow;
    };
    const Case cases[] = {
        {V(-1, 0), 1, true, false, false},     {V(-0.5f, 0), 4, false, true, false},
        {V(2.9f, 3.9f), 9, true, false, true}, {V(3, 4), 12, false, true, true},
        {V(4, 0), 1, true, false, false},      {V(0, 5), 1, true, false, false},
        {V(nan, 0), 1, true, false, false},    {V(0, 3e9f), 1, true, false, false},
        {V(1, 1), 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cell.x) + "," + std::to_string(c.cell.y));
        EXPECT_EQ(map->GetZoneInfo(c.cell), c.value);
        EXPECT_EQ(map->IsBlock(c.cell), c.block);
        EXPECT_EQ(map->IsSafeArea(c.cell), c.safe);
        EXPECT_EQ(map->IsShadowArea(c.cell), c.shadow);
    }
    map->SetUseZoneInfo(0);
    for (const Case& c : cases) {
        EXPECT_EQ(map->GetZoneInfo(c.cell), 2);
        EXPECT_FALSE(map->IsBlock(c.cell) || map->IsSafeArea(c.cell) || map->IsShadowArea(c.cell));
    }
    map->SetUseZoneInfo(7);
    EXPECT_EQ(map->GetZoneInfo(V(0, 0)), 4);
    // A short grid: the cells past the bytes read blocked.
    ASSERT_TRUE(map->CreateZoneInfo(bytes.data(), 3, 4, 5));
    EXPECT_EQ(map->GetZoneInfo(V(0, 2)), 0);
    EXPECT_EQ(map->GetZoneInfo(V(0, 3)), 1);
}

// ------------------------------------------------------------ paths

// A 12 x 3 grid, free but for the wall x = 5 with a gap at y = 2.
std::vector<char> CorridorBytes() {
    std::vector<char> bytes(12 * 3, 0);
    bytes[5 * 3 + 0] = 1;
    bytes[5 * 3 + 1] = 1;
    return bytes;
}

TEST_F(MapInstanceTest, FindWayOnCellsAndOnPoints) {
    std::vector<AStar::Point> path;
    EXPECT_FALSE(map->FindWay(AStar::Point(0, 0), AStar::Point(3, 0), path, 0)) << "no grid";
    EXPECT_TRUE(path.empty());

    const std::vector<char> bytes = CorridorBytes();
    ASSERT_TRUE(map->CreateZoneInfo(bytes.data(), bytes.size(), 12, 3));
    ASSERT_TRUE(map->FindWay(AStar::Point(0, 0), AStar::Point(10, 0), path, 0));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), AStar::Point(10, 0)) << "the goal comes first";
    EXPECT_EQ(path.back(), AStar::Point(0, 0));
    // Through the gap: some turning point above the wall's blocked cells.
    bool passesGap = false;
    for (const AStar::Point& p : path) passesGap = passesGap || p.y == 2;
    EXPECT_TRUE(passesGap);

    // The point form keeps the start first, as floats, truncated to cells.
    const std::vector<kmVec2>& points = map->FindWay(V(0.9f, 0.2f), V(10.5f, 0.99f), 0);
    ASSERT_EQ(points.size(), path.size());
    EXPECT_EQ(points.front().x, 0);
    EXPECT_EQ(points.back().x, 10);
    EXPECT_EQ(points.back().y, 0);

    // One cell: the search refuses, the point form gives the cell twice.
    EXPECT_FALSE(map->FindWay(AStar::Point(2, 1), AStar::Point(2, 1), path, 0));
    EXPECT_TRUE(path.empty());
    const std::vector<kmVec2>& same = map->FindWay(V(2.1f, 1.7f), V(2.8f, 1.2f), 0);
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0].x, 2);
    EXPECT_EQ(same[0].y, 1);
    EXPECT_EQ(same[1].x, 2);
    EXPECT_EQ(same[1].y, 1);
    // A blocked goal: false, empty.
    EXPECT_TRUE(map->FindWay(V(0, 0), V(5, 0), 0).empty());

    // Zone info off: [end, start], whatever the grid holds; the point form
    // then stores start first.
    map->SetUseZoneInfo(0);
    ASSERT_TRUE(map->FindWay(AStar::Point(0, 0), AStar::Point(5, 0), path, 0));
    EXPECT_EQ(path, std::vector<AStar::Point>({AStar::Point(5, 0), AStar::Point(0, 0)}));
    const std::vector<kmVec2>& off = map->FindWay(V(1.5f, 0), V(5.5f, 1.5f), 0);
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0].x, 1);
    EXPECT_EQ(off[1].x, 5);
    EXPECT_EQ(off[1].y, 1);
}

TEST_F(MapInstanceTest, StraightWalksAskTheMapsOwnBlockQuery) {
    const std::vector<char> bytes = CorridorBytes();
    ASSERT_TRUE(map->CreateZoneInfo(bytes.data(), bytes.size(), 12, 3));
    AStar::Point out;
    // Into the wall at x = 5 along y = 0.5.
    EXPECT_FALSE(map->HandleStraightLine(V(0.5f, 0.5f), V(1, 0), 8, out));
    EXPECT_EQ(out, AStar::Point(4, 0));
    EXPECT_FALSE(map->IsStraightLine(V(0.5f, 0.5f), V(8.5f, 0.5f)));
    EXPECT_TRUE(map->IsStraightLine(V(0.5f, 2.5f), V(8.5f, 2.5f))) << "through the gap row";
    const kmVec2 end = map->FindStraightEnd(V(0.5f, 0.5f), V(1, 0), 8);
    EXPECT_EQ(end.x, 4);
    EXPECT_EQ(end.y, 0);
    const kmVec2 still = map->FindStraightEnd(V(0.25f, 0.75f), V(0, 0), 8);
    EXPECT_EQ(still.x, 0.25f);
    EXPECT_EQ(still.y, 0.75f);

    // Zone info off: nothing blocks, yet the walk still takes its steps and
    // answers the sample before the last (3.4 of 3.5).
    map->SetUseZoneInfo(0);
    EXPECT_TRUE(map->HandleStraightLine(V(0.5f, 0.5f), V(1, 0), 3, out));
    EXPECT_EQ(out, AStar::Point(3, 0));
    EXPECT_TRUE(map->IsStraightLine(V(0.5f, 0.5f), V(8.5f, 0.5f)));
}

// ------------------------------------------------------------ tiles

TEST_F(MapInstanceTest, TilesAreDrawnWhileTheyMeetTheCameraBox) {
    TerrianSegInfo* tree = map->CreateTile(TERRIAN_CSPRITE, "tree", "res\\tile//tree.csprite");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->kind, 0);
    EXPECT_EQ(tree->showLevel, 1);
    EXPECT_EQ(tree->scale.x, 1);
    EXPECT_EQ(map->CreateTile(TERRIAN_WATER, "tree", "other"), nullptr) << "a used name";
    EXPECT_EQ(map->FindTile("tree")->type, TERRIAN_CSPRITE);
    ASSERT_NE(map->CreateTile(TERRIAN_PARTICLE, "fire", "fire"), nullptr);
    ASSERT_NE(map->CreateTile(TERRIAN_ANIMATION, "rock", "/res/rock.csprite"), nullptr);
    ASSERT_NE(map->CreateTile(TERRIAN_WATER, "lake", "lake"), nullptr);
    EXPECT_EQ(map->GetResList(), Lines({"/res/tile/tree.csprite", "/res/rock.csprite"}))
        << "types 1 to 3 join the resource list, normalised";

    Show(0, 0, 1024, 512);
    // A new tile's box is the zero box, which the camera box holds.
    ASSERT_TRUE(map->SetTileBox("rock", Box(-9000, 0, -8990, 10)));
    ASSERT_TRUE(map->SetTileBox("lake", Box(-9000, 0, -8990, 10)));
    ASSERT_TRUE(map->SetTileBox("tree", Box(100, 100, 164, 132)));
    ASSERT_TRUE(map->SetTileBox("fire", Box(5000, 5000, 5010, 5010)));
    Frame();
    EXPECT_EQ(Drawings(), Lines({"draw tree"}));
    EXPECT_TRUE(map->FindTile("tree")->rendered);
    EXPECT_FALSE(map->FindTile("fire")->rendered);

    // The loader's path: fields written, then the box moved.
    TerrianSegInfo* fire = map->FindTile("fire");
    fire->box = Box(200, 200, 210, 210);
    map->UpdateObject(fire);
    Frame();
    EXPECT_EQ(Drawings(), Lines({"draw tree", "draw fire"}));

    // Deleting a drawn tile clears it at once; an unknown name is fine.
    EXPECT_TRUE(map->DelTile("tree"));
    EXPECT_EQ(Drawings().back(), "clear tree");
    EXPECT_EQ(map->FindTile("tree"), nullptr);
    EXPECT_TRUE(map->DelTile("tree"));

    // The stored setters; an unknown name answers false.
    EXPECT_TRUE(map->SetTileScale("fire", V(2, 3)));
    EXPECT_TRUE(map->SetTilePosition("fire", V(7, 8)));
    EXPECT_TRUE(map->SetTileOutLayer("fire", 60));
    EXPECT_TRUE(map->SetTileShowLevel("fire", 4));
    EXPECT_TRUE(map->SetTileOrient("fire", kmQuaternion{0, 0, 1, 0}));
    EXPECT_EQ(fire->scale.y, 3);
    EXPECT_EQ(fire->position.x, 7);
    EXPECT_EQ(fire->outLayer, 60u);
    EXPECT_EQ(fire->showLevel, 4);
    EXPECT_EQ(fire->orient.z, 1);
    EXPECT_FALSE(map->SetTileBox("nope", Box(0, 0, 1, 1)));
    EXPECT_FALSE(map->SetTileScale("nope", V(1, 1)));
    EXPECT_FALSE(map->SetTilePosition("nope", V(1, 1)));
    EXPECT_FALSE(map->SetTileOutLayer("nope", 1));
    EXPECT_FALSE(map->SetTileShowLevel("nope", 1));
    EXPECT_FALSE(map->SetTileOrient("nope", kmQuaternion{0, 0, 0, 1}));
    EXPECT_FALSE(map->RenderTile("nope"));
    EXPECT_FALSE(map->ClearRenderTile("nope"));
    EXPECT_TRUE(map->SetCurShowLevel(3));
    EXPECT_EQ(map->GetCurShowLevel(), 3);
    EXPECT_EQ(map->GetPickObject(1, 1, 0), 0);
}

TEST_F(MapInstanceTest, PickInfosAreKeptOnlyInEditorMode) {
    EXPECT_FALSE(map->SetTilePickInfo("tree", 5, 6));
    EXPECT_EQ(map->FindPickInfo("tree"), nullptr);
    map->SetEditorMode(true);
    EXPECT_TRUE(map->SetTilePickInfo("tree", 5, 6));
    EXPECT_TRUE(map->SetTilePickInfo("tree", 7, 8));
    const TerrianPickInfo* info = map->FindPickInfo("tree");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, "tree");
    EXPECT_EQ(info->pickValue, 7u);
    EXPECT_EQ(info->pickType, 8u);
    map->ClearAllTile();
    EXPECT_EQ(map->FindPickInfo("tree"), nullptr);
}

TEST_F(MapInstanceTest, SettingsAndWhatTheLoaderHandsIn) {
    EXPECT_EQ(map->GetLogicTileWidth(), 32);
    EXPECT_EQ(map->GetLogicTileHeight(), 32);
    map->SetSceneInfo(4000, 3000, 256);
    map->SetMiniMapInfo(250, 150, "res/map/mini.jpg");
    map->SetBackGroundInfo("sky", 1, 2, 0.5f, 3, 4, 5, 6);
    EXPECT_EQ(map->GetSceneWidth(), 4000);
    EXPECT_EQ(map->GetSceneHeight(), 3000);
    EXPECT_EQ(map->GetTileSize(), 256);
    EXPECT_EQ(map->GetMiniMapWidth(), 250);
    EXPECT_EQ(map->GetMiniMapHeight(), 150);
    EXPECT_EQ(map->GetMiniMapRes(), "res/map/mini.jpg");
    EXPECT_EQ(map->GetMiniMapBaseRes(), "");
    EXPECT_EQ(map->GetBackGroundName(), "sky");

    // The alpha sprite value in opacity units: 178.5 draws at 178.
    EXPECT_EQ(map->GetAlphaSpriteOpacity(), 178);
    struct Case {
        float value;
        int opacity;
    };
    const Case cases[] = {{0.7f, 178}, {1.0f, 255}, {2.0f, 255}, {-1.0f, 0}, {0.5f, 127}};
    for (const Case& c : cases) {
        map->SetAlphaSpriteValue(c.value);
        EXPECT_EQ(map->GetAlphaSpriteOpacity(), c.opacity) << c.value;
    }
    LogCapture log;
    map->SetAlphaSpriteValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(map->GetAlphaSpriteOpacity(), 0);
    EXPECT_TRUE(log.Contains("SetAlphaSpriteValue"));

    // Slice names with the whole flags field, also without an image.
    SGlobalTerrainData data;
    data.name = "city";
    data.columns = 4;
    data.rows = 3;
    data.sliceSize = 256;
    SGridInfo grid;
    grid.x = 2;
    grid.y = 3;
    grid.flags = 0;
    EXPECT_TRUE(map->AddGridResInfo(data, grid));
    grid.flags = 3;
    EXPECT_TRUE(map->AddGridResInfo(data, grid));
    ASSERT_EQ(map->GetResList().size(), 2u);
    EXPECT_EQ(map->GetResList()[0], PathTool::NormalizePath(data.generateSliceName(2, 3, 0)));
    EXPECT_EQ(map->GetResList()[1], PathTool::NormalizePath(data.generateSliceName(2, 3, 3)));
    map->AddSceneResInfo("\\res\\\\extra.png");
    EXPECT_EQ(map->GetResList().back(), "/res/extra.png");
}

TEST_F(MapInstanceTest, TerrainJoinsGroupThirtyAndGrowsTheCameraBoxByItsExtent) {
    SGlobalTerrainData data;
    data.name = "flat";
    data.columns = 1;
    data.rows = 1;
    data.sliceSize = 256;
    map->LoadTerrainData(data, nullptr, 0);
    CCTerrain* terrain = map->GetTerrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->getLoadExtent(), 128);
    ASSERT_NE(terrain->getParent(), nullptr);
    EXPECT_EQ(terrain->getParent()->getTag(), 30);
    terrain->retain();
    const unsigned held = terrain->retainCount();
    // A second load keeps the terrain.
    map->LoadTerrainData(data, nullptr, 0);
    EXPECT_EQ(map->GetTerrain(), terrain);

    terrain->setLoadExtent(300);
    Show(0, 0, 1024, 512);
    Frame();
    EXPECT_FLOAT_EQ(map->GetCameraBox().min.x, -300);
    EXPECT_FLOAT_EQ(map->GetCameraBox().max.y, 512 + 300);

    map->ClearAllTile();
    EXPECT_EQ(map->GetTerrain(), nullptr);
    EXPECT_EQ(terrain->getParent(), nullptr);
    EXPECT_EQ(terrain->retainCount(), held - 2) << "the map and the group let go of it";
    terrain->release();
}

// ------------------------------------------------------------ scheduling and scene

TEST_F(MapInstanceTest, SetSchedulerKeepsTheSameAndLeavesTheOld) {
    map->SetObjectAOICallback(new JournalCallback("A", journal));
    map->setScheduler(scheduler);
    map->CreateObjectInfo(1, 1, V(10, 10), V(1, 1));
    Frame();
    EXPECT_EQ(journal, Lines({"A enter 1,1"})) << "the same scheduler still updates it, once";

    CCScheduler* other = new CCScheduler();
    map->setScheduler(other);
    EXPECT_EQ(map->GetScheduler(), other);
    map->CreateObjectInfo(2, 2, V(10, 10), V(1, 1));
    Frame();
    EXPECT_EQ(journal.size(), 1u) << "the old scheduler no longer updates the map";
    other->update(0.016f);
    EXPECT_EQ(journal, Lines({"A enter 1,1", "A enter 2,2"}));
    map->setScheduler(nullptr);
    other->release();
}

TEST_F(MapInstanceTest, TheMapKeepsItsSceneAlive) {
    map->SetObjectAOICallback(new JournalCallback("A", journal));
    // The scene's other owners let go (the script replaced it) while the map
    // still runs: its frames read the scene it holds.
    scene->release();
    CCGameScene* held = scene;
    scene = nullptr;
    EXPECT_EQ(map->GetScene(), held);
    map->CreateObjectInfo(1, 1, V(10, 10), V(1, 1));
    Frame();
    Frame();
    EXPECT_EQ(journal, Lines({"A enter 1,1"}));
}

// ------------------------------------------------------------ clearing

TEST_F(MapInstanceTest, ClearAllTileReportsLeavesWhileRecordsLiveThenEndsCallbacks) {
    size_t objectsSeen = 0;
    map->SetObjectAOICallback(new JournalCallback("A", journal, [&](const std::string& what, int, int) {
        if (what == "leave" || what == "zone-leave") objectsSeen = map->GetObjectCount();
    }));
    map->SetObjectAOICallback(new JournalCallback("B", journal));
    map->CreateObjectInfo(1, 1, V(10, 10), V(1, 1));
    map->CreateZoneInfo(2, 2, V(0, 0), V(1, 1));
    map->CreateTile(TERRIAN_NONE, "t", "");
    map->SetTileBox("t", Box(0, 0, 10, 10));
    const std::vector<char> bytes = ZoneBytes();
    map->CreateZoneInfo(bytes.data(), bytes.size(), 4, 5);
    Frame();
    journal.clear();
    trace.clear();

    map->ClearAllTile();
    ASSERT_EQ(journal.size(), 6u);
    EXPECT_EQ(journal[4], "A free");
    EXPECT_EQ(journal[5], "B free");
    EXPECT_EQ(objectsSeen, 2u) << "leaves run while the records exist";
    bool tileCleared = false;
    for (const MapInstanceEvent& e : trace) tileCleared = tileCleared || e.kind == MapInstanceEvent::kTileCleared;
    EXPECT_TRUE(tileCleared);
    EXPECT_EQ(map->GetObjectCount(), 0u);
    EXPECT_EQ(map->GetTileCount(), 0u);
    EXPECT_EQ(map->GetCallbackCount(), 0u);
    EXPECT_EQ(map->GetZoneInfo(V(0, 0)), 1) << "the grid is gone";

    // A load clears first; its callback is ended, and the log says so, since
    // handlers set just before a load never hear from the new map.
    journal.clear();
    LogCapture log;
    map->AsyncLoadTerrianFile("/res/map/city.map", 0, 0, 0, 0);
    EXPECT_FALSE(log.Contains("set them after starting the load")) << "no handlers, nothing to warn of";
    map->SetObjectAOICallback(new JournalCallback("C", journal));
    map->AsyncLoadTerrianFile("/res/map/city.map", 0, 0, 0, 0);
    EXPECT_EQ(journal, Lines({"C free"}));
    EXPECT_TRUE(log.Contains("1 area-of-interest handler(s) set before this load end with the old map"));
    // Handlers set after the load has started stay.
    map->SetObjectAOICallback(new JournalCallback("D", journal));
    EXPECT_EQ(map->GetCallbackCount(), 1u);
}

// ------------------------------------------------------------ re-entry

TEST_F(MapInstanceTest, HandlersMayDeleteObjectsDuringAReport) {
    unsigned a = 0, b = 0;
    // On A's enter, the handler deletes B (which may not have been reported
    // yet) and A itself.
    map->SetObjectAOICallback(new JournalCallback("H", journal, [&](const std::string& what, int first, int) {
        if (what == "enter" && first == 1) {
            EXPECT_TRUE(map->DelObjectInfo(b));
            EXPECT_TRUE(map->DelObjectInfo(a));
            EXPECT_FALSE(map->DelObjectInfo(a)) << "already on its way out";
        }
    }));
    a = map->CreateObjectInfo(1, 1, V(10, 10), V(1, 1));
    b = map->CreateObjectInfo(2, 2, V(20, 20), V(1, 1));
    const unsigned c = map->CreateObjectInfo(3, 3, V(30, 30), V(1, 1));
    Frame();
    // A entered and left; B left only if it had entered; C is untouched.
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "H enter 1,1");
    int aEnter = 0, aLeave = 0, bEnter = 0, bLeave = 0;
    for (const std::string& line : journal) {
        aEnter += line == "H enter 1,1";
        aLeave += line == "H leave 1,1";
        bEnter += line == "H enter 2,2";
        bLeave += line == "H leave 2,2";
    }
    EXPECT_EQ(aEnter, 1);
    EXPECT_EQ(aLeave, 1);
    EXPECT_EQ(bEnter, bLeave);
    EXPECT_EQ(map->FindObject(a), nullptr);
    EXPECT_EQ(map->FindObject(b), nullptr);
    EXPECT_TRUE(map->IsObjectActive(c));
    EXPECT_EQ(journal.back(), "H leave 1,1");
}

TEST_F(MapInstanceTest, HandlersMayDeleteTilesMoveBoxesAndClearTheMapDuringAReport) {
    map->CreateTile(TERRIAN_NONE, "t1", "");
    map->SetTileBox("t1", Box(0, 0, 10, 10));
    map->CreateTile(TERRIAN_NONE, "t2", "");
    map->SetTileBox("t2", Box(20, 0, 30, 10));
    map->SetObjectAOICallback(new JournalCallback("H", journal, [&](const std::string& what, int first, int) {
        if (what == "enter" && first == 1) {
            map->DelTile("t1");
            map->SetTileBox("t2", Box(90000, 0, 90010, 10));
            map->SetMainRolePos(40, 40);
            map->CreateObjectInfo(9, 9, V(10, 10), V(1, 1));
        }
        if (what == "enter" && first == 9) map->ClearAllTile();
    }));
    map->CreateObjectInfo(1, 1, V(10, 10), V(1, 1));
    map->CreateZoneInfo(5, 5, V(40, 40), V(1, 1));
    // One frame: the queued deletion and moves run after the delivery (the
    // main role then meets the zone, t2 leaves the view), the object made in
    // the report enters in that second delivery, and its handler's clear
    // runs after it.
    Frame();
    auto has = [&](const std::string& line) {
        return std::find(journal.begin(), journal.end(), line) != journal.end();
    };
    // The zone meets the main role in the same delivery as the clear: it is
    // reported only when its pair comes before the clear's request.
    EXPECT_TRUE(has("H enter 9,9"));
    EXPECT_EQ(journal.back(), "H free");
    EXPECT_EQ(map->GetObjectCount(), 0u);
    EXPECT_EQ(map->GetTileCount(), 0u);
    EXPECT_EQ(map->GetCallbackCount(), 0u);
    int enters = 0, leaves = 0;
    for (const std::string& line : journal) {
        enters += line.find("enter") != std::string::npos;
        leaves += line.find("leave") != std::string::npos;
    }
    EXPECT_GE(enters, 2);
    EXPECT_EQ(leaves, enters) << "every entered object and zone left once";
    int draws = 0, clears = 0;
    for (const std::string& line : Drawings()) {
        draws += line.rfind("draw", 0) == 0;
        clears += line.rfind("clear", 0) == 0;
    }
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(clears, 2);
    Frame();
}

// The set frees the handle of a box still waiting for creation as soon as it
// is removed, and hands the most recently freed handle out first: an object
// made in a later report of the same frame gets the id of one that a report
// made and then deleted, or that a report's clear queued. The new object
// keeps a record of its own: it is reported, can be deleted, and nothing
// reads a freed record (ASan).
TEST_F(MapInstanceTest, AnObjectMadeInAReportNeverTakesOverARecordStillQueued) {
    struct Case {
        const char* name;
        bool clear;
        Lines reports;  // the journal of the first frame
    };
    const Case cases[] = {
        {"made and deleted in a report", false, {"H enter 1,1", "H enter 2,2"}},
        // Made inside the clear's removals, the object is created in the
        // same delivery: the handler still hears it enter before it ends.
        {"made, then the map cleared, in a report", true, {"H enter 1,1", "H leave 1,1", "H enter 4,4", "H free"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        unsigned queued = 0, made = 0xFFFFFFFFu;
        map->SetObjectAOICallback(new JournalCallback("H", journal, [&](const std::string& what, int first, int) {
            if (what == "enter" && first == 1) {
                map->CreateObjectInfo(2, 2, V(20, 20), V(1, 1));
                queued = map->CreateObjectInfo(3, 3, V(30, 30), V(1, 1));
                if (c.clear)
                    map->ClearAllTile();
                else
                    EXPECT_TRUE(map->DelObjectInfo(queued));
            }
            // A later report of the same frame: 2's enter, or 1's leave in
            // the clear's own delivery.
            if ((what == "enter" && first == 2) || (c.clear && what == "leave" && first == 1))
                made = map->CreateObjectInfo(4, 4, V(40, 40), V(1, 1));
        }));
        map->CreateObjectInfo(1, 1, V(10, 10), V(1, 1));
        Frame();
        EXPECT_EQ(journal, c.reports);
        ASSERT_NE(made, 0xFFFFFFFFu);
        EXPECT_EQ(made, queued) << "the handle went round again (else this case shows nothing)";
        ASSERT_NE(map->FindObject(made), nullptr);
        EXPECT_EQ(map->FindObject(made)->first, 4);
        Frame();
        EXPECT_TRUE(map->IsObjectActive(made));
        EXPECT_EQ(map->GetObjectCount(), c.clear ? 1u : 3u);
        EXPECT_TRUE(map->DelObjectInfo(made));
        EXPECT_EQ(map->FindObject(made), nullptr);
        if (!c.clear) {
            EXPECT_EQ(journal, Lines({"H enter 1,1", "H enter 2,2", "H enter 4,4", "H leave 4,4"}));
        }
        // The handler reads this case's locals: it ends here.
        map->ClearAllTile();
    }
}

TEST_F(MapInstanceTest, AMapReleasedInsideItsOwnReportLivesToTheEndOfTheFrame) {
    // The script that owns the map drops it from a report: the frame must
    // not run on a freed map.
    map->unscheduleAllSelectors();
    CCMapInstance* own = map;
    map = nullptr;
    own->SetObjectAOICallback(new JournalCallback("H", journal, [&](const std::string&, int, int) {
        if (own) {
            CCMapInstance* dying = own;
            own = nullptr;
            dying->release();
        }
    }));
    own->CreateObjectInfo(1, 1, V(10, 10), V(1, 1));
    // The fixture's reference is the last one.
    ASSERT_EQ(own->retainCount(), 1u);
    own->update(0.016f);
    EXPECT_EQ(journal, Lines({"H enter 1,1", "H leave 1,1", "H free"}));
}

// A map being destroyed still reports every zone leaving in its last clear,
// and the handler may ask the going map to start something, as a zone-leave
// handler that loads the next map does. Nothing starts: a loader left behind
// would hand its file to the freed map when it arrives, a scheduler would
// run its frame, a terrain would stay in the scene, and a drawing or a frame
// would ask for resources for it. Each is refused with a log line while the
// map is still whole. Where the file arrives (as the resource service would
// hand it to a loader that was left) and the scheduler runs after the map
// has gone, ASan shows a map that started them.
TEST_F(MapInstanceTest, AMapBeingDestroyedStartsNothingFromItsLastReports) {
    mapfile::Output next;
    std::string error;
    ASSERT_TRUE(mapfile::Build("scene name=n tile=32 width=64 height=64\n"
                               "minimap width=1 height=1 path=m\n"
                               "background name=b values=0,0,0,0,0,0,0\n"
                               "grids all layers=0,0,0,0 flags=0\n"
                               "zone fill=0\n",
                               ".", next, error))
        << error;
    ScopedRecordingEngine engine;
    CCScheduler* other = new CCScheduler();
    // What a report left behind.
    TerrianResLoader* leftLoader = nullptr;
    int listenersFreed = 0;
    class CountedLoad final : public ITerrianLoadCallBack {
    public:
        explicit CountedLoad(int& freed) : m_freed(freed) {}
        void LoadTerrianFinish() override {}
        void LoadTerrianProgress(unsigned int, unsigned int, double) override {}
        void Free() override {
            ++m_freed;
            delete this;
        }

    private:
        int& m_freed;
    };
    const auto released = [&] {
        std::vector<int> ids;
        for (const ScriptCall& call : engine->CallsTo("removeScriptHandler")) ids.push_back(int(call.args[0].i));
        std::sort(ids.begin(), ids.end());
        return ids;
    };

    const struct Case {
        const char* name;
        std::function<void(CCMapInstance*)> start;
        const char* refusal;
    } cases[] = {
        {"a load",
         [&](CCMapInstance* m) {
             m->AsyncLoadTerrianFile("/res/map/next.map", new CountedLoad(listenersFreed));
             leftLoader = m->GetLoader();
         },
         "AsyncLoadTerrianFile: the map is being destroyed; /res/map/next.map not loaded"},
        {"a script's load",
         [&](CCMapInstance* m) {
             m->AsyncLoadTerrianFile("/res/map/next.map", 41, 0, 43, 44);
             leftLoader = m->GetLoader();
         },
         "AsyncLoadTerrianFile: the map is being destroyed; /res/map/next.map not loaded"},
        {"a scheduler", [&](CCMapInstance* m) { m->setScheduler(other); },
         "setScheduler: the map is being destroyed; not scheduled"},
        {"a terrain",
         [&](CCMapInstance* m) {
             SGlobalTerrainData data;
             data.name = "flat";
             data.columns = data.rows = 1;
             data.sliceSize = 256;
             EXPECT_FALSE(m->LoadTerrainData(data, nullptr, 0));
             EXPECT_EQ(m->GetTerrain(), nullptr);
         },
         "LoadTerrainData: the map is being destroyed; no terrain"},
        {"a tile's drawing",
         [&](CCMapInstance* m) {
             m->CreateTile(TERRIAN_CSPRITE, "late", "res/tile/late.csprite");
             m->SetTileBox("late", Box(0, 0, 8, 8));
             EXPECT_FALSE(m->RenderTile("late"));
         },
         "RenderTile: the map is being destroyed; late not drawn"},
        {"a frame with a download to ask for",
         [&](CCMapInstance* m) {
             m->SetTerrianLoadFinish();
             m->update(0.016f);
         },
         "update: the map is being destroyed; no frame runs"},
    };
    ensure.List("/res/scene/late.png", 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        leftLoader = nullptr;
        listenersFreed = 0;
        engine->ClearCalls();
        CCMapInstance* dying = new CCMapInstance();
        dying->Init(scene);
        dying->setScheduler(scheduler);
        dying->SetEnsureService(&ensure);
        // A zone under the main role, entered in a frame; an ensure begun,
        // its download not yet asked for.
        dying->SetMainRolePos(0, 0);
        dying->CreateZoneInfo(1, 2, V(0, 0), V(8, 8));
        Frame();
        dying->AddSceneResInfo("/res/scene/late.png");
        dying->SetTerrianLoadFinish();
        int leaves = 0;
        dying->SetObjectAOICallback(new JournalCallback("H", journal, [&](const std::string& what, int, int) {
            if (what != "zone-leave") return;
            ++leaves;
            c.start(dying);
        }));
        const size_t requestsBefore = ensure.requests.size();

        LogCapture log;
        dying->unscheduleAllSelectors();
        dying->release();
        EXPECT_EQ(leaves, 1);
        EXPECT_TRUE(log.Contains(c.refusal));
        EXPECT_EQ(ensure.requests.size(), requestsBefore) << "no download was asked for";
        EXPECT_EQ(leftLoader, nullptr);
        if (leftLoader) {
            // The map file arrives for the loader that was left.
            ResLoadInfo info;
            info.data = reinterpret_cast<unsigned char*>(const_cast<char*>(next.file.data()));
            info.data_len = static_cast<int32_t>(next.file.size());
            leftLoader->OnAsyncLoadFinish(leftLoader->GetRequestHandle(), info);
        }
        other->update(0.016f);
        Frame();
        if (std::string(c.name) == "a load") {
            EXPECT_EQ(listenersFreed, 1) << "the listener is freed untold";
        }
        if (std::string(c.name) == "a script's load") {
            EXPECT_EQ(released(), std::vector<int>({41, 43, 44})) << "the handlers go back at once";
        }
    }
    other->release();
}

// The handler ids a script hands the map go back to the script engine when
// what holds them ends, each once: a Lua AOI callback's four when a load's
// clear or the map's end ends it, a load's finish handler with its listener,
// the ensure's two when a later load replaces them and when the map goes.
TEST_F(MapInstanceTest, HandlerIdsGoBackWhenTheirHolderEnds) {
    ScopedRecordingEngine engine;
    const auto released = [&] {
        std::vector<int> ids;
        for (const ScriptCall& call : engine->CallsTo("removeScriptHandler")) ids.push_back(int(call.args[0].i));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    map->AsyncLoadTerrianFile("/res/map/a.map", 11, 0, 13, 14);
    map->SetObjectAOICallback(1, 2, 3, 4);
    EXPECT_TRUE(released().empty());
    map->AsyncLoadTerrianFile("/res/map/b.map", 21, 0, 23, 24);
    EXPECT_EQ(released(), std::vector<int>({1, 2, 3, 4, 11, 13, 14}));
    map->SetObjectAOICallback(5, 6, 7, 8);
    map->SetObjectAOICallback(9, 0, 0, 10);
    map->unscheduleAllSelectors();
    map->release();
    map = nullptr;
    EXPECT_EQ(released(), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 21, 23, 24}));
}

// ------------------------------------------------------------ resource ensure

class EnsureTest : public MapInstanceTest {
protected:
    enum : unsigned { kFinish = 21, kSpare = 22, kEnsureDone = 23, kProgress = 24 };
    void Load() { map->AsyncLoadTerrianFile("/res/map/city.map", kFinish, kSpare, kEnsureDone, kProgress); }
    std::vector<std::string> Finishes(const RecordingScriptEngine& e) {
        std::vector<std::string> out;
        for (const std::string& line : LuaCalls(e))
            if (line.rfind("SceneInfoLoadCallBack", 0) == 0) out.push_back(line);
        return out;
    }
    std::vector<ScriptCall> Progress(const RecordingScriptEngine& e) {
        std::vector<ScriptCall> out;
        for (const ScriptCall& call : e.CallsTo("CallFunctionInStackTop"))
            if (call.name == "SceneInfoLoadProcessCallBack") out.push_back(call);
        return out;
    }
    // n resources of 1 MiB each, listed and missing locally.
    void Missing(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string path = "/res/f" + std::to_string(i) + ".png";
            map->AddSceneResInfo(path.c_str());
            ensure.List(path, 1048576, "md5-" + std::to_string(i));
        }
    }
};

TEST_F(EnsureTest, EverythingLocalFinishesTrueOnceInsideTheLoadFinish) {
    ScopedRecordingEngine engine;
    Load();
    map->AddSceneResInfo("/res/a.png");
    ensure.List("/res/a.png", 10);
    ensure.local.insert("/res/a.png");
    map->SetTerrianLoadFinish();
    EXPECT_EQ(Finishes(*engine), Lines({"SceneInfoLoadCallBack 1"}));
    Frame();
    Frame();
    EXPECT_EQ(LuaCalls(*engine), Lines({"SceneInfoLoadCallBack 1"})) << "no progress, no second finish";
    EXPECT_TRUE(ensure.requests.empty());
    EXPECT_EQ(Pushed(*engine), std::vector<int>({kEnsureDone}));

    // An empty difference table finishes at once too.
    engine->ClearCalls();
    ensure.diff.clear();
    Load();
    map->SetTerrianLoadFinish();
    EXPECT_EQ(Finishes(*engine), Lines({"SceneInfoLoadCallBack 1"}));
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

TEST_F(EnsureTest, AtMostFiftyInFlightWithProgressEveryFrame) {
    ScopedRecordingEngine engine;
    Load();
    Missing(120);
    map->AddSceneResInfo("/res/unlisted.png");  // missing but not listed: skipped
    ensure.global = 10;
    ensure.current = 20;
    map->SetTerrianLoadFinish();
    EXPECT_TRUE(Finishes(*engine).empty());
    int frames = 0;
    while (Finishes(*engine).empty() && frames < 100) {
        Frame();
        ++frames;
        EXPECT_LE(ensure.Outstanding(), 50u);
        // Finish up to 7 of the oldest open requests each frame.
        for (int k = 0; k < 7 && ensure.FirstOpen() >= 0; ++k) ensure.Finish(ensure.FirstOpen(), 0, 1048576);
    }
    EXPECT_EQ(Finishes(*engine), Lines({"SceneInfoLoadCallBack 1"}));
    EXPECT_EQ(ensure.maxOutstanding, 50u);
    ASSERT_EQ(ensure.requests.size(), 120u);
    const FakeEnsure::Request& first = ensure.requests[0];
    EXPECT_EQ(first.path, "/res/f0.png");
    EXPECT_EQ(first.priority, 0xFFE5);
    EXPECT_EQ(first.type, RES_REQUEST_HTTP);
    EXPECT_EQ(first.retry, 6);
    EXPECT_EQ(first.md5, "md5-0");

    const std::vector<ScriptCall> progress = Progress(*engine);
    ASSERT_FALSE(progress.empty());
    int64_t last = -1;
    for (const ScriptCall& call : progress) {
        ASSERT_EQ(call.format, "dddii");
        ASSERT_EQ(call.args.size(), 5u);
        EXPECT_GE(call.args[3].i, last) << "files finished never go back";
        last = call.args[3].i;
        EXPECT_EQ(call.args[4].i, 120);
        EXPECT_DOUBLE_EQ(call.args[1].d, 120.0) << "MiB in all";
        EXPECT_DOUBLE_EQ(call.args[0].d, static_cast<double>(call.args[3].i)) << "MiB done";
        EXPECT_DOUBLE_EQ(call.args[2].d, 0.8 * 10 + 0.2 * 20);
    }
    EXPECT_EQ(progress.front().args[3].i, 0);
    EXPECT_LE(last, 119);
    EXPECT_GE(ensure.resets, 1);
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

TEST_F(EnsureTest, ResultsDecideTheFinish) {
    struct Case {
        const char* name;
        std::vector<int> results;
        const char* finish;
    };
    const Case cases[] = {
        {"all loaded", {0, 0, 0}, "SceneInfoLoadCallBack 1"},
        {"two of three fail", {1, 0, 5}, "SceneInfoLoadCallBack 0"},
        {"result 9 counts as loaded", {9, 0, 9}, "SceneInfoLoadCallBack 1"},
        {"queued counts as failed", {0, 2, 0}, "SceneInfoLoadCallBack 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedRecordingEngine engine;
        FakeEnsure fresh;
        map->SetEnsureService(&fresh);
        Load();
        for (int i = 0; i < 3; ++i) {
            const std::string path = "/res/g" + std::to_string(i);
            map->AddSceneResInfo(path.c_str());
            fresh.List(path, 100);
        }
        map->SetTerrianLoadFinish();
        Frame();
        ASSERT_EQ(fresh.requests.size(), 3u);
        EXPECT_EQ(Progress(*engine).size(), 1u);
        fresh.Finish(0, c.results[0]);
        fresh.Finish(1, c.results[1]);
        Frame();
        EXPECT_TRUE(Finishes(*engine).empty());
        fresh.Finish(2, c.results[2]);
        EXPECT_EQ(Finishes(*engine), Lines({c.finish}));
        Frame();
        EXPECT_EQ(Progress(*engine).size(), 2u) << "no progress once every file finished";
        map->SetEnsureService(&ensure);
    }
}

TEST_F(EnsureTest, ASecondLoadAbortsTheFirstAndReportsAgain) {
    ScopedRecordingEngine engine;
    Load();
    Missing(5);
    map->SetTerrianLoadFinish();
    Frame();
    ASSERT_EQ(ensure.requests.size(), 5u);
    ensure.Finish(0, 0, 1048576);

    // The second map: the outstanding requests are aborted, their results
    // count for nothing; the new list starts from zero.
    Load();
    EXPECT_EQ(ensure.aborts, 4);
    EXPECT_TRUE(map->GetResList().empty());
    for (size_t i = 1; i < 5; ++i) ensure.Finish(i, 0, 1048576);
    map->AddSceneResInfo("/res/f0.png");
    map->AddSceneResInfo("/res/f1.png");
    map->SetTerrianLoadFinish();
    Frame();
    ASSERT_EQ(ensure.requests.size(), 7u);
    const ScriptCall progress = Progress(*engine).back();
    EXPECT_EQ(progress.args[3].i, 0);
    EXPECT_EQ(progress.args[4].i, 2);
    EXPECT_TRUE(Finishes(*engine).empty());
    ensure.Finish(5, 0, 1048576);
    ensure.Finish(6, 1);
    EXPECT_EQ(Finishes(*engine), Lines({"SceneInfoLoadCallBack 0"}));
    // A third, with nothing to fetch, reports true.
    Load();
    map->SetTerrianLoadFinish();
    EXPECT_EQ(Finishes(*engine), Lines({"SceneInfoLoadCallBack 0", "SceneInfoLoadCallBack 1"}));
}

TEST_F(EnsureTest, DestroyingTheMapAbortsItsDownloads) {
    Load();
    Missing(3);
    map->SetTerrianLoadFinish();
    Frame();
    ASSERT_EQ(ensure.Outstanding(), 3u);
    map->unscheduleAllSelectors();
    map->release();
    map = nullptr;
    EXPECT_EQ(ensure.aborts, 3);
    // The service still ends the requests: the listeners hear only Free.
    for (size_t i = 0; i < 3; ++i) ensure.Finish(i, 0, 1);
}

// A file that many tiles, slices or scripts name is asked for once and
// counted once: 100 tiles of one missing 1 MiB csprite, its grid slices named
// twice over and the script adding it again make one request, and the
// progress says 1 file and 1 MiB in all (beside the one other file).
TEST_F(EnsureTest, EachFileIsAskedForAndCountedOnce) {
    ScopedRecordingEngine engine;
    Load();
    for (int i = 0; i < 100; ++i)
        map->CreateTile(TERRIAN_CSPRITE, "tree" + std::to_string(i), "/res/tile/tree.csprite");
    SGlobalTerrainData data;
    data.name = "city";
    SGridInfo grid = {};
    grid.x = grid.y = 1;
    for (int i = 0; i < 2; ++i) map->AddGridResInfo(data, grid);
    map->AddSceneResInfo("res/tile/tree.csprite");
    map->AddSceneResInfo("/res/tile/tree.csprite");
    ASSERT_EQ(map->GetResList().size(), 2u);
    for (const std::string& path : map->GetResList()) ensure.List(path, 1048576);
    ensure.asked.clear();
    map->SetTerrianLoadFinish();
    ASSERT_EQ(ensure.asked.size(), 1u);
    EXPECT_EQ(ensure.asked[0].size(), 2u);
    Frame();
    ASSERT_EQ(ensure.requests.size(), 2u);
    EXPECT_NE(ensure.requests[0].path, ensure.requests[1].path);
    ASSERT_FALSE(Progress(*engine).empty());
    const ScriptCall progress = Progress(*engine).back();
    EXPECT_DOUBLE_EQ(progress.args[1].d, 2.0) << "MiB in all";
    EXPECT_EQ(progress.args[4].i, 2) << "files in all";
    ensure.Finish(0, 0, 1048576);
    ensure.Finish(1, 0, 1048576);
    EXPECT_EQ(Finishes(*engine), Lines({"SceneInfoLoadCallBack 1"}));
}

// ------------------------------------------------------------ limits and bad input

TEST_F(MapInstanceTest, AFullSetRefusesNewObjectsAndTiles) {
    unsigned last = 0;
    int made = 0;
    for (;;) {
        last = map->CreateObjectInfo(made, 0, V(1e6f, 1e6f), V(1, 1));
        if (last == 0xFFFFFFFFu) break;
        ++made;
    }
    EXPECT_EQ(made, 65536 - 2) << "the two fixed boxes hold two handles";
    EXPECT_EQ(map->GetObjectCount(), static_cast<size_t>(made));
    EXPECT_EQ(map->CreateTile(TERRIAN_CSPRITE, "late", "late.csprite"), nullptr);
    EXPECT_EQ(map->FindTile("late"), nullptr);
    EXPECT_TRUE(map->GetResList().empty()) << "a refused tile stores nothing";
    EXPECT_FALSE(map->DelObjectInfo(0xFFFFFFFFu));
}

TEST_F(MapInstanceTest, BadInputIsAnsweredAndChangesNothing) {
    LogCapture log;
    map->SetObjectAOICallback(nullptr);
    EXPECT_EQ(map->GetCallbackCount(), 0u);
    EXPECT_TRUE(log.Contains("SetObjectAOICallback"));
    map->AsyncLoadTerrianFile(nullptr, nullptr);
    map->AddSceneResInfo(nullptr);
    EXPECT_TRUE(map->GetResList().empty());
    EXPECT_FALSE(map->IsObjectActive(4242));
    EXPECT_FALSE(map->DelObjectInfo(4242));
    map->CancelAsyncLoad();
    // Without a scene the terrain cannot be placed.
    CCMapInstance* bare = new CCMapInstance();
    EXPECT_FALSE(bare->LoadTerrainData(SGlobalTerrainData(), nullptr, 0));
    EXPECT_EQ(bare->GetTerrain(), nullptr);
    bare->update(0.016f);  // no scene, no scheduler: nothing to read
    bare->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
