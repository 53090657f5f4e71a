// Map tiles and the map file loader: what a map file hands in, how drawn
// tiles are placed, the quality level's effect on water and particles, pick
// entries, refused files (small files of millions of records among them) and
// a load started from inside a load's finish, tiles past the map's room, and
// the zone grid the map loads against the one the map file helper reads.
//
// The maps are kite_map's fixtures (tests/data/map). Their bytes are handed
// to the map's loader as the resource service would deliver them.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kite/kazmath/quaternion.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/pathtool.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/stat/PerformanceModule.h"
#include "kite/terrain/CCTerrianHelper.h"
#include "kite/terrain/TerrianResLoader.h"
#include "kite/water/CCWaterEffect.h"
#include "kite/water/CCWaterEffectManager.h"
#include "tests/kite/terrain/map_instance_fixture.h"
#include "tests/kite/terrain/recording_map_instance.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/time_bounds.h"
#include "tools/mapfile/mapfile.h"

namespace kite {
namespace test {
namespace {

using Lines = std::vector<std::string>;

std::string MapBytes(const std::string& name) {
    std::ifstream in(std::string(KITE_MAP_DATA) + "/" + name + ".map", std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A C++ load listener that notes what it hears and may act on the finish.
class JournalLoad final : public ITerrianLoadCallBack {
public:
    JournalLoad(std::string tag, std::vector<std::string>& journal, std::function<void()> onFinish = nullptr)
        : m_tag(std::move(tag)), m_journal(journal), m_onFinish(std::move(onFinish)) {}
    void LoadTerrianFinish() override {
        m_journal.push_back(m_tag + " finish");
        if (m_onFinish) m_onFinish();
    }
    void LoadTerrianProgress(unsigned int, unsigned int, double) override {}
    void Free() override {
        m_journal.push_back(m_tag + " free");
        delete this;
    }

private:
    std::string m_tag;
    std::vector<std::string>& m_journal;
    std::function<void()> m_onFinish;
};

kmQuaternion AboutZ(float degrees) {
    kmQuaternion q;
    const kmVec3 axis = {0, 0, 1};
    kmQuaternionRotationAxis(&q, &axis, degrees * 0.017453292f);
    return q;
}

class MapTilesTest : public MapInstanceTest {
protected:
    enum : unsigned { kFinish = 31, kEnsureDone = 33 };
    void TearDown() override {
        PerformanceModule::sharePerformance()->SetClientSCLevelForTest(SC_HIGH);
        MapInstanceTest::TearDown();
    }
    // Delivers the bytes to the map's pending load, as the service would.
    void Deliver(const std::string& bytes, CCMapInstance* to = nullptr) {
        TerrianResLoader* loader = (to ? to : map)->GetLoader();
        ASSERT_NE(loader, nullptr);
        ResLoadInfo info;
        info.data = bytes.empty() ? nullptr : reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
        info.data_len = static_cast<int32_t>(bytes.size());
        loader->OnAsyncLoadFinish(loader->GetRequestHandle(), info);
    }
    void Load(const std::string& name) {
        map->AsyncLoadTerrianFile(("/res/map/" + name + ".map").c_str(), kFinish, 0, kEnsureDone, 0);
        Deliver(MapBytes(name));
    }
    TerrianSegInfo* DrawnTile(TerrianType type, const std::string& name, const kmAABB& box, kmVec2 position) {
        TerrianSegInfo* tile = map->CreateTile(type, name, "res/tile/" + name + ".csprite");
        EXPECT_NE(tile, nullptr);
        map->SetTileBox(name, box);
        map->SetTilePosition(name, position);
        EXPECT_TRUE(map->RenderTile(name));
        return tile;
    }
};

// ------------------------------------------------------------ the hand-in

TEST_F(MapTilesTest, AWholeMapIsHandedInAndTheEnsureFollowsTheFinish) {
    ScopedRecordingEngine engine;
    Load("every_record");
    EXPECT_EQ(map->GetSceneWidth(), 1000);
    EXPECT_EQ(map->GetSceneHeight(), 600);
    EXPECT_EQ(map->GetTileSize(), 256);
    EXPECT_EQ(map->GetMiniMapWidth(), 250);
    EXPECT_EQ(map->GetMiniMapHeight(), 150);
    EXPECT_EQ(map->GetMiniMapRes(), "res/map/minimap/city01.jpg");
    EXPECT_EQ(map->GetBackGroundName(), "sky");
    ASSERT_NE(map->GetTerrain(), nullptr);
    EXPECT_TRUE(map->IsBlock(V(3, 2))) << "the zone grid is handed in";
    EXPECT_FALSE(map->IsBlock(V(4, 2)));

    // Two sprites, two particles, three water cells.
    EXPECT_EQ(map->GetTileCount(), 7u);
    struct Case {
        const char* name;
        TerrianType type;
        float x0, y0, x1, y1, px, py;
        unsigned layer;
    };
    const Case cases[] = {
        // Box 100,40 - 201,90 with H = 600; the centre is the box's (left
        // 100, right 201 -> 150), not the stored 9,9.
        {"ter_sprite_1", TERRIAN_CSPRITE, 100, 510, 201, 560, 150, 535, 5},
        {"ter_sprite_2", TERRIAN_ANIMATION, 0, 590, 10, 600, 5, 595, 0},
        // A particle keeps its own centre, outside its box; kind 7 draws
        // nothing.
        {"ter_partical_1", TERRIAN_NONE, 300, 340, 340, 400, 500, -100, 12},
        {"ter_partical_2", TERRIAN_NONE, 0, 599, 1, 600, 0, 600, 12},
        // Water cells: 256-pixel cells, y downwards; positions in cells.
        {"ter_water_1_3_5", TERRIAN_WATER, 768, -936, 1024, -680, 3, 5, 0},
        {"ter_water_1_4_5", TERRIAN_WATER, 1024, -936, 1280, -680, 4, 5, 0},
        {"ter_water_1_10_2", TERRIAN_WATER, 2560, -168, 2816, 88, 10, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TerrianSegInfo* tile = map->FindTile(c.name);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->type, c.type);
        EXPECT_EQ(tile->box.min.x, c.x0);
        EXPECT_EQ(tile->box.min.y, c.y0);
        EXPECT_EQ(tile->box.max.x, c.x1);
        EXPECT_EQ(tile->box.max.y, c.y1);
        EXPECT_EQ(tile->position.x, c.px);
        EXPECT_EQ(tile->position.y, c.py);
        EXPECT_EQ(tile->outLayer, c.layer);
    }
    const TerrianSegInfo* tree = map->FindTile("ter_sprite_1");
    EXPECT_FLOAT_EQ(tree->scale.x, 1.5f);
    EXPECT_FLOAT_EQ(tree->scale.y, 0.75f);
    EXPECT_EQ(map->FindTile("ter_partical_1")->showLevel, 3);
    EXPECT_EQ(map->FindTile("lake"), nullptr);

    // The finish handler, then the ensure (nothing to fetch: true).
    EXPECT_EQ(LuaCalls(*engine), Lines({"ScriptTerrianLoadCallBack", "SceneInfoLoadCallBack 1"}));
    EXPECT_EQ(Pushed(*engine), std::vector<int>({kFinish, kEnsureDone}));
    // Types 1 and 3 ask for their csprites; water and particles do not.
    const std::vector<std::string>& res = map->GetResList();
    for (const char* path : {"res/tile/tree.csprite", "res/tile/rock.csprite"})
        EXPECT_NE(std::find(res.begin(), res.end(), PathTool::NormalizePath(path)), res.end()) << path;
    for (const std::string& path : res) {
        EXPECT_EQ(path.find("lake"), std::string::npos);
        EXPECT_EQ(path.find("fire"), std::string::npos);
    }
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

TEST_F(MapTilesTest, EmptyMiniMapAndBackgroundTextsSetNothing) {
    map->SetMiniMapInfo(9, 9, "keep.jpg");
    map->SetBackGroundInfo("keep", 0, 0, 0, 0, 0, 0, 0);
    Load("no_texts");
    ASSERT_EQ(map->GetSceneWidth(), 64);
    EXPECT_EQ(map->GetMiniMapRes(), "keep.jpg");
    EXPECT_EQ(map->GetBackGroundName(), "keep");
}

// The order of the hand-in, on a map that writes down every call it gets.
// The small map has a tile whose CreateTile fails (the record is skipped,
// the count goes on), a particle whose CreateTile fails (its calls are made
// all the same), a stored centre the box overrides, a particle centre
// outside its box, and water cells as written ("01") and of one number.
const char kHandInSpec[] =
    "scene name=h tile=32 width=64 height=48\n"
    "minimap width=8 height=6 path=res/map/minimap/h.jpg\n"
    "background name=bg values=1,-2,0.5,3,4,5,-6\n"
    "brushes a.png,b.png\n"
    "grids all layers=1,0,0,0 flags=0\n"
    "tile kind=1 path=res/tile/a.csprite layer=3 box=100,40,201,90 centre=9,9 rot=90 scale=2,1\n"
    "tile kind=3 path=res/tile/gone.csprite layer=2 box=0,0,8,8\n"
    "tile kind=3 path=res/tile/b.csprite layer=1 box=0,0,64,32\n"
    "particle kind=5 path=fx layer=4 box=0,0,8,8 centre=500,-20 rot=-30 show=2\n"
    "particle kind=5 path=fx2 layer=4 box=8,8,16,16 show=1\n"
    "water name=lake effect=0.25 cells=1,0;7;0,01 speed=2\n"
    "zone fill=0\n";

TEST_F(MapTilesTest, AMapFileReachesItsMapInFileOrder) {
    const Lines grids = {"AddGridResInfo 1,1 of 2,2", "AddGridResInfo 2,1 of 2,2", "AddGridResInfo 1,2 of 2,2",
                         "AddGridResInfo 2,2 of 2,2"};
    Lines whole = {
        "SetSceneInfo 64,48,32",
        "UpdateSenceInfo height=48",
        "SetMiniMapInfo 8,6 res/map/minimap/h.jpg",
        "SetBackGroundInfo bg 1,-2,0.5,3,4,5,-6",
    };
    whole.insert(whole.end(), grids.begin(), grids.end());
    const Lines rest = {
        "LoadTerrainData 4",
        // Box 100,40-201,90 under H = 48; centre (150, 65) from the box.
        "CreateTile 1 ter_sprite_1 res/tile/a.csprite",
        "SetTileOutLayer ter_sprite_1 3",
        "UpdateObject ter_sprite_1 100,-42-201,8 at 150,-17 scale 2,1 turn 90 layer 3",
        "CreateTile 3 ter_sprite_2 res/tile/gone.csprite",
        "CreateTile 3 ter_sprite_3 res/tile/b.csprite",
        "SetTileOutLayer ter_sprite_3 1",
        "UpdateObject ter_sprite_3 0,16-64,48 at 32,32 scale 1,1 turn 0 layer 1",
        "CreateTile 5 ter_partical_1 fx",
        "SetTileBox ter_partical_1 0,40-8,48",
        "SetTilePosition ter_partical_1 500,68",
        "SetTileScale ter_partical_1 1,1",
        "SetTileOrient ter_partical_1 -30",
        "SetTileOutLayer ter_partical_1 4",
        "SetTileShowLevel ter_partical_1 2",
        "CreateTile 5 ter_partical_2 fx2",
        "SetTileBox ter_partical_2 8,32-16,40",
        "SetTilePosition ter_partical_2 12,36",
        "SetTileScale ter_partical_2 1,1",
        "SetTileOrient ter_partical_2 0",
        "SetTileOutLayer ter_partical_2 4",
        "SetTileShowLevel ter_partical_2 1",
        "CreateWaterEffect lake 0.25",
        "SetWaterSpeedRadio lake 2",
        "CreateTile 4 ter_water_1_1_0 lake",
        "SetTileBox ter_water_1_1_0 32,16-64,48",
        "SetTilePosition ter_water_1_1_0 1,0",
        "CreateTile 4 ter_water_1_0_01 lake",
        "SetTileBox ter_water_1_0_01 0,-16-32,16",
        "SetTilePosition ter_water_1_0_01 0,1",
        // 32-pixel logic cells: 2 x 2.
        "GetLogicTileWidth",
        "GetLogicTileHeight",
        "CreateZoneInfo 4 bytes 2,2",
        "listener finish",
        "listener free",
        "SetTerrianLoadFinish",
    };
    whole.insert(whole.end(), rest.begin(), rest.end());
    // Refused: the listener is told, and the map hears a failed ensure
    // rather than the end of a load.
    const Lines refused = {"listener finish", "listener free", "ResEnsureFinish false"};
    const struct {
        const char* name;
        std::string spec;
        const Lines& expected;
    } cases[] = {
        {"whole", kHandInSpec, whole},
        {"version 12", std::string(kHandInSpec) + "version 12\n", refused},
        {"cut short", std::string(kHandInSpec) + "cut 9\n", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        mapfile::Output out;
        std::string error;
        ASSERT_TRUE(mapfile::Build(c.spec, ".", out, error)) << error;
        CCWaterEffectManager::SharedWaterEffectMgr()->UpdateSenceInfo(1, 1);
        Lines lines;
        auto* recording = new RecordingMapInstance(lines);
        recording->Init(scene);
        recording->setScheduler(scheduler);
        recording->SetEnsureService(&ensure);
        recording->failCreate = {"ter_sprite_2", "ter_partical_2"};
        recording->AsyncLoadTerrianFile("/res/map/h.map", new JournalLoad("listener", lines));
        Deliver(out.file, recording);
        EXPECT_EQ(lines, c.expected);
        if (&c.expected == &whole) {
            size_t skipped = 0;
            for (const LogCapture::Line& line : log.Lines())
                skipped += line.text.find("'7'") != std::string::npos && line.text.find("/res/map/h.map") != std::string::npos;
            EXPECT_EQ(skipped, 1u) << "the one-number water cell is reported";
        }
        recording->unscheduleAllSelectors();
        recording->release();
    }
}

// The request the loader makes, seen by the real resource service over a
// loose-file folder. The service's worker is held inside a first request
// while the others queue behind it: one at 0xFFE1 before the map, one at
// 0xFFE3 after it, so the map's queue place shows its priority byte. A
// second listener on the map's path joins the map's request with settings
// of its own; the service keeps the first caller's, and the record both
// receive shows them.
TEST_F(MapTilesTest, TheMapFileRequestAsTheResourceServiceSeesIt) {
    ScratchDir dir;
    mapfile::Output out;
    std::string error;
    ASSERT_TRUE(mapfile::Build(kHandInSpec, ".", out, error)) << error;
    dir.Write("res/map/served.map", out.file);
    for (const char* name : {"hold.bin", "before.bin", "after.bin"}) dir.Write(name, name);
    ResService* service = ResService::sharedResService();
    service->SetGameRootPath(dir.path());
    service->AddDevelopFilePack("/", "loose");

    // The worker's gate; shared with the worker, which may outlive a
    // failing test body until the director stops it.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool released = false;
        void Release() {
            {
                std::lock_guard<std::mutex> lock(mutex);
                released = true;
            }
            changed.notify_all();
        }
    };
    const auto gate = std::make_shared<Gate>();
    struct OpenAtExit {
        std::shared_ptr<Gate> gate;
        ~OpenAtExit() { gate->Release(); }
    } openAtExit{gate};
    Lines lines;
    // Notes its delivery; the holder also waits in its parse step.
    class Listener final : public IResourceLoadListner {
    public:
        using Parse = std::function<void()>;
        Listener(std::string tag, Lines& lines, Parse parse = nullptr)
            : m_tag(std::move(tag)), m_lines(lines), m_parse(std::move(parse)) {}
        void ParserResource(ResLoadInfo&) override {
            if (m_parse) m_parse();
        }
        void OperationCompleted(uint64_t, ResLoadInfo& info) override {
            m_lines.push_back(m_tag + " result=" + std::to_string(info.load_result) + " type=" +
                              std::to_string(info.request_type) + " retry=" +
                              std::to_string(info.http_info.retry_type) + " md5=" +
                              std::to_string(info.path_info.check_md5) + " bytes=" + std::to_string(info.data_len));
        }
        void Free() override { delete this; }

    private:
        std::string m_tag;
        Lines& m_lines;
        Parse m_parse;
    };
    service->RequestAsyncLoad("/hold.bin", new Listener("hold", lines, [gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->held = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->released; });
    }), 0xFFFF, RES_REQUEST_LOCAL, 0, std::string());
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate->held; }))
            << "the worker never read the first file";
    }
    service->RequestAsyncLoad("/after.bin", new Listener("after", lines), 0xFFE1, RES_REQUEST_LOCAL, 0,
                              std::string());
    map->AsyncLoadTerrianFile("/res/map/served.map", new JournalLoad("map", lines));
    service->RequestAsyncLoad("/res/map/served.map", new Listener("joined", lines), 0x0001, RES_REQUEST_HTTP, 6,
                              "0123456789abcdef0123456789abcdef");
    service->RequestAsyncLoad("/before.bin", new Listener("before", lines), 0xFFE3, RES_REQUEST_LOCAL, 0,
                              std::string());
    gate->Release();

