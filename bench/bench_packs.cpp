// Versioned packs against their plain baselines, warm cache:
//   reading 1,000 files of 16 KiB from a SQLite pack and from a raw pack
//   (MB/s) vs open/read/close of the raw pack's own files (SqliteVsFread
//   runs both in the same iterations and reports their `ratio`);
//   one seven-output version query of a listed path (local version plus list)
//   vs a bare std::map lookup by path hash;
//   storing 16 KiB files into a SQLite pack with one transaction per file
//   (the pack's write) vs one transaction around a whole batch;
//   a raw pack taking in a version list of N nameless entries (the list the
//   update server may send, 16 bytes an entry), vs the list's bytes read
//   whole into one buffer: `bytes_per_entry` is the peak heap growth of the
//   pack's load over N, `held_per_entry` what the pack keeps, and `ratio`
//   the pack's peak over the baseline's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/peak_heap.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/memtool.h"
#include "kite/resource/rawfilepack.h"
#include "kite/resource/sqlite3tool.h"
#include "kite/resource/sqlitefilepack.h"

namespace {

using namespace kite;

// Each read benchmark walks all kFiles paths once per iteration, so one iteration moves 1,000 ×
// 16,384 = 16,384,000 bytes.
constexpr int kFiles = 1000;
constexpr int kBodySize = 16 * 1024;
constexpr int kStoreBatch = 100;

// Appends the value least significant byte first, four bytes regardless of magnitude: 1000 (0x3E8)
// becomes E8 03 00 00.
void PutLE32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Two packs holding the same 1,000 files, each listed in its pack's version
// list, below a temporary game folder made once per process.
struct Fixture {
    // Made by mkdtemp. It is left empty if mkdtemp fails, and every pack file below it is removed
    // by the destructor.
    std::string root;
    // One entry per file, "/res/f0.bin" to "/res/f999.bin". The benchmarks index this vector, so
    // its order fixes which file each query hits.
    std::vector<RealPathInfo> paths;
    std::unique_ptr<RawFilePack> raw;
    std::unique_ptr<SqliteFilePack> db;

    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kite-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? pattern : std::string();
        for (int i = 0; i < kFiles; ++i) paths.push_back(ResService::GetRealPathInfo("/res/f" + std::to_string(i) + ".bin"));

        // The string literal's terminating NUL is kept by the explicit length. Padding to 72, then
        // the count and a zero word, gives an 80-byte header ahead of the 16-byte entries.
        std::string list("WVF", 4);
        list.resize(72, '\0');
        PutLE32(list, kFiles);
        PutLE32(list, 0);
        for (const RealPathInfo& p : paths) {
            PutLE32(list, p.hash.hash0);
            PutLE32(list, p.hash.hash1);
            PutLE32(list, p.hash.hash2);
            // Every listed file gets version 1, the same version WriteFile is given below, so both
            // packs hold bodies matching their lists.
            PutLE32(list, 1);
        }
        const auto rawFiles = ResService::GetVersionPackFiles(root, "media", false);
        const auto dbFiles = ResService::GetVersionPackFiles(root, "shop", true);
        std::filesystem::create_directories(std::filesystem::path(rawFiles.list).parent_path());
        // The directory is created only for the raw pack's list path; the SQLite pack's list is
        // written to its own path from GetVersionPackFiles.
        std::ofstream(rawFiles.list, std::ios::binary) << list;
        std::ofstream(dbFiles.list, std::ios::binary) << list;

