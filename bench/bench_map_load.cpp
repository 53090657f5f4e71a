// Reading a large world map file, and handing it to a map instance.
//
// The map: 64 x 64 slices of 256 pixels (a 16,384-pixel square), 5,000 tile
// sprites, 1,000 particles, 50 water records of 20 cells each, and the zone
// grid of 512 x 512 cells of 32 pixels; written once by kite_map's writer.
//
// BM_MapParse: MapFileReader (every count, length and string checked
// against the bytes present) against a plain parse of the same bytes that
// trusts them (zlib's uncompress into the stated size, then the fields
// copied into the same records), in the same run. Counters: ms and base_ms
// per parse, ratio = ms / base_ms (goal at most 1.1).
//
// BM_MapHandIn: ms of the loader's whole analysis of the file on a fresh map
// instance and game scene (parse, scene and terrain records, 8,000 tiles,
// water, zone grid), against budget_ms, the resource service's 8 ms time box
// for one frame's deliveries; over_budget = ms / budget_ms. Making and
// dropping the map instance is not timed.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/terrain/CCMapInstance.h"
#include "kite/terrain/MapFileReader.h"
#include "kite/terrain/TerrianResLoader.h"
#include "tools/mapfile/mapfile.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& BigMap() {
    static const std::string file = [] {
        std::ostringstream s;
        s << "scene name=big tile=256 width=16384 height=16384\n";
        s << "brushes a.png,b.png\ngrids all layers=1,2,0,0 flags=2\n";
        for (int i = 0; i < 5000; ++i)
            s << "tile kind=" << (i % 2 ? 1 : 3) << " path=res/tile/t" << (i % 40) << ".csprite layer=60 box="
              << (i * 37) % 16000 << "," << (i * 91) % 16000 << "," << (i * 37) % 16000 + 64 << ","
              << (i * 91) % 16000 + 48 << " rot=" << (i % 7) * 15 << " scale=1,1\n";
        for (int i = 0; i < 1000; ++i)
            s << "particle kind=5 path=fx" << (i % 10) << " layer=60 box=" << (i * 53) % 16000 << ","
              << (i * 29) % 16000 << "," << (i * 53) % 16000 + 32 << "," << (i * 29) % 16000 + 32 << " centre="
              << (i * 53) % 16000 + 16 << "," << (i * 29) % 16000 + 16 << " show=1\n";
        for (int w = 0; w < 50; ++w) {
            s << "water name=lake" << w << " effect=0.5 cells=";
            for (int c = 0; c < 20; ++c) s << (c ? ";" : "") << (w % 8) * 8 + c % 5 << "," << (w / 8) * 8 + c / 5;
            s << " speed=1\n";
        }
        s << "zone fill=0\n";
        mapfile::Output out;
        std::string error;
        if (!mapfile::Build(s.str(), ".", out, error)) std::fprintf(stderr, "bench_map_load: %s\n", error.c_str());
        return out.file;
    }();
    return file;
}

// ----- the baseline: trust every byte.