    const std::string size = std::to_string(out.file.size());
    const Lines expected = {
        "hold result=0 type=0 retry=0 md5=0 bytes=8",
        "before result=0 type=0 retry=0 md5=0 bytes=10",
        "map finish",
        "map free",
        "joined result=0 type=0 retry=0 md5=0 bytes=" + size,
        "after result=0 type=0 retry=0 md5=0 bytes=9",
    };
    // Delivered frame by frame as the worker files them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lines.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        service->update(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(map->GetSceneWidth(), 64) << "the map read what the service delivered";
    EXPECT_EQ(map->GetTileCount(), 7u);
}

TEST(MapLoaderPaths, TheMiniMapSitsBesideTheMapsFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"res/map/city01/city01.map", "res/map/minimap/city01.jpg"},
        {"a.map", "/minimap/a.jpg"},
        {"/a/b.c.map", "/minimap/b.c.jpg"},
        {"top/x", "top/minimap/x.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(TerrianResLoader::MiniMapPathOf(c.first), c.second) << c.first;
}

// The map remembers the tile it last made or found, since the loader sets
// one tile's fields call after call; a deleted tile must not be found
// through that memory (ASan would show the freed record being read).
TEST_F(MapTilesTest, ATileMadeAgainUnderItsNameIsTheNewOne) {
    TerrianSegInfo* first = map->CreateTile(TERRIAN_NONE, "t", "a");
    ASSERT_EQ(map->FindTile("t"), first);
    EXPECT_TRUE(map->DelTile("t"));
    EXPECT_EQ(map->FindTile("t"), nullptr);
    EXPECT_FALSE(map->SetTilePosition("t", V(1, 2)));
    TerrianSegInfo* second = map->CreateTile(TERRIAN_NONE, "t", "b");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(map->FindTile("t"), second);
    EXPECT_EQ(map->CreateTile(TERRIAN_NONE, "t", "c"), nullptr) << "a name is made once";
    EXPECT_EQ(map->FindTile("t")->resPath, "b");
    map->ClearAllTile();
    EXPECT_EQ(map->FindTile("t"), nullptr);
    EXPECT_FALSE(map->SetTileShowLevel("t", 2));
}

