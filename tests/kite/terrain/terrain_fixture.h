// The terrain's test stage: a running director on the suite's 64 x 64
// context (gl_scene_test.h), with the real resource service, texture decoder
// and csprite manager, and an engine clock that moves only when a test
// ticks. A map of tests/data/terrain (written with its pictures by kite_map
// into a folder of its own) is served as loose files through a pack that
// counts the reads of every path, and read back with the engine's map file
// reader into the terrain data and grid records the terrain is given.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/developfilepack.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/terrain/CCTerrain.h"
#include "kite/terrain/MapFileReader.h"
#include "kite/textures/TextureServices.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_scene_test.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {

// Loose files that count their reads by path (the worker reads them).
class CountingPack final : public DevelopFilePack {
public:
    CountingPack(const std::string& root, const std::string& temp) : DevelopFilePack("loose", root, temp) {}
    ResLoadInfo ReadFile(const RealPathInfo& info) override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_reads[info.path];
        }
        return DevelopFilePack::ReadFile(info);
    }
    int Reads(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_reads[path];
    }

private:
    std::mutex m_lock;
    std::map<std::string, int> m_reads;
};

// A map's terrain data and records, as the engine's reader sees the file.
struct TerrainMap {
    SGlobalTerrainData data;
    std::vector<SGridInfo> records;
};

inline TerrainMap ReadTerrainMap(const std::string& name) {
    const std::string path = std::string(KITE_TERRAIN_DATA) + "/" + name + "/" + name + ".map";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MapFileContents contents;
    TerrainMap map;
    EXPECT_TRUE(MapFileReader::Read(bytes.data(), bytes.size(), MapFileView::kWhole, contents, path.c_str()))
        << path;
    const SceneInfo& scene = contents.scene;
    map.data.columns = static_cast<int>(MapFileReader::SliceColumns(scene));
    map.data.rows = static_cast<int>(MapFileReader::SliceRows(scene));
    map.data.sliceSize = scene.tileSize;
    map.data.name = scene.name;
    std::istringstream brushes(scene.brushList);
    for (std::string brush; std::getline(brushes, brush, ',');) map.data.brushes.push_back(brush);
    map.records = contents.grids;
    return map;
}

inline kmAABB Box(float x0, float y0, float x1, float y1) {
    kmAABB box;
    box.min = {x0, y0, 0.0f};
    box.max = {x1, y1, 0.0f};
    return box;
}

class TerrainStage : public GLSceneTest {
protected:
    void SetUp() override {
        CCClearEngineServices();
        ResService::RegisterWithDirector();
        RegisterTextureServices();
        RegisterSpriteServices();
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        director->setBackColor(ccc4f(0.1f, 0.1f, 0.1f, 1.0f));
        scene = CCScene::create();
        director->runWithScene(scene);
        Tick();
    }
    void TearDown() override {
        GLSceneTest::TearDown();
        CCClearEngineServices();
    }

    // Serves the folder of map `name` as "/" and reads the map; once a test.
    TerrainMap Serve(const std::string& name) {
        ResService* service = ResService::sharedResService();
        const std::string root = std::string(KITE_TERRAIN_DATA) + "/" + name;
        service->SetGameRootPath(root);
        service->SetGameTempRootPath(temp.path());
        pack = new CountingPack(root, temp.path());
        pack->SetVirtualRootPathList({"/"});
        service->RegisterFilePack("loose", pack);
        return ReadTerrainMap(name);
    }
    // A terrain of the map on the scene, its load extent the map instance's.
    CCTerrain* Place(TerrainMap& map, float extent = 128.0f) {
        CCTerrain* terrain = CCTerrain::create();
        terrain->setup(&map.data);
        terrain->loadgrid(map.records.data(), static_cast<int>(map.records.size()));
        terrain->setLoadExtent(extent);
        scene->addChild(terrain);
        return terrain;
    }

    void Tick(double seconds = 0.016) {
        clock.AdvanceMicros(static_cast<int64_t>(seconds * 1e6 + 0.5));
        director->mainLoop();
    }
    // Ticks until `done`; the loads run on worker threads, so the wait naps
    // a millisecond between frames, bounded (half a minute of naps: a loaded
    // machine under the sanitizers is slow) so that a fault cannot hang.
    bool Until(const std::function<bool()>& done) {
        for (int i = 0; i < 30000; ++i) {
            if (done()) return true;
            usleep(1000);
            Tick();
        }
        return done();
    }
    bool Logged(const std::string& text) {
        return Until([&] { return log.Contains(text); });
    }

    FakeClock clock{1000, 0};
    ScratchDir temp;
    CCScene* scene = nullptr;
    CountingPack* pack = nullptr;
};

}  // namespace test
}  // namespace kite
