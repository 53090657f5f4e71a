// A writer killed at any moment leaves both kinds of pack readable, with
// every index row naming a whole body.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "kite/resource/memtool.h"
#include "kite/resource/rawfilepack.h"
#include "kite/resource/sqlitefilepack.h"
#include "tests/kite/resource/pack_test_util.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 24;
constexpr int kPaths = 6;

// The body the writer stores as `version` of `path`: a header naming both,
// then bytes that follow from them, of a length that varies with the
// version, so that a cut or mixed body never passes for a whole one.
std::string Body(const std::string& path, int version) {
    std::string body = path + "#" + std::to_string(version) + "#";
    const size_t length = 200 + static_cast<size_t>(version) * 7919 % 40000;
    for (size_t i = body.size(); i < length; ++i) body.push_back(static_cast<char>('a' + (i * 31 + version) % 26));
    return body;
}

// The version whose whole body `bytes` is for `path`, or -1.
int WholeBodyVersion(const std::string& path, const std::string& bytes) {
    const std::string prefix = path + "#";
    if (bytes.compare(0, prefix.size(), prefix) != 0) return -1;
    const int version = std::atoi(bytes.c_str() + prefix.size());
    return Body(path, version) == bytes ? version : -1;
}

std::string PathOf(int i) { return "/res/f" + std::to_string(i % kPaths) + ".bin"; }

struct Packs {
    explicit Packs(const std::string& game)
        : rawFiles(ResService::GetVersionPackFiles(game, "media", false)),
          dbFiles(ResService::GetVersionPackFiles(game, "shop", true)),
          raw("media", game, rawFiles.list, rawFiles.index, game + "/cache"),
          db("shop", dbFiles.index, dbFiles.list) {}
    ResService::VersionPackFiles rawFiles, dbFiles;
    RawFilePack raw;
    SqliteFilePack db;
};

// The child: opens both packs, says so through readyFd, then writes version
// after version into them until killed (or, should the parent be gone, for
// five seconds at most).
[[noreturn]] void Writer(const std::string& game, int run, int readyFd) {
    Packs packs(game);
    const char ready = 1;
    if (write(readyFd, &ready, 1) != 1) _exit(1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        const std::string path = PathOf(i);
        const int version = run * 100000 + i + 1;
        const std::string body = Body(path, version);
        const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
        packs.raw.WriteFile(test::PathInfo(path), bytes, static_cast<int>(body.size()), version, "");
        packs.db.WriteFile(test::PathInfo(path), bytes, static_cast<int>(body.size()), version, "");
        // One byte per pair written, so the parent can kill among writes
        // however slowly a busy machine runs this loop.
        if (write(readyFd, &ready, 1) != 1) _exit(1);
    }
    _exit(0);
}

std::string ReadBody(BaseFilePack& pack, const std::string& path) {
    ResLoadInfo info = pack.ReadFile(test::PathInfo(path));
    std::string bytes = info.data ? std::string(reinterpret_cast<char*>(info.data), info.data_len) : "";
    EXPECT_EQ(info.load_result, kResLoadOk) << path;
    MemTool::FreeResLoadInfo(info);
    return bytes;
}

TEST(PackCrashTest, KilledWriterLeavesEveryRowWithAWholeBody) {
    test::ScratchDir dir;
    const std::string game = dir / "game";
    int killed = 0;
    size_t rowsSeen = 0;

    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) Writer(game, run, ready[1]);
        close(ready[1]);
        // Every fourth run is killed while the packs open, at a varied
        // moment; the others after opening and a varied number of writes
        // (each writes a body of up to 40 KB twice), a moment later.
        const auto delay = std::chrono::microseconds((run * 7919) % 30000);
        char byte = 0;
        bool opened = true;
        if (run % 4 != 0) {
            opened = read(ready[0], &byte, 1) == 1;
            for (int pairs = 1 + run % 7; opened && pairs > 0; --pairs) opened = read(ready[0], &byte, 1) == 1;
        }
        std::this_thread::sleep_for(delay);
        kill(child, SIGKILL);
        close(ready[0]);
        EXPECT_TRUE(opened);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++killed;

        for (const char* index : {"/pack/rawpack/media.pzdb", "/pack/dbpack/shop.pzdb"}) {
            if (!fs::exists(game + index)) continue;  // killed before it was made
            test::IndexPeek peek(game + index);
            EXPECT_EQ(peek.Rows("pragma integrity_check"), std::vector<std::string>{"ok"}) << index;
        }

        Packs packs(game);
        // Reopened as they were: nothing set aside.
        EXPECT_FALSE(fs::exists(packs.rawFiles.index + ".old"));
        EXPECT_FALSE(fs::exists(packs.dbFiles.index + ".old"));
        for (const DbFileInfo& row : Sqlite3Tool::CacheFileList(packs.raw.GetDb())) {
            // The row may lag behind its body, never name a partial one.
            EXPECT_NE(WholeBodyVersion(row.file_name, ReadBody(packs.raw, row.file_name)), -1) << row.file_name;
            ++rowsSeen;
        }
        for (const DbFileInfo& row : Sqlite3Tool::CacheFileList(packs.db.GetDb())) {
            EXPECT_EQ(WholeBodyVersion(row.file_name, ReadBody(packs.db, row.file_name)), row.version)
                << row.file_name;
            ++rowsSeen;
        }
    }
    EXPECT_GE(killed, 20);
    // The kills did land among writes.
    EXPECT_GT(rowsSeen, static_cast<size_t>(kRuns));
}

}  // namespace
}  // namespace kite