// ------------------------------------------------------------ refused files

TEST_F(MapTilesTest, ARefusedFileSetsNothingYetEndsTheLoadOnceAsFailed) {
    for (const char* name : {"version10", "version12", "bad_magic", "cut", ""}) {
        SCOPED_TRACE(name);
        ScopedRecordingEngine engine;
        LogCapture log;
        map->AsyncLoadTerrianFile("/res/map/refused.map", kFinish, 0, kEnsureDone, 0);
        Deliver(*name ? MapBytes(name) : std::string());
        EXPECT_EQ(map->GetSceneWidth(), 0);
        EXPECT_EQ(map->GetTileCount(), 0u);
        EXPECT_EQ(map->GetTerrain(), nullptr);
        EXPECT_FALSE(map->IsEnsuring()) << "no ensure for a map that never loaded";
        EXPECT_EQ(LuaCalls(*engine), Lines({"ScriptTerrianLoadCallBack", "SceneInfoLoadCallBack 0"}));
        size_t lines = 0;
        for (const LogCapture::Line& line : log.Lines())
            if (line.level == kLogError && line.text.find("/res/map/refused.map") != std::string::npos) ++lines;
        EXPECT_EQ(lines, 1u);
    }
}

// Under a megabyte of map file can state 256 MB of records: 16,000,000 grid
// records for a scene of 4 x 3 slices, or 5,000,000 tile records where a map
// holds 65,534. Each is refused as the file's own sizes say, with a line or
// two of log, before the records are inflated (which alone takes seconds;
// reading them took gigabytes of memory and wrote two lines a tile). The time
// bound guards against that runaway, not for speed: the refusal costs no more
// processor time than reading a map of the same scene with one such record.
TEST_F(MapTilesTest, FilesOfMillionsOfRecordsAreRefusedByTheirOwnSizes) {
    struct Case {
        const char* name;
        const char* records;
        const char* oneRecord;
    };
    const Case cases[] = {
        {"16,000,000 grid records", "grid 1 1 layers=1,2,0,0 flags=2 repeat=16000000\n",
         "grid 1 1 layers=1,2,0,0 flags=2\n"},
        {"5,000,000 tile records", "tile kind=1 path=t layer=0 box=0,0,10,10 repeat=5000000\n",
         "tile kind=1 path=t layer=0 box=0,0,10,10\n"},
    };
    const std::string sceneLine = "scene name=big tile=256 width=1000 height=600\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mapfile::Output out, small;
        std::string error;
        ASSERT_TRUE(mapfile::Build(sceneLine + c.records + "zone fill=0\n", ".", out, error)) << error;
        ASSERT_GT(out.bodySize, 250000000u);
        ASSERT_LT(out.file.size(), 1000000u);
        ASSERT_TRUE(mapfile::Build(sceneLine + c.oneRecord + "zone fill=0\n", ".", small, error)) << error;
        const double honest = LeastThreadCpuMs([&] {
            CCMapInstance* other = CCMapInstance::create(scene, scheduler);
            other->SetEnsureService(&ensure);
            other->AsyncLoadTerrianFile("/res/map/small.map", kFinish, 0, kEnsureDone, 0);
            Deliver(small.file, other);
            EXPECT_EQ(other->GetSceneWidth(), 1000);
            other->unscheduleAllSelectors();
            CCPoolManager::sharedPoolManager()->pop();
        });

        ScopedRecordingEngine engine;
        LogCapture log;
        map->AsyncLoadTerrianFile("/res/map/big.map", kFinish, 0, kEnsureDone, 0);
        const double start = ThreadCpuMs();
        Deliver(out.file);
        const double ms = ThreadCpuMs() - start;
        EXPECT_TRUE(CpuAtMostTimes(ms, 10, honest));
        EXPECT_LT(log.Count(), 10u);
        EXPECT_TRUE(log.Contains("/res/map/big.map refused"));
        EXPECT_EQ(map->GetSceneWidth(), 0);
        EXPECT_EQ(map->GetTileCount(), 0u);
        EXPECT_TRUE(map->GetResList().empty());
        EXPECT_EQ(LuaCalls(*engine), Lines({"ScriptTerrianLoadCallBack", "SceneInfoLoadCallBack 0"}));
    }
}

