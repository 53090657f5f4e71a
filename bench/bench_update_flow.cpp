// The update flow's first run against a loopback update server, in the
// application as launched (headless GL context, a scratch bundle): the
// configuration reply, the version list, the bin pack's list, the difference
// request and list, then 200 files of 16 KiB (100 must-load, 100 optional),
// frames stepped as fast as they come.
//
//   BM_UpdateFlowFirstRun  one run of the flow, Stop to LoadingFinsh(110).
//                          Each run is a first run for its files: the server
//                          raises the remote version every iteration, so
//                          every file is outdated again. /0 steps frames as
//                          fast as they come; /1 paces them at 60 Hz as the
//                          client does. "frames" counts the frames a run
//                          took; at most 5 new requests leave a frame, so
//                          200 files need at least 40.
//   BM_BareDownload        the baseline: 5 threads with a requester each
//                          fetch the same 200 files and write them as plain
//                          files, nothing else.
//
// files/s counts the 200 files of a run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/AppDelegate.h"
#include "Classes/CCLoginMudule.h"
#include "bench/bare_download.h"
#include "enginesrc/common/md5/md5cpp.h"
#include "kite/CCDirector.h"
#include "kite/common/httprequester/HttpRequester.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/resource/pathtool.h"
#include "kite/resource/remoteversionreader.h"
#include "linux/gl/GLContext.h"
#include "tests/support/http_test_server.h"
#include "tools/pakfile/pakfile.h"

namespace {

using kite::test::HttpExchange;
using kite::test::HttpReply;
using kite::test::HttpResponse;
using kite::test::HttpTestServer;

// Files per run: the first half get order 0 in the difference list and the second half 1 to 7, and
// Count multiplies iterations by this number.
constexpr int kFiles = 200;
// Each body is exactly this long, and the same number goes into the difference list's size, the
// digest and BareDownload.
constexpr size_t kFileSize = 16 * 1024;
constexpr unsigned kWorkers = 5;

// Zero-padded to three digits: i = 7 gives "/scriptspak/f007.bin". The same string is the key in
// m_index and the name in both lists, and with "/res" in front it is the download URL.
std::string FilePath(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "/scriptspak/f%03d.bin", i);
    return text;
}

// Least significant byte first: 0x01020304 appends 04 03 02 01.
void PutLE32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A version list naming the paths, every one at `version`.
std::string VersionList(const std::vector<std::string>& paths, int version) {
    using kite::RemoteVersionReader;
    // The signature bytes are zero-padded to kHeaderSize - 8, so the path count and the 1 fill the
    // header's last 8 bytes and the first record starts right at kHeaderSize.
    std::string bytes("WVF", 3);
    bytes.resize(RemoteVersionReader::kHeaderSize - 8, '\0');
    PutLE32(bytes, static_cast<uint32_t>(paths.size()));
    PutLE32(bytes, 1);
    for (const std::string& path : paths) {
        const kite::PathHashInfo hash = kite::PathTool::GetPathHashInfo(path);
        PutLE32(bytes, hash.hash0);
        PutLE32(bytes, hash.hash1);
        PutLE32(bytes, hash.hash2);
        PutLE32(bytes, static_cast<uint32_t>(version));
    }
    // Name slots follow all the 16-byte records in the same order. Each is padded or cut to
    // kNameSize, so slot k sits at a fixed offset.
    for (const std::string& path : paths) {
        std::string slot = path;
        slot.resize(RemoteVersionReader::kNameSize, '\0');
        bytes += slot;
    }
    return bytes;
}

// A per-index LCG seed makes every file's bytes differ and stay the same from run to run. The
// server hashes them once and then serves these same bytes.
std::string Body(int i) {
    std::string body(kFileSize, '\0');
    unsigned int x = 12345u + static_cast<unsigned>(i);
    for (char& c : body) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return body;
}