        // Both packs are built after their lists are on disk and are filled with identical 16 KiB
        // bodies of 'x'.
        raw = std::make_unique<RawFilePack>("media", root, rawFiles.list, rawFiles.index, root + "/cache");
        db = std::make_unique<SqliteFilePack>("shop", dbFiles.index, dbFiles.list);
        const std::string body(kBodySize, 'x');
        for (const RealPathInfo& p : paths) {
            raw->WriteFile(p, reinterpret_cast<const unsigned char*>(body.data()), kBodySize, 1, "");
            db->WriteFile(p, reinterpret_cast<const unsigned char*>(body.data()), kBodySize, 1, "");
        }
    }
    ~Fixture() {
        // The packs are released before remove_all so their files are closed before the folder is
        // deleted.
        raw.reset();
        db.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

Fixture& Packs() {
    // Built on the first call and kept until the process exits. Callers invoke this before their
    // timed loop, so building the fixture is never timed.
    static Fixture fixture;
    return fixture;
}

void ReadAllFrom(benchmark::State& state, BaseFilePack& pack) {
    Fixture& f = Packs();
    for (auto _ : state) {
        for (const RealPathInfo& p : f.paths) {
            ResLoadInfo info = pack.ReadFile(p);
            benchmark::DoNotOptimize(info.data);
            // Checking the length only marks the run as failed. The loop continues, and
            // FreeResLoadInfo still releases whatever was returned.
            if (info.data_len != kBodySize) state.SkipWithError("short read");
            MemTool::FreeResLoadInfo(info);
        }
    }
    // Lets the library report MB/s comparable with BM_ReadPlainFiles, which counts the same bytes.
    state.SetBytesProcessed(state.iterations() * int64_t{kFiles} * kBodySize);
}

void BM_ReadSqlitePack(benchmark::State& state) { ReadAllFrom(state, *Packs().db); }
void BM_ReadRawPack(benchmark::State& state) { ReadAllFrom(state, *Packs().raw); }

void BM_ReadPlainFiles(benchmark::State& state) {
    Fixture& f = Packs();
    std::vector<std::string> files;
    // The path strings are built outside the timed loop, so only fopen, fread and fclose are
    // measured.
    for (const RealPathInfo& p : f.paths) files.push_back(f.root + p.path);
    std::vector<char> buffer(kBodySize);
    for (auto _ : state) {
        for (const std::string& file : files) {
            std::FILE* in = std::fopen(file.c_str(), "rb");
            // A missing file or a short read marks the run as failed. fclose is still reached
            // whenever the open succeeded.
            if (!in || std::fread(buffer.data(), 1, buffer.size(), in) != buffer.size()) state.SkipWithError("read");
            if (in) std::fclose(in);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kFiles} * kBodySize);
}

// The SQLite pack and fopen/fread of the same bodies in the same
// iterations; ratio is the pack's throughput over fread's.
void BM_SqliteVsFread(benchmark::State& state) {
    Fixture& f = Packs();
    std::vector<std::string> files;
    for (const RealPathInfo& p : f.paths) files.push_back(f.root + p.path);
    std::vector<char> buffer(kBodySize);
    double packSeconds = 0;
    double freadSeconds = 0;
    // The pack and fread halves run back to back in every iteration, so both see the same cache
    // state and the same number of repetitions.
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const RealPathInfo& p : f.paths) {
            ResLoadInfo info = f.db->ReadFile(p);
            benchmark::DoNotOptimize(info.data);
            if (info.data_len != kBodySize) state.SkipWithError("short read");
            MemTool::FreeResLoadInfo(info);
        }
        packSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        t0 = std::chrono::steady_clock::now();
        for (const std::string& file : files) {
            std::FILE* in = std::fopen(file.c_str(), "rb");
            if (!in || std::fread(buffer.data(), 1, buffer.size(), in) != buffer.size()) state.SkipWithError("read");
            if (in) std::fclose(in);
            benchmark::DoNotOptimize(buffer.data());
        }
        freadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    if (packSeconds > 0) {
        // Both halves read the same bytes, so the time ratio freadSeconds / packSeconds equals the
        // pack's MB/s over fread's. For example, 0.5 s against 0.25 s gives 0.5.
        const double mb = static_cast<double>(state.iterations()) * kFiles * kBodySize / 1e6;
        state.counters["sqlite_MB_s"] = mb / packSeconds;
        state.counters["fread_MB_s"] = mb / freadSeconds;
        state.counters["ratio"] = freadSeconds / packSeconds;
    }
}

void BM_VersionQuery(benchmark::State& state) {
    Fixture& f = Packs();
    size_t i = 0;
    for (auto _ : state) {
        bool localExist, remoteExist, listLoaded;
        int local, remote;
        std::string md5;
        // The index cycles through all 1,000 listed paths, so successive queries hit different
        // entries rather than one.
        f.db->QueryVersionInfo(f.paths[i++ % f.paths.size()], localExist, local, md5, remoteExist, remote,
                               listLoaded);
        benchmark::DoNotOptimize(local + remote);
    }
}

void BM_BareMapLookup(benchmark::State& state) {
    Fixture& f = Packs();
    std::map<PathHashInfo, int> versions;
    // The map holds the same 1,000 hashes as the packs' lists, keyed by PathHashInfo, so lookups
    // go through that type's ordering.
    for (const RealPathInfo& p : f.paths) versions[p.hash] = 1;
    size_t i = 0;
    for (auto _ : state) {
        auto found = versions.find(f.paths[i++ % f.paths.size()].hash);
        benchmark::DoNotOptimize(found);
    }
}

// A fresh pack per run: stores kStoreBatch new files per iteration.
struct StoreTarget {
    std::string root;
    std::unique_ptr<SqliteFilePack> pack;
    std::string body = std::string(kBodySize, 'y');
    // Increments on every NextPath, so every store writes a path never written before, and the
    // pack grows across iterations.
    int next = 0;

    // A separate temporary folder, so stores never touch the shared read fixture.
    StoreTarget() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kite-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? pattern : std::string();
        const auto files = ResService::GetVersionPackFiles(root, "store", true);
        pack = std::make_unique<SqliteFilePack>("store", files.index, files.list);
    }
    ~StoreTarget() {
        pack.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    RealPathInfo NextPath() { return ResService::GetRealPathInfo("/res/s" + std::to_string(next++) + ".bin"); }
    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(body.data()); }
};

// Each WriteFile is timed whole. Items processed counts files, so items/s is files stored per
// second.
void BM_StoreTransactionPerFile(benchmark::State& state) {
    StoreTarget target;
    for (auto _ : state) {
        for (int i = 0; i < kStoreBatch; ++i)
            if (!target.pack->WriteFile(target.NextPath(), target.Bytes(), kBodySize, 1, ""))
                state.SkipWithError("write");
    }
    state.SetItemsProcessed(state.iterations() * kStoreBatch);
}