// Tiles a file hands in when the map's box set is full (objects and zones
// take boxes too) are skipped with one line for the file, not two a tile.
TEST_F(MapTilesTest, TilesPastTheMapsRoomAreRefusedWithOneLine) {
    map->AsyncLoadTerrianFile("/res/map/full.map", kFinish, 0, kEnsureDone, 0);
    // Room for 3 of every_record's 7 tiles (2 sprites, 2 particles, 3 water
    // cells).
    int made = 0;
    while (made < 65534 - 3) {
        ASSERT_NE(map->CreateObjectInfo(made, 0, V(1e6f, 1e6f), V(1, 1)), 0xFFFFFFFFu);
        ++made;
    }
    LogCapture log;
    Deliver(MapBytes("every_record"));
    EXPECT_EQ(map->GetTileCount(), 3u);
    EXPECT_NE(map->FindTile("ter_sprite_1"), nullptr);
    EXPECT_EQ(map->FindTile("ter_water_1_3_5"), nullptr);
    std::vector<std::string> errors;
    for (const LogCapture::Line& line : log.Lines())
        if (line.level <= kLogError) errors.push_back(line.text);
    EXPECT_EQ(errors, Lines({"TerrianResLoader: /res/map/full.map: 4 tiles refused: the map's 65536 boxes are taken "
                             "(objects and zones included)"}));
    EXPECT_TRUE(map->IsBlock(V(3, 2))) << "the rest of the file is handed in";
    EXPECT_FALSE(map->IsBlock(V(4, 2)));
}