// Creates missing parent folders first. The bundle's "-" placeholders under res/ depend on this.
void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The update server: every answer made from the current remote version.
class UpdateServer {
public:
    // Bodies, index, names and difference list are all filled before the server is made. m_server
    // is also the last member, so it is destroyed first and stops answering before the data it
    // reads goes away.
    UpdateServer() {
        std::vector<std::string> names;
        kite::pakfile::DiffList list;
        for (int i = 0; i < kFiles; ++i) {
            names.push_back(FilePath(i));
            m_index[names.back()] = static_cast<size_t>(i);
            m_bodies.push_back(Body(i));
            unsigned char digest[16];
            MD5_buffer(digest, m_bodies.back().data(), static_cast<unsigned int>(kFileSize));
            kite::pakfile::DiffEntry entry;
            entry.name = names.back();
            entry.size = static_cast<uint32_t>(kFileSize);
            // For example, i = 150 gives 1 + 150 % 7 = 4, while i = 42 gives 0.
            entry.order = i < kFiles / 2 ? 0 : 1 + i % 7;
            // The digest comes from the same bytes Answer serves, so a downloaded file matches its
            // entry.
            MD52String(digest, entry.md5);
            list.entries.push_back(entry);
        }
        m_names = names;
        m_diffList = kite::pakfile::DiffListFile(list);
        m_server = std::make_unique<HttpTestServer>([this](const HttpExchange& request) { return Answer(request); });
    }
    std::string Base() const { return m_server->Url(); }
    // m_version is atomic because Answer reads it through the server's callback. After each raise,
    // both version lists report a higher version, so every file is outdated again.
    void Raise() { ++m_version; }

private:
    HttpReply Answer(const HttpExchange& request) {
        // Drops the query string, so BareDownload's "?v1=2" URLs reach the same file branch.
        const std::string path = request.target.substr(0, request.target.find('?'));
        // Read once, so a reply is built from one version even if Raise runs meanwhile.
        const int version = m_version.load();
        const std::string base = Base();
        std::string body;
        if (path == "/cgi/mobile_config.php") {
            // The configuration reply points the resource root, the update CGI and the difference
            // root back at this same server.
            body = "MobileTable = { res_root = '" + base + "/res', update_cgi_url = '" + base +
                   "/cgi/update.php', diff_cgi = '" + base + "/diff' }";
        } else if (path == "/diff/version/remote/version.wvf") {
            body = VersionList({"/version/remote/version.wvf", "/version/remote/bin.wvf"}, version);
        } else if (path == "/res/version/remote/bin.wvf") {
            body = VersionList(m_names, version);
        } else if (path == "/cgi/update.php") {
            body = "{\"code\":0,\"msg\":\"diff.zip\"}";
        } else if (path == "/diff/version/remote/diff_v2.zip") {
            body = m_diffList;
        } else if (path.compare(0, 4, "/res") == 0 && m_index.count(path.substr(4))) {
            return HttpReply::Of(HttpResponse(200, m_bodies[m_index.at(path.substr(4))]), false);
        } else {
            return HttpReply::Of(HttpResponse(404, "no"));
        }
        return HttpReply::Of(HttpResponse(200, body), false);
    }

    std::atomic<int> m_version{2};
    std::vector<std::string> m_names;
    std::map<std::string, size_t> m_index;
    std::vector<std::string> m_bodies;
    std::string m_diffList;
    std::unique_ptr<HttpTestServer> m_server;
};

// The view reports GL as ready, skips buffer swaps and has a fixed 960 x 640 frame. end() deletes
// the object once the base class has finished.
class BenchView : public kite::CCEGLView {
public:
    BenchView() { setFrameSize(960, 640); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void end() override {
        CCEGLView::end();
        delete this;
    }
};

class BenchApp : public kite::AppDelegate {
protected:
    kite::CCEGLView* launchView() override { return new BenchView(); }
};

// The application launched once against the server; its own first flow has
// run to the scripts' start.
struct Launched {
    UpdateServer server;
    std::unique_ptr<kite::GLContext> context;
    BenchApp* app = nullptr;
    kite::CCDirector* director = nullptr;
    std::string folder;