struct Cursor {
    const uint8_t* p;
    template <typename T>
    T Get() {
        T v;
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    std::string Str() {
        const uint32_t n = Get<uint32_t>();
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        return s;
    }
};

void PlainTile(Cursor& c, TileSpriteInfo& t) {
    t.kind = c.Get<int32_t>();
    t.path = c.Str();
    t.outLayer = c.Get<uint32_t>();
    t.centreX = c.Get<int32_t>();
    t.centreY = c.Get<int32_t>();
    t.left = c.Get<int32_t>();
    t.top = c.Get<int32_t>();
    t.right = c.Get<int32_t>();
    t.bottom = c.Get<int32_t>();
    t.rotation = c.Get<int32_t>();
    t.scaleX = c.Get<float>();
    t.scaleY = c.Get<float>();
    t.showLevel = c.Get<int32_t>();
}

bool PlainParse(const std::string& file, MapFileContents& out) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
    uint32_t header[3];
    std::memcpy(header, bytes, sizeof header);
    std::vector<uint8_t> body(header[2]);
    uLongf length = header[2];
    if (uncompress(body.data(), &length, bytes + 12, uLong(file.size() - 12)) != Z_OK) return false;
    Cursor c{body.data()};
    SceneInfo& s = out.scene;
    s.tileSize = c.Get<int32_t>();
    s.name = c.Str();
    s.height = c.Get<int32_t>();
    s.width = c.Get<int32_t>();
    s.reserved0 = c.Get<int32_t>();
    s.reserved1 = c.Get<uint32_t>();
    s.reserved2 = c.Get<uint32_t>();
    s.tileSpriteCount = c.Get<int32_t>();
    s.particleCount = c.Get<int32_t>();
    s.zoneByteCount = c.Get<uint32_t>();
    s.waterCount = c.Get<int32_t>();
    s.gridCount = c.Get<int32_t>();
    s.brushList = c.Str();
    out.miniMap.height = c.Get<int32_t>();
    out.miniMap.width = c.Get<int32_t>();
    out.miniMap.path = c.Str();
    BackGroundInfo& b = out.background;
    b.name = c.Str();
    b.value1 = c.Get<int32_t>();
    b.value2 = c.Get<int32_t>();
    b.value3 = c.Get<float>();
    b.value4 = c.Get<int32_t>();
    b.value5 = c.Get<int32_t>();
    b.value6 = c.Get<int32_t>();
    b.value7 = c.Get<int32_t>();
    out.grids.resize(size_t(s.gridCount));
    for (SGridInfo& g : out.grids) {
        std::memcpy(&g, c.p, 16);
        c.p += 16;
    }
    out.tileSprites.resize(size_t(s.tileSpriteCount));
    for (TileSpriteInfo& t : out.tileSprites) PlainTile(c, t);
    out.particles.resize(size_t(s.particleCount));
    for (TileSpriteInfo& t : out.particles) PlainTile(c, t);
    out.waters.resize(size_t(s.waterCount));
    for (WaterObjectData& w : out.waters) {
        w.name = c.Str();
        w.effectValue = c.Get<float>();
        w.cellList = c.Str();
        w.speedRatio = c.Get<float>();
    }
    out.zone.assign(c.p, c.p + s.zoneByteCount);
    return true;
}

void BM_MapParse(benchmark::State& state) {
    const std::string& file = BigMap();
    double ms = 0, baseMs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        MapFileContents checked, plain;
        const auto t0 = Clock::now();
        const bool ok = MapFileReader::Read(file.data(), file.size(), MapFileView::kWhole, checked, "bench");
        const auto t1 = Clock::now();
        const bool base = PlainParse(file, plain);
        const auto t2 = Clock::now();
        if (!ok || !base || checked.tileSprites.size() != plain.tileSprites.size()) {
            state.SkipWithError("the two parses disagree");
            return;
        }
        ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
        baseMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        ++runs;
    }
    state.counters["ms"] = ms / double(runs);
    state.counters["base_ms"] = baseMs / double(runs);
    state.counters["ratio"] = ms / baseMs;
}
BENCHMARK(BM_MapParse)->Unit(benchmark::kMillisecond);

void BM_MapHandIn(benchmark::State& state) {
    const std::string& file = BigMap();
    kite::CCSetLogObserver([](int, const char*, void*) {}, nullptr);
    double ms = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kite::CCGameScene* scene = kite::CCGameScene::create();
        scene->retain();
        CCMapInstance* map = new CCMapInstance();
        map->Init(scene);
        TerrianResLoader* loader = new TerrianResLoader();
        loader->Init(map, nullptr);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const bool ok = loader->AnalyseFileToMgr(reinterpret_cast<const unsigned char*>(file.data()), file.size());
        ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ++runs;
        state.PauseTiming();
        if (!ok || map->GetTileCount() != 5000 + 1000 + 1000) state.SkipWithError("the map did not load whole");
        TerrianResLoader::Destroy(loader);
        map->release();
        scene->release();
        kite::CCPoolManager::sharedPoolManager()->pop();
        state.ResumeTiming();
    }
    kite::CCSetLogObserver(nullptr, nullptr);
    state.counters["ms"] = ms / double(runs);
    state.counters["budget_ms"] = 8.0;
    state.counters["over_budget"] = ms / double(runs) / 8.0;
}
BENCHMARK(BM_MapHandIn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
