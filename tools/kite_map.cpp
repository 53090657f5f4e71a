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
//       A refused file prints "refused: REASON" and exits 1; one that
//       cannot be read exits 1 with the reason on stderr.
//   kite_map path FILE X0,Y0 X1,Y1 [--dist D] [--print DIR]
//       the zone grid as the map file helper reads it, one search between two
//       cells: "found (x,y) (x,y) ..." (the turning points, goal side first)
//       or "none"; --print writes the grid's debug pictures into DIR.
//   kite_map block --root DIR PATH X,Y
//       one block question through the map file helper, with the resource
//       service reading loose files below DIR in a frame loop of up to 600
//       frames: "blocked=true", "blocked=false", or "unanswered" (exit 1,
//       the reason on stderr) when the helper went idle without answering.
//   kite_map view --root DIR --map PATH ...
//       the map loaded into a map instance on a running game scene, frames
//       stepped and optionally drawn (tools/kite_map_view.cpp says the rest).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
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
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

const char kUsage[] =
    "usage: kite_map write SPEC OUT [--prefix HEX]\n"
    "       kite_map dump FILE\n"
    "       kite_map path FILE X0,Y0 X1,Y1 [--dist D] [--print DIR]\n"
    "       kite_map block --root DIR PATH X,Y\n"
    "       kite_map view --root DIR --map PATH [--size WxH] [--camera X,Y | --camera-path FILE]\n"
    "                     [--frames N] [--sc LEVEL] [--trace] [--png-at F:PATH]...\n";

// The usage error of every command, view's (kite_map_view.cpp) too.
int MapUsageError(const std::string& why) { return kite_tools::UsageError("kite_map", why, kUsage); }

namespace {

int Usage(const std::string& why) { return MapUsageError(why); }

// Sorts a command's words after its name: each option goes to `option` with
// the word after it as its value (null when there is none, or it reads as
// an option), which answers 0 or its usage error's status; the other words
// go to `rest`. Every option of these commands takes a value.
template <typename TakeOption>
int Words(int argc, char** argv, std::vector<const char*>* rest, const TakeOption& option) {
    for (int i = 2; i < argc; ++i) {
        if (!kite_tools::LooksLikeOption(argv[i])) {
            rest->push_back(argv[i]);
            continue;
        }
        const std::string name = argv[i];
        const char* value = kite_tools::OptionValue(argc, argv, &i);
        if (const int refused = option(name, value)) return refused;
    }
    return 0;
}

// The last engine error line, for a refusal the helper's reading reports.
// Workers log too (the resource service's reads), hence the lock.
std::mutex g_lastErrorMutex;
std::string g_lastError;

void KeepErrors(int level, const char* message, void*) {
    if (level > kite::kLogError) return;
    std::lock_guard<std::mutex> lock(g_lastErrorMutex);
    g_lastError = message;
}

// ": " and the last engine error line, or nothing when there was none.
std::string LastErrorSaid() {
    std::lock_guard<std::mutex> lock(g_lastErrorMutex);
    return g_lastError.empty() ? std::string() : ": " + g_lastError;
}

int Failed(const std::string& why) { return kite_tools::Failed("kite_map", why); }

}  // namespace

std::string MapLastErrorSaid() { return LastErrorSaid(); }