    // The steps run in this order: GL context, scratch folder, bundle files, bundle path, login
    // test flag, and then the application.
    Launched() {
        std::string error;
        context = kite::GLContext::Create(kite::GLContextConfig(), &error);
        char pattern[] = "/tmp/kite-bench-flow-XXXXXX";
        folder = mkdtemp(pattern);
        Write(folder + "/bundle/platform/platform.lua",
              "PlatformTable = { common = { no_film = 1, ditch_name = 'bench', ios_sdk_version = '1.0', "
              "diff_list_version = 2, wifi_tips_open = 0, config_url = '" +
                  server.Base() + "/cgi/mobile_config.php' } }\n");
        Write(folder + "/bundle/scriptspak/engineconfig.lua", "ConfigTable = { fps = 60 }\n");
        Write(folder + "/bundle/scriptspak/device.lua", "DeviceInfo = {}\n");
        Write(folder + "/bundle/scriptspak/cn.lua", "AlertCnLanguage = {}\n");
        for (const char* file : {"demo.wvf", "res/audio/palvorin_theme.xx", "res/audio/open_film.xx",
                                 "res/loading/-", "res/film/-", "res/effect/script/-", "res/effect/texture/-"})
            Write(folder + "/bundle/" + file, "-");
        Write(folder + "/data/scripts/main.lua", "Status = {}\nfunction Update() end\n");
        Write(folder + "/data/scripts/systool/systool.lua", "\n");
        kite::PlatformPaths::SetBundlePath(folder + "/bundle");
        // No login server here: the login ends on its first frame, so the
        // launch reaches the scripts once the flow is through.
        kite::CCLoginMudule::SetFinishOnUpdateForTest(true);
        app = new BenchApp();
        app->setResourceRootPath(folder + "/data");
        app->setCachePath(folder + "/data/Caches");
        // On failure director stays null, so ready() is false and BM_UpdateFlowFirstRun skips with
        // an error.
        if (!context || !app->applicationDidFinishLaunching()) return;
        director = kite::CCDirector::sharedDirector();
        // Steps at most 100,000 frames waiting for the scripts to start.
        for (int i = 0; i < 100000 && !app->IsScriptStarted(); ++i) Frame();
    }
    ~Launched() {
        std::error_code ignored;
        // Removes the scratch bundle, data and plain files when the static is destroyed.
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    // The application's frame update runs before the director's main loop on every frame.
    void Frame() {
        app->frameUpdate();
        director->mainLoop();
    }
    bool ready() const { return director && app->IsScriptStarted(); }
};

// A function-local static, so the launch happens once and both benchmarks share it. Its cost lands
// before the first timed loop.
Launched& Shared() {
    static Launched launched;
    return launched;
}

// kIsRate divides by elapsed time: 30 iterations in 3 s give 30 × 200 / 3 = 2,000 files/s.
void Count(benchmark::State& state) {
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
}

void BM_UpdateFlowFirstRun(benchmark::State& state) {
    Launched& launched = Shared();
    if (!launched.ready()) {
        state.SkipWithError("the launch did not reach Start (no GL, or the first flow failed)");
        return;
    }
    kite::CCLoadingManager* manager = kite::CCLoadingManager::sharedLoadingManager();
    const bool paced = state.range(0) != 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Raising the version and stopping the manager stay outside the timing.
        state.PauseTiming();
        launched.server.Raise();
        manager->Stop();
        state.ResumeTiming();
        // Start, then the configuration CGI, then the first request, which begins the flow at the
        // configuration reply.
        manager->Start();
        manager->SetConfigCGI(launched.server.Base() + "/cgi/mobile_config.php");
        manager->SendGetConfigFileRequest(nullptr, "/version/remote/version.wvf");
        // Deadlines add up from one start point, so a slow frame is not followed by a full extra
        // 16.667 ms wait. sleep_until returns at once once a deadline has passed.
        auto next = std::chrono::steady_clock::now();
        while (!manager->IsLoadingFinish()) {
            launched.Frame();
            ++frames;
            if (paced) {
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
        }
        // A finished flow is expected to report state 0. Anything else ends the benchmark with an
        // error.
        if (manager->GetLoadingState() != 0) {
            state.SkipWithError("the flow did not stop");
            return;
        }
    }
    // kAvgIterations reports total frames divided by iterations, i.e. frames per run.
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    Count(state);
}
BENCHMARK(BM_UpdateFlowFirstRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_BareDownload(benchmark::State& state) {
    Launched& launched = Shared();
    const std::string plain = launched.folder + "/plain";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        // Clears and recreates the output folder untimed, so every run writes all 200 files fresh.
        std::filesystem::remove_all(plain, ignored);
        std::filesystem::create_directories(plain);
        state.ResumeTiming();
        const int ok = bench::BareDownload(
            launched.server.Base(), kFiles, kWorkers, kFileSize,
            [](int i) { return "/res" + FilePath(i) + "?v1=2"; },
            [&](int i) { return plain + "/f" + std::to_string(i); });
        // BareDownload's result is compared with kFiles, and any shortfall ends the benchmark with
        // an error.
        if (ok != kFiles) {
            state.SkipWithError("a download failed");
            return;
        }
    }
    Count(state);
}
BENCHMARK(BM_BareDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