// The map instance and the map file helper read one zone grid: every cell of
// each map (and cells off it) answers the same through both, including a
// grid followed by a byte it does not cover (the helper used to take the
// body's last bytes, the map the bytes where the water records end).
TEST_F(MapTilesTest, TheMapAndTheHelperReadOneZoneGrid) {
    for (const char* name : {"every_record", "small", "maze", "zone_then_bytes"}) {
        SCOPED_TRACE(name);
        const std::string bytes = MapBytes(name);
        map->AsyncLoadTerrianFile("/res/map/zone.map", kFinish, 0, kEnsureDone, 0);
        Deliver(bytes);
        std::unique_ptr<AStarFindPath> helper = CCTerrianHelper::ReadZoneGrid(name, bytes.data(), bytes.size());
        ASSERT_NE(helper, nullptr);
        ASSERT_GT(helper->GetWidth(), 0);
        int free = 0;
        for (int x = -1; x <= helper->GetWidth(); ++x) {
            for (int y = -1; y <= helper->GetHeight(); ++y) {
                const bool blocked = (helper->GetZoneInfo(x, y) & 1) != 0;
                ASSERT_EQ(map->IsBlock(V(float(x), float(y))), blocked) << "cell " << x << "," << y;
                free += blocked ? 0 : 1;
            }
        }
        EXPECT_GT(free, 0);
    }
}