void BM_StoreTransactionPerBatch(benchmark::State& state) {
    StoreTarget target;
    sqlite3* db = target.pack->GetDb();
    for (auto _ : state) {
        // The batch's 100 data and version updates share one transaction. The commit runs even
        // when a write has failed and marked the run.
        Sqlite3Tool::BeginTransition(db);
        for (int i = 0; i < kStoreBatch; ++i) {
            const RealPathInfo p = target.NextPath();
            if (!Sqlite3Tool::UpdateFileDataInfo(db, p.hash, target.Bytes(), kBodySize) ||
                !Sqlite3Tool::UpdateFileVersionInfo(db, {p.hash, 1, p.path, "", 1}))
                state.SkipWithError("write");
        }
        Sqlite3Tool::CommitTransition(db);
    }
    state.SetItemsProcessed(state.iterations() * kStoreBatch);
}

// A list of `count` nameless entries with well-spread hashes, written once
// per size below a folder of its own, and a raw pack over it.
struct BigList {
    std::string root;
    std::string list;
    std::unique_ptr<RawFilePack> pack;

    // The header matches the fixture's list: 80 bytes, then 16 bytes per entry. For count =
    // 100,000 the file is 1,600,080 bytes.
    explicit BigList(uint32_t count) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kite-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? pattern : std::string();
        std::string bytes("WVF", 4);
        bytes.resize(72, '\0');
        PutLE32(bytes, count);
        PutLE32(bytes, 0);
        // Reserving the final size avoids string reallocation while the entries are appended.
        bytes.reserve(80 + size_t{count} * 16);
        uint64_t state = 0x9E3779B97F4A7C15ull;
        // Produces a deterministic sequence from a fixed seed, so every run writes the same
        // hashes.
        auto next = [&state] {
            state += 0x9E3779B97F4A7C15ull;
            uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return static_cast<uint32_t>(z ^ (z >> 31));
        };
        for (uint32_t i = 0; i < count; ++i) {
            PutLE32(bytes, next());
            PutLE32(bytes, next());
            PutLE32(bytes, next());
            // Versions cycle from 1 to 7 rather than all being 1.
            PutLE32(bytes, 1 + i % 7);
        }
        const auto files = ResService::GetVersionPackFiles(root, "big", false);
        list = files.list;
        std::filesystem::create_directories(std::filesystem::path(list).parent_path());
        std::ofstream(list, std::ios::binary) << bytes;
        pack = std::make_unique<RawFilePack>("big", root, files.list, files.index, root + "/cache");
        // Called once after construction and again after each measured load, so each
        // RefreshRemoteVersionInfo begins from the same point.
        pack->CleanFireVersionInfo();
    }
    ~BigList() {
        pack.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

void BM_VersionListLoad(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    BigList big(count);
    size_t peak = 0, baseline = 0;
    long held = 0;
    for (auto _ : state) {
        // Only the pack's load falls between Begin and the Peak and Held reads. The baseline below
        // is measured while timing is paused.
        PeakHeap::Begin();
        big.pack->RefreshRemoteVersionInfo();
        peak = PeakHeap::Peak();
        held = PeakHeap::Held();
        state.PauseTiming();
        // Runs in paused time so that clearing the loaded list is not counted as part of the load.
        big.pack->CleanFireVersionInfo();
        // The baseline: the list's bytes, read whole.
        PeakHeap::Begin();
        {
            std::ifstream in(big.list, std::ios::binary | std::ios::ate);
            // Opening at the end makes tellg the file size, so one allocation holds the whole
            // list.
            std::vector<char> bytes(static_cast<size_t>(in.tellg()));
            in.seekg(0);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            benchmark::DoNotOptimize(bytes.data());
            // The size is checked against the header-plus-entries formula, confirming the baseline
            // read exactly the bytes the pack parsed.
            if (!in || bytes.size() != 80 + size_t{count} * 16) state.SkipWithError("list not read whole");
        }
        baseline = PeakHeap::Peak();
        state.ResumeTiming();
    }
    // Only the last iteration's peak and held values survive. The numbers are divided by count to
    // give heap bytes per list entry.
    state.counters["bytes_per_entry"] = static_cast<double>(peak) / count;
    state.counters["held_per_entry"] = static_cast<double>(held) / count;
    // Skipped when the baseline recorded no heap growth, leaving the ratio unreported instead of
    // dividing by zero.
    if (baseline > 0) state.counters["ratio"] = static_cast<double>(peak) / baseline;
    state.SetItemsProcessed(state.iterations() * int64_t{count});
}

}  // namespace

BENCHMARK(BM_ReadSqlitePack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRawPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlainFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteVsFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VersionQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareMapLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreTransactionPerFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreTransactionPerBatch)->Unit(benchmark::kMillisecond);
// Lists of 100,000 and 1,000,000 entries, each loaded three times, since every BigList is written
// to disk before its run.
BENCHMARK(BM_VersionListLoad)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
