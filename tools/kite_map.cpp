// kite_map: world map files from text specs, and the engine's view of them.
//
//   kite_map write SPEC OUT [--prefix HEX]
//       writes the map of a spec (tools/mapfile/mapfile.h says the directives);
//       --prefix puts bytes before it (a fuzz seed's choice byte). The spec's
//       pictures go beside OUT, each through the engine's image encoders: a
//       ".jpg" name as a JPEG, any other as a PNG (RGB when every alpha is
//       FF, else RGBA).
//   kite_map dump FILE
//       the reader's whole view, one line per record in file order:
//         map version=11 body=N
//         scene name=N tile=T size=WxH slices=CxR spare=A,B,C tiles=N
//               particles=N waters=N grids=N zonebytes=N brushes=LIST
//         minimap ... / background ... / grid ... / tile ... / particle ...
//         / water ...   (the keys of the writer's directives)
//         zone CxR bytes=N          (cells of 32 pixels; N as stated)
//       A refused file prints "refused: REASON" and exits 1.
//   kite_map path FILE X0,Y0 X1,Y1 [--dist D] [--print DIR]
//       the zone grid as the map file helper reads it, one search between two
//       cells: "found (x,y) (x,y) ..." (the turning points, goal side first)
//       or "none"; --print writes the grid's debug pictures into DIR.
//   kite_map block --root DIR PATH X,Y
//       one block question through the map file helper, with the resource
//       service reading loose files below DIR in a frame loop of up to 600
//       frames: "blocked=true", "blocked=false", or "unanswered" when the
//       helper went idle without answering.
//   kite_map view --root DIR --map PATH ...
//       the map loaded into a map instance on a running game scene, frames
//       stepped and optionally drawn (tools/kite_map_view.cpp says the rest).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/resource/CCResService.h"
#include "kite/terrain/AStarFindPath.h"
#include "kite/terrain/CCTerrianHelper.h"
#include "kite/terrain/MapFileReader.h"
#include "tools/mapfile/mapfile.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: kite_map write SPEC OUT [--prefix HEX]\n"
                 "       kite_map dump FILE\n"
                 "       kite_map path FILE X0,Y0 X1,Y1 [--dist D] [--print DIR]\n"
                 "       kite_map block --root DIR PATH X,Y\n"
                 "       kite_map view --root DIR --map PATH ... (see kite_map view --help)\n");
    return 2;
}

// The last engine error line, for a refusal the helper's reading reports.
std::string g_lastError;

void KeepErrors(int level, const char* message, void*) {
    if (level <= kite::kLogError) g_lastError = message;
}

bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool Pair(const char* text, double& a, double& b) {
    char* end = nullptr;
    a = std::strtod(text, &end);
    if (end == text || *end != ',') return false;
    const char* second = end + 1;
    b = std::strtod(second, &end);
    return end != second && *end == '\0';
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool WritePicture(const std::string& folder, const mapfile::Picture& picture) {
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    std::vector<uint8_t> rgb(count * 3);
    bool opaque = true;
    for (size_t k = 0; k < count; ++k) {
        std::copy_n(&picture.rgba[4 * k], 3, &rgb[3 * k]);
        opaque = opaque && picture.rgba[4 * k + 3] == 0xFF;
    }
    std::vector<uint8_t> encoded;
    bool ok;
    if (EndsWith(picture.path, ".jpg")) {
        ok = kite::EncodeJpeg(rgb.data(), picture.width, picture.height, 95, &encoded);
    } else if (opaque) {
        ok = kite::EncodePng(rgb.data(), picture.width, picture.height, false, &encoded);
    } else {
        ok = kite::EncodePng(picture.rgba.data(), picture.width, picture.height, true, &encoded);
    }
    const std::filesystem::path path = std::filesystem::path(folder) / picture.path;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (!ok || !kite::WriteFileAtomically(path.string(), encoded.data(), encoded.size())) {
        std::fprintf(stderr, "kite_map: cannot write the picture %s\n", path.c_str());
        return false;
    }
    return true;
}

int Write(int argc, char** argv) {
    if (argc != 4 && argc != 6) return Usage();
    std::string prefix;
    if (argc == 6) {
        if (std::strcmp(argv[4], "--prefix") != 0) return Usage();
        const std::string hex = argv[5];
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            prefix += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    }
    mapfile::Output out;
    std::string error;
    if (!mapfile::BuildFile(argv[2], out, error)) {
        std::fprintf(stderr, "kite_map: %s\n", error.c_str());
        return 1;
    }
    std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
    file << prefix << out.file;
    if (!file) {
        std::fprintf(stderr, "kite_map: cannot write %s\n", argv[3]);
        return 1;
    }
    const std::string folder = std::filesystem::path(argv[3]).parent_path().string();
    for (const mapfile::Picture& picture : out.pictures)
        if (!WritePicture(folder.empty() ? "." : folder, picture)) return 1;
    return 0;
}

void PrintTile(const char* what, const TileSpriteInfo& t) {
    std::printf("%s kind=%d path=%s layer=%u box=%d,%d,%d,%d centre=%d,%d rot=%d scale=%g,%g show=%d\n", what,
                t.kind, t.path.c_str(), t.outLayer, t.left, t.top, t.right, t.bottom, t.centreX, t.centreY,
                t.rotation, t.scaleX, t.scaleY, t.showLevel);
}

int Dump(int argc, char** argv) {
    if (argc != 3) return Usage();
    std::string bytes;
    if (!ReadFile(argv[2], bytes)) {
        std::printf("refused: %s cannot be read\n", argv[2]);
        return 1;
    }
    MapFileContents map;
    std::string reason;
    if (!MapFileReader::Read(bytes.data(), bytes.size(), MapFileView::kWhole, map, argv[2], &reason)) {
        std::printf("refused: %s\n", reason.c_str());
        return 1;
    }
    const SceneInfo& s = map.scene;
    std::printf("map version=%u body=%u\n", MapFileReader::kVersion, map.bodySize);
    std::printf("scene name=%s tile=%d size=%dx%d slices=%lldx%lld spare=%d,%u,%u tiles=%d particles=%d waters=%d "
                "grids=%d zonebytes=%u brushes=%s\n",
                s.name.c_str(), s.tileSize, s.width, s.height,
                static_cast<long long>(MapFileReader::SliceColumns(s)),
                static_cast<long long>(MapFileReader::SliceRows(s)), s.reserved0, s.reserved1, s.reserved2,
                s.tileSpriteCount, s.particleCount, s.waterCount, s.gridCount, s.zoneByteCount, s.brushList.c_str());
    std::printf("minimap width=%d height=%d path=%s\n", map.miniMap.width, map.miniMap.height,
                map.miniMap.path.c_str());
    const BackGroundInfo& b = map.background;
    std::printf("background name=%s values=%d,%d,%g,%d,%d,%d,%d\n", b.name.c_str(), b.value1, b.value2, b.value3,
                b.value4, b.value5, b.value6, b.value7);
    for (const SGridInfo& g : map.grids)
        std::printf("grid %u %u layers=%u,%u,%u,%u flags=%u\n", g.x, g.y, g.layers[0], g.layers[1], g.layers[2],
                    g.layers[3], g.flags);
    for (const TileSpriteInfo& t : map.tileSprites) PrintTile("tile", t);
    for (const TileSpriteInfo& t : map.particles) PrintTile("particle", t);
    for (const WaterObjectData& w : map.waters)
        std::printf("water name=%s effect=%g cells=%s speed=%g\n", w.name.c_str(), w.effectValue, w.cellList.c_str(),
                    w.speedRatio);
    std::printf("zone %lldx%lld bytes=%u\n",
                static_cast<long long>(MapFileReader::CellsAlong(s.width, MapFileReader::kHelperZoneCell)),
                static_cast<long long>(MapFileReader::CellsAlong(s.height, MapFileReader::kHelperZoneCell)),
                s.zoneByteCount);
    return 0;
}

int Path(int argc, char** argv) {
    if (argc < 5) return Usage();
    double x0, y0, x1, y1;
    if (!Pair(argv[3], x0, y0) || !Pair(argv[4], x1, y1)) return Usage();
    float distance = 0.0f;
    const char* printDir = nullptr;
    for (int i = 5; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dist") == 0 && i + 1 < argc) {
            distance = std::strtof(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--print") == 0 && i + 1 < argc) {
            printDir = argv[++i];
        } else {
            return Usage();
        }
    }
    std::string bytes;
    if (!ReadFile(argv[2], bytes)) {
        std::printf("refused: %s cannot be read\n", argv[2]);
        return 1;
    }
    std::unique_ptr<AStarFindPath> grid = CCTerrianHelper::ReadZoneGrid(argv[2], bytes.data(), bytes.size());
    if (!grid) {
        std::printf("refused: %s\n", g_lastError.c_str());
        return 1;
    }
    if (printDir && (chdir(printDir) != 0 || !grid->PrintPath())) {
        std::fprintf(stderr, "kite_map: cannot print into %s\n", printDir);
        return 1;
    }
    const AStar::Point start(static_cast<int32_t>(x0), static_cast<int32_t>(y0));
    const AStar::Point end(static_cast<int32_t>(x1), static_cast<int32_t>(y1));
    if (!grid->FindWay(start, end)) {
        std::printf("none\n");
        return 0;
    }
    std::vector<AStar::Point> points;
    grid->GenerateInflexPoint(points, distance);
    std::printf("found");
    for (const AStar::Point& p : points) std::printf(" (%d,%d)", p.x, p.y);
    std::printf("\n");
    return 0;
}

// Remembers the one answer.
class Answer final : public IMapFileLoadCallBack {
public:
    explicit Answer(int* state) : m_state(state) {}
    void LoadFileFinish(bool blocked) override { *m_state = blocked ? 1 : 0; }
    void Free() override { delete this; }

private:
    int* m_state;
};

int Block(int argc, char** argv) {
    if (argc != 6 || std::strcmp(argv[2], "--root") != 0) return Usage();
    double x, y;
    if (!Pair(argv[5], x, y)) return Usage();
    const std::string root = argv[3];

    kite::ResService* service = new kite::ResService(1);
    service->SetGameRootPath(root);
    service->SetGameTempRootPath(root);
    service->AddDevelopFilePack("/", "loose");
    if (!service->Start()) {
        std::fprintf(stderr, "kite_map: the resource service does not start\n");
        return 1;
    }
    CCTerrianHelper* helper = CCTerrianHelper::create();
    helper->retain();
    int state = -1;  // -1 unanswered, 0 free, 1 blocked
    const kite::kmVec2 position{static_cast<float>(x), static_cast<float>(y)};
    helper->CheckBlockZone(argv[4], position, new Answer(&state));
    // Frames at the display's pace: the worker reads the file meanwhile.
    for (int frame = 0; frame < 600 && state < 0 && helper->IsBusy(); ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        service->update(1.0f / 60.0f);
    }
    std::printf("%s\n", state < 0 ? "unanswered" : state ? "blocked=true" : "blocked=false");
    helper->release();
    kite::CCPoolManager::purgePoolManager();
    service->Stop();
    service->release();
    return 0;
}

}  // namespace

int MapView(int argc, char** argv);

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    kite::CCSetLogObserver(KeepErrors, nullptr);
    const std::string command = argv[1];
    int status;
    if (command == "write") {
        status = Write(argc, argv);
    } else if (command == "dump") {
        status = Dump(argc, argv);
    } else if (command == "path") {
        status = Path(argc, argv);
    } else if (command == "block") {
        status = Block(argc, argv);
    } else if (command == "view") {
        status = MapView(argc, argv);
    } else {
        status = Usage();
    }
    std::fflush(stdout);
    kite::CCSetLogObserver(nullptr, nullptr);
    return status;
}