// ------------------------------------------------------------ the request

TEST_F(MapTilesTest, CancellingAndReloading) {
    // No request: nothing happens.
    map->CancelAsyncLoad();
    EXPECT_EQ(map->GetLoader(), nullptr);

    std::vector<std::string> journal;
    map->AsyncLoadTerrianFile("/res/map/a.map", new JournalLoad("A", journal));
    TerrianResLoader* loader = map->GetLoader();
    ASSERT_NE(loader, nullptr);
    EXPECT_NE(loader->GetRequestHandle(), 0u);
    loader->CancelAsyncLoad();
    EXPECT_EQ(loader->GetRequestHandle(), 0u);
    loader->CancelAsyncLoad();

    // A second load on the same loader drops the first listener untold.
    loader->AsyncLoad("/res/map/b.map", new JournalLoad("B", journal));
    EXPECT_EQ(journal, Lines({"A free"}));
    EXPECT_EQ(loader->GetMiniMapPath(), "/res/minimap/b.jpg");
    // A new load on the map stops the loader; B is freed untold too.
    map->AsyncLoadTerrianFile("/res/map/c.map", new JournalLoad("C", journal));
    EXPECT_EQ(journal, Lines({"A free", "B free"}));
    Deliver(MapBytes("small"));
    EXPECT_EQ(journal, Lines({"A free", "B free", "C finish", "C free"}));
}

TEST_F(MapTilesTest, AFinishThatLoadsAnotherMapEndsTheFirstDeliveryCleanly) {
    ScopedRecordingEngine engine;
    std::vector<std::string> journal;
    map->AsyncLoadTerrianFile("/res/map/first.map", new JournalLoad("first", journal, [&] {
        map->AsyncLoadTerrianFile("/res/map/second.map", new JournalLoad("second", journal));
    }));
    TerrianResLoader* first = map->GetLoader();
    Deliver(MapBytes("every_record"));
    EXPECT_EQ(journal, Lines({"first finish", "first free"}));
    ASSERT_NE(map->GetLoader(), nullptr);
    EXPECT_NE(map->GetLoader(), first);
    EXPECT_EQ(map->GetLoader()->GetMapPath(), "/res/map/second.map");
    EXPECT_EQ(map->GetTileCount(), 0u) << "the second load cleared the first map";
    EXPECT_FALSE(map->IsEnsuring()) << "the stopped loader starts no ensure";
    Deliver(MapBytes("small"));
    EXPECT_EQ(journal, Lines({"first finish", "first free", "second finish", "second free"}));
}

// ------------------------------------------------------------ drawing