namespace {

// "X,Y" of a cell or a position, inside the grid's 32-bit coordinates.
bool Pair(const char* text, double& a, double& b) {
    double xy[2];
    if (kite_tools::ParseNumbers(text, ',', 2, 2, INT32_MIN, INT32_MAX, xy) != 2) return false;
    a = xy[0];
    b = xy[1];
    return true;
}

// "--prefix HEX": two hex digits a byte.
bool HexBytes(const char* hex, std::string* bytes) {
    const size_t length = hex ? std::strlen(hex) : 0;
    if (length == 0 || length % 2) return false;
    for (size_t i = 0; i < length; i += 2) {
        for (size_t k = i; k < i + 2; ++k)
            if (!std::isxdigit(static_cast<unsigned char>(hex[k]))) return false;
        *bytes += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
    }
    return true;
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
    std::string prefix;
    std::vector<const char*> files;
    const int refused = Words(argc, argv, &files, [&](const std::string& name, const char* value) {
        if (name != "--prefix") return Usage(kite_tools::Unexpected(name.c_str()));
        return HexBytes(value, &prefix) ? 0 : Usage("--prefix wants bytes as hex digits, two a byte");
    });
    if (refused) return refused;
    if (files.size() != 2) return Usage("write wants a SPEC and an OUT");
    mapfile::Output out;
    std::string error;
    if (!mapfile::BuildFile(files[0], out, error)) {
        std::fprintf(stderr, "kite_map: %s\n", error.c_str());
        return 1;
    }
    std::ofstream file(files[1], std::ios::binary | std::ios::trunc);
    file << prefix << out.file;
    if (!file) {
        std::fprintf(stderr, "kite_map: cannot write %s\n", files[1]);
        return 1;
    }
    const std::string folder = std::filesystem::path(files[1]).parent_path().string();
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
    std::vector<const char*> files;
    const int refused = Words(argc, argv, &files, [](const std::string& name, const char*) {
        return Usage(kite_tools::Unexpected(name.c_str()));
    });
    if (refused) return refused;
    if (files.size() != 1) return Usage("dump wants one FILE");
    std::string bytes, why;
    if (!kite_tools::ReadInput(files[0], &bytes, &why)) return Failed(why);
    MapFileContents map;
    std::string reason;
    if (!MapFileReader::Read(bytes.data(), bytes.size(), MapFileView::kWhole, map, files[0], &reason)) {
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
    double distance = 0;
    const char* printDir = nullptr;
    std::vector<const char*> words;
    const int refused = Words(argc, argv, &words, [&](const std::string& name, const char* value) {
        if (name == "--dist")
            return kite_tools::ParseNumber(value, 0, 1e6, &distance) ? 0 : Usage("--dist wants a D from 0 to 1e6");
        if (name != "--print") return Usage(kite_tools::Unexpected(name.c_str()));
        printDir = value;
        return value ? 0 : Usage("--print needs a DIR");
    });
    if (refused) return refused;
    if (words.size() != 3) return Usage("path wants FILE X0,Y0 X1,Y1");
    double x0, y0, x1, y1;
    if (!Pair(words[1], x0, y0) || !Pair(words[2], x1, y1)) return Usage("path wants cells as X,Y");
    std::string bytes, why;
    if (!kite_tools::ReadInput(words[0], &bytes, &why)) return Failed(why);
    std::unique_ptr<AStarFindPath> grid = CCTerrianHelper::ReadZoneGrid(words[0], bytes.data(), bytes.size());
    if (!grid) {
        std::printf("refused%s\n", LastErrorSaid().c_str());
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
    grid->GenerateInflexPoint(points, static_cast<float>(distance));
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
    std::string root;
    std::vector<const char*> words;
    const int refused = Words(argc, argv, &words, [&](const std::string& name, const char* value) {
        if (name != "--root") return Usage(kite_tools::Unexpected(name.c_str()));
        if (!value) return Usage("--root needs a DIR");
        root = value;
        return 0;
    });
    if (refused) return refused;
    if (root.empty() || words.size() != 2) return Usage("block wants --root DIR, PATH and X,Y");
    double x, y;
    if (!Pair(words[1], x, y)) return Usage("block wants a position as X,Y");
    std::string why;
    if (!kite_tools::IsFolder(root, &why)) return Failed(why);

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
    helper->CheckBlockZone(words[0], position, new Answer(&state));
    // Frames at the display's pace: the worker reads the file meanwhile.
    for (int frame = 0; frame < 600 && state < 0 && helper->IsBusy(); ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        service->update(1.0f / 60.0f);
    }
    std::printf("%s\n", state < 0 ? "unanswered" : state ? "blocked=true" : "blocked=false");
    // The answer's line first, then why there is none: a reader of both
    // streams at once sees them in that order.
    std::fflush(stdout);
    if (state < 0)
        Failed(std::string(words[0]) + " gave no answer from " + root + LastErrorSaid());
    helper->release();
    kite::CCPoolManager::purgePoolManager();
    service->Stop();
    service->release();
    return state < 0 ? 1 : 0;
}

}  // namespace

int MapView(int argc, char** argv);

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    if (argc < 2) return Usage("wants a command");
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
        status = Usage("unknown command " + command);
    }
    std::fflush(stdout);
    kite::CCSetLogObserver(nullptr, nullptr);
    return status;
}
