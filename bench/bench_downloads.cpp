// Downloads over loopback from the tests' HTTP server, which serves a tree of
// 1,000 files of 64 KiB:
//
//   BM_ServiceDownloads   the resource service with 5 HTTP workers fetches
//                         every file (listed with version 1, not stored yet)
//                         and stores it into a raw pack: version query, GET
//                         with "v1", copy, body file and index row each
//   BM_BareRequester      5 threads with a requester each fetch the same
//                         files and write them as plain files
//
// files/s and bytes/s count the files fetched. Each iteration starts from
// an empty pack (the clean-up is not timed).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bare_download.h"
#include "kite/common/httprequester/HttpRequester.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/pathtool.h"
#include "kite/resource/remoteversionreader.h"
#include "tests/support/http_test_server.h"

namespace {

using kite::test::HttpFileTree;
using kite::test::HttpTestServer;

// 1,000 files of 65,536 bytes each make 65,536,000 bytes per iteration for bytes/s.
constexpr int kFiles = 1000;
constexpr size_t kFileSize = 64 * 1024;
constexpr unsigned kWorkers = 5;

// Zero-padded to four digits, i = 7 gives /res/bench/f0007.bin; the same path is the request, the
// name in the version list and, without its leading slash, the server's file.
std::string FilePath(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "/res/bench/f%04d.bin", i);
    return text;
}

// Least significant byte first: 1000 = 0x3E8 is written as E8 03 00 00.
void PutLE32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A version list naming every file with version 1.
std::string VersionList() {
    using kite::RemoteVersionReader;
    std::string bytes("WVF", 3);
    // Zero fill up to eight bytes before the header's end, so the file count and the 1 that follow
    // fill those last eight bytes.
    bytes.resize(RemoteVersionReader::kHeaderSize - 8, '\0');
    PutLE32(bytes, kFiles);
    PutLE32(bytes, 1);
    for (int i = 0; i < kFiles; ++i) {
        // Each record is three hash words of the path and version 1, 16 bytes, in file order.
        const kite::PathHashInfo hash = kite::PathTool::GetPathHashInfo(FilePath(i));
        PutLE32(bytes, hash.hash0);
        PutLE32(bytes, hash.hash1);
        PutLE32(bytes, hash.hash2);
        PutLE32(bytes, 1);
    }
    for (int i = 0; i < kFiles; ++i) {
        // Names follow all the records, each NUL-padded to a fixed kNameSize slot, in the same
        // order.
        std::string slot = FilePath(i);
        slot.resize(RemoteVersionReader::kNameSize, '\0');
        bytes += slot;
    }
    return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The server's tree and a game folder with the list, made once.
struct Fixture {
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kite-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place; on failure root stays empty and both benchmarks
        // skip.
        if (!::mkdtemp(pattern.data())) return;
        root = pattern;
        std::string body(kFileSize, '\0');
        // A fixed seed and a state carried across files: every run writes the same tree, and each
        // file gets different bytes.
        unsigned int x = 12345;
        for (int i = 0; i < kFiles; ++i) {
            for (char& c : body) {
                x = x * 1103515245u + 12345u;
                // The byte is bits 16 to 23 of the state.
                c = static_cast<char>(x >> 16);
            }
            // substr(1) drops the leading slash, because joining an absolute path with
            // path::operator/ would replace root instead of extending it.
            WriteFile(root / "server" / FilePath(i).substr(1), body);
        }
        // The list lives under client/version, which EmptyClient leaves alone, so it survives
        // every iteration's clean-up.
        WriteFile(root / "client/version/remote/media.wvf", VersionList());
        tree = std::make_unique<HttpFileTree>((root / "server").string());
        server = std::make_unique<HttpTestServer>(tree->Handler());
    }
    ~Fixture() {
        // The server is stopped before its tree's files are removed; the error_code overload keeps
        // a failed removal from throwing in the destructor.
        server.reset();
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }
    void EmptyClient() {
        std::error_code ignored;
        std::filesystem::remove_all(root / "client/pack", ignored);
        std::filesystem::remove_all(root / "client/res", ignored);
        std::filesystem::remove_all(root / "plain", ignored);
        // plain is recreated empty so the bare downloads write into an existing folder.
        std::filesystem::create_directories(root / "plain");
    }

    std::filesystem::path root;
    std::unique_ptr<HttpFileTree> tree;
    std::unique_ptr<HttpTestServer> server;
};

Fixture& Shared() {
    // Built on first use and shared by both benchmarks, so the 1,000 files are written once per
    // process.
    static Fixture fixture;
    return fixture;
}

class CountingListener final : public kite::IResourceLoadListner {
public:
    CountingListener(std::atomic<int>& done, std::atomic<int>& ok) : m_done(done), m_ok(ok) {}
    void ParserResource(kite::ResLoadInfo&) override {}
    void OperationCompleted(uint64_t, kite::ResLoadInfo& info) override {
        // Only a successful load of exactly 65,536 bytes counts as ok; done counts every
        // completion, so the wait loop ends on failures too.
        if (info.load_result == kite::kResLoadOk && info.data_len == static_cast<int>(kFileSize)) ++m_ok;
        ++m_done;
    }
    // Each listener is created with new per request and deletes itself here.
    void Free() override { delete this; }

private:
    std::atomic<int>& m_done;
    std::atomic<int>& m_ok;
};

void Count(benchmark::State& state) {
    // kIsRate divides by elapsed time: 2 iterations in 4 s give 2,000 / 4 = 500 files/s.
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
}

void BM_ServiceDownloads(benchmark::State& state) {
    Fixture& f = Shared();
    if (f.root.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.EmptyClient();
        state.ResumeTiming();
        // A fresh service each iteration, so it starts on the emptied raw pack and its start-up
        // with 5 HTTP workers is part of the timed cost.
        auto* service = new kite::ResService(1);
        service->SetGameRootPath((f.root / "client").string());
        service->SetRemoteUrlPath(f.server->Url());
        service->AddRawFilePack("/res", "media");
        service->Start();
        service->StartHttpThread(kWorkers);
        std::atomic<int> done{0}, ok{0};
        for (int i = 0; i < kFiles; ++i)
            service->RequestAsyncLoad(FilePath(i).c_str(), new CountingListener(done, ok), 0,
                                      kite::RES_REQUEST_HTTP, 0, "");
        // Polls update every 200 microseconds until all 1,000 listeners have reported.
        while (done < kFiles) {
            service->update(0.016f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        service->Stop();
        service->release();
        // Checked after Stop and release, so a failed run does not leave the service running.
        if (ok != kFiles) {
            state.SkipWithError("a download failed");
            return;
        }
    }
    Count(state);
}
BENCHMARK(BM_ServiceDownloads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_BareRequester(benchmark::State& state) {
    Fixture& f = Shared();
    if (f.root.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.EmptyClient();
        state.ResumeTiming();
        // Index i is fetched from FilePath(i) and written to plain/f followed by i, e.g. plain/f7.
        const int ok = bench::BareDownload(
            f.server->Url(), kFiles, kWorkers, kFileSize, [](int i) { return FilePath(i); },
            [&](int i) { return (f.root / "plain" / ("f" + std::to_string(i))).string(); });
        if (ok != kFiles) {
            state.SkipWithError("a download failed");
            return;
        }
    }
    Count(state);
}
BENCHMARK(BM_BareRequester)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