TEST_F(MapTilesTest, ACspriteTileIsAnchoredByItsSortPoint) {
    TerrianSegInfo* tile = DrawnTile(TERRIAN_CSPRITE, "tree", Box(0, 0, 64, 32), V(100, 200));
    CCSprite* sprite = CCSprite::create();
    map->RenderCSprite(sprite, tile, CCPoint(32, 0));
    ASSERT_EQ(tile->node, sprite);
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().y, 1.0f);
    EXPECT_FLOAT_EQ(sprite->getPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(sprite->getPosition().y, 216.0f);
    EXPECT_EQ(sprite->getOpacity(), 178);
    EXPECT_NE(sprite->getParent(), nullptr) << "in the out layer's group";

    // The setter moves the drawn sprite exactly, without the anchoring.
    map->SetTilePosition("tree", V(7, 9));
    EXPECT_FLOAT_EQ(sprite->getPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(sprite->getPosition().y, 9.0f);

    // A flat box has no extent to anchor by: the centre.
    TerrianSegInfo* flat = DrawnTile(TERRIAN_CSPRITE, "flat", Box(0, 0, 0, 0), V(0, 0));
    CCSprite* other = CCSprite::create();
    map->RenderCSprite(other, flat, CCPoint(32, 5));
    EXPECT_FLOAT_EQ(other->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(other->getAnchorPoint().y, 0.5f);

    sprite->retain();
    const unsigned held = sprite->retainCount();
    EXPECT_TRUE(map->ClearRenderTile("tree"));
    EXPECT_EQ(tile->node, nullptr);
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_EQ(sprite->retainCount(), held - 2) << "the map's and the group's references went";
    sprite->release();
}

TEST_F(MapTilesTest, AnAnimatedTileStandsOnItsBoxAndTurnsInDegrees) {
    TerrianSegInfo* tile = DrawnTile(TERRIAN_ANIMATION, "rock", Box(0, 0, 20, 50), V(10, 80));
    ASSERT_NE(tile->node, nullptr);
    EXPECT_EQ(tile->node->getAnchorPoint().x, 0.0f);
    EXPECT_EQ(tile->node->getAnchorPoint().y, 0.0f);
    EXPECT_FLOAT_EQ(tile->node->getPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(tile->node->getPosition().y, 30.0f);

    const std::pair<float, float> rotations[] = {{90, 90}, {-30, -30}, {0, 0}, {1.5f, 0}, {180, 180}};
    for (const auto& r : rotations) {
        map->SetTileOrient("rock", AboutZ(r.first));
        EXPECT_NEAR(tile->node->getRotation(), r.second, 0.01) << r.first;
    }
    map->SetTileScale("rock", V(2, 3));
    EXPECT_EQ(tile->node->getScaleX(), 2.0f);
    EXPECT_EQ(tile->node->getScaleY(), 3.0f);
}

TEST_F(MapTilesTest, PickEntriesReachDrawnBuildTilesInEditorModeOnly) {
    EXPECT_FALSE(map->SetTilePickInfo("rock", 77, 2));
    map->SetEditorMode(true);
    EXPECT_TRUE(map->SetTilePickInfo("rock", 77, 2));
    EXPECT_TRUE(map->SetTilePickInfo("tree", 78, 2));
    TerrianSegInfo* rock = DrawnTile(TERRIAN_ANIMATION, "rock", Box(0, 0, 20, 50), V(10, 80));
    ASSERT_NE(rock->node, nullptr);
    EXPECT_EQ(rock->node->getPickInfo(), 77);
    EXPECT_EQ(rock->node->getPickType(), 2);
    TerrianSegInfo* tree = DrawnTile(TERRIAN_CSPRITE, "tree", Box(0, 0, 64, 32), V(100, 200));
    CCSprite* sprite = CCSprite::create();
    map->RenderCSprite(sprite, tree, CCPoint(0, 0));
    EXPECT_EQ(sprite->getPickInfo(), 0) << "csprite tiles take no pick entry";
}

TEST_F(MapTilesTest, GetPickObjectFindsAPickedBuildTileWhereItIsDrawn) {
    map->SetEditorMode(true);
    ASSERT_TRUE(map->SetTilePickInfo("rock", 77, 2));
    // Drawn from (10, 30) to (30, 80) in the world; the screen shows the
    // world's (0, 0)-(200, 100), y downwards.
    CCNode* rock = DrawnTile(TERRIAN_ANIMATION, "rock", Box(0, 0, 20, 50), V(10, 80))->node;
    ASSERT_NE(rock, nullptr);
    // The size its animation's frames would give it once they arrive.
    rock->setContentSize(CCSize(20, 50));
    Show(0, 0, 200, 100);
    struct Case {
        float x, y;
        int mask;
        int pick;
    } const cases[] = {
        {20, 45, 2, 77},  // inside, its own pick type
        {29, 21, 2, 77},  // inside, near a corner
        {20, 45, 4, 0},   // inside, another type
        {50, 45, 2, 0},   // beside it
        {20, 10, 2, 0},   // above it
    };
    for (const Case& c : cases)
        EXPECT_EQ(map->GetPickObject(c.x, c.y, c.mask), c.pick) << c.x << "," << c.y << " mask " << c.mask;
}

TEST_F(MapTilesTest, TheLowestQualityDrawsNoWaterOrParticlesButStillClearsWater) {
    CCWaterEffectManager* water = CCWaterEffectManager::SharedWaterEffectMgr();
    water->InitWaterPath("res/water", "mask.png", 32, 32);
    ASSERT_TRUE(map->CreateWaterEffect("lake", 0.5f));
    CCWaterEffect* lake = water->GetWaterEffect(scene, "lake");
    ASSERT_NE(lake, nullptr);

    TerrianSegInfo* cell = map->CreateTile(TERRIAN_WATER, "w", "lake");
    map->SetTilePosition("w", V(3.9f, 5.2f));
    map->RenderTile("w");
    EXPECT_TRUE(lake->IsExistElement(3, 5)) << "the position is truncated to the cell";
    EXPECT_EQ(cell->node, nullptr);

    PerformanceModule::sharePerformance()->SetClientSCLevelForTest(SC_VERY_LOW);
    map->ClearRenderTile("w");
    EXPECT_EQ(lake->GetElementCount(), 0u) << "cleared whatever the level";
    map->RenderTile("w");
    EXPECT_EQ(lake->GetElementCount(), 0u);
    TerrianSegInfo* fire = map->CreateTile(TERRIAN_PARTICLE, "fire", "fire");
    map->RenderTile("fire");
    EXPECT_EQ(fire->node, nullptr);
    EXPECT_TRUE(fire->rendered);
}

TEST_F(MapTilesTest, ACspriteTileClearedBeforeItsImageLetsTheLoadGo) {
    TerrianSegInfo* tile = DrawnTile(TERRIAN_CSPRITE, "tree", Box(0, 0, 64, 32), V(0, 0));
    map->ClearRenderTile("tree");
    EXPECT_EQ(tile->loader, nullptr);
    EXPECT_EQ(tile->node, nullptr);
    // A late delivery to a tile of another type draws nothing.
    TerrianSegInfo* rock = map->CreateTile(TERRIAN_ANIMATION, "rock2", "r");
    map->RenderListnerCSprite(nullptr, rock);
    EXPECT_EQ(rock->node, nullptr);
}

}  // namespace
}  // namespace test
}  // namespace kite

// ------------------------------------------------------------ fuzzed maps

namespace kite {
namespace test {
namespace {

// A map of random records that the reader still takes: grids at 0 and past
// the grid, brushes that do not exist, kinds outside 0-5, flat and huge
// boxes, any rotation, water cells of one number, of three, and repeated.
std::string RandomSpec(std::mt19937& rng) {
    auto pick = [&](long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(rng); };
    auto any32 = [&] {
        const long long edges[] = {0, -1, 1, 2147483647LL, -2147483647LL - 1, 65536, -65536};
        return pick(0, 3) == 0 ? edges[pick(0, 6)] : pick(-5000, 5000);
    };
    std::ostringstream s;
    const long long tile = pick(1, 300);
    const long long width = pick(1, 2000), height = pick(1, 2000);
    s << "scene name=f tile=" << tile << " width=" << width << " height=" << height << "\n";
    s << "minimap width=1 height=1 path=m\nbackground name=b values=0,0,0,0,0,0,0\n";
    s << "brushes a.png,b.png\n";
    const long long columns = (width + tile - 1) / tile, rows = (height + tile - 1) / tile;
    for (int i = 0, n = int(pick(0, 6)); i < n; ++i)
        s << "grid " << pick(0, columns + 3) << " " << pick(0, rows + 3) << " layers=" << pick(0, 9) << ","
          << pick(0, 9) << ",0,0 flags=" << pick(0, 7) << "\n";
    for (const char* what : {"tile", "particle"})
        for (int i = 0, n = int(pick(0, 8)); i < n; ++i)
            s << what << " kind=" << pick(-2, 8) << " path=res/t" << i << ".csprite layer=" << pick(0, 40)
              << " box=" << any32() << "," << any32() << "," << any32() << "," << any32() << " centre=" << any32()
              << "," << any32() << " rot=" << any32() << " scale=" << pick(-3, 3) << "," << pick(-3, 3)
              << " show=" << pick(-1, 3) << "\n";
    for (int i = 0, n = int(pick(0, 3)); i < n; ++i) {
        s << "water name=w" << i << " effect=0.5 cells=";
        for (int c = 0, m = int(pick(0, 5)); c < m; ++c) {
            const long long kind = pick(0, 4);
            if (c) s << ";";
            if (kind == 0)
                s << pick(-3, 40);
            else if (kind == 1)
                s << pick(0, 9) << "," << pick(0, 9) << "," << pick(0, 9);
            else if (kind == 2)
                s << any32() << "," << any32();
            else
                s << "1,1";
        }
        s << " speed=1\n";
    }
    s << "zone fill=" << pick(0, 15) << "\n";
    return s.str();
}

TEST_F(MapTilesTest, MapLoadFuzzRandom) {
    std::mt19937 rng(1031);
    LogCapture quiet;
    PerformanceModule::sharePerformance()->SetClientSCLevelForTest(SC_HIGH);
    CCWaterEffectManager::SharedWaterEffectMgr()->InitWaterPath("res/water", "mask.png", 32, 32);
    for (int round = 0; round < 40; ++round) {
        const std::string spec = RandomSpec(rng);
        SCOPED_TRACE(spec);
        mapfile::Output out;
        std::string error;
        ASSERT_TRUE(mapfile::Build(spec, ".", out, error)) << error;
        map->AsyncLoadTerrianFile("/res/map/fuzz.map", nullptr);
        Deliver(out.file);
        ASSERT_GT(map->GetSceneWidth(), 0) << "the reader took it";
        // Panned across the map and past its edges, tiles drawn and cleared.
        for (int frame = 0; frame < 30; ++frame) {
            const float x = -400.0f + 100.0f * frame, y = -300.0f + 70.0f * frame;
            Show(x, y, 256, 192);
            Frame();
        }
    }
    map->ClearAllTile();
    EXPECT_EQ(map->GetTileCount(), 0u);
    size_t drawn = 0, cleared = 0;
    for (const MapInstanceEvent& e : trace) {
        drawn += e.kind == MapInstanceEvent::kTileDrawn;
        cleared += e.kind == MapInstanceEvent::kTileCleared;
    }
    EXPECT_GT(drawn, 40u) << "the panning reached the tiles";
    EXPECT_EQ(drawn, cleared);
}

}  // namespace
}  // namespace test
}  // namespace kite
