// The versioned packs: versions from index and list, the files to update,
// list refreshes, and the write of body and row in both kinds of pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#include "kite/resource/memtool.h"
#include "kite/resource/rawfilepack.h"
#include "kite/resource/sqlitefilepack.h"
#include "tests/kite/resource/pack_test_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

namespace fs = std::filesystem;

// Selects the pack implementation under test; every TEST_P below runs once with each.
enum class Kind { Raw, Sqlite };

// Each test gets its own scratch folder, so packs, lists and indexes never leak between tests or
// between the Raw and Sqlite runs.
class VersionPackTest : public testing::TestWithParam<Kind> {
protected:
    // A pack of the test's kind named `name` below the game folder, with the
    // fixture list `list` (none when null) in place.
    std::unique_ptr<VersionFilePack> Make(const std::string& name, const char* list) {
        // `files` is overwritten on every call, so after two Make calls it names the second pack's
        // index and list, not the first's.
        const bool sqlite = GetParam() == Kind::Sqlite;
        files = ResService::GetVersionPackFiles(game, name, sqlite);
        // The list is put in place before the pack is built, so it is already at `files.list` when
        // the constructor runs.
        if (list) test::PlaceList(list, files.list);
        std::unique_ptr<VersionFilePack> pack;
        if (sqlite)
            pack = std::make_unique<SqliteFilePack>(name, files.index, files.list);
        else
            pack = std::make_unique<RawFilePack>(name, game, files.list, files.index, dir / "cache");
        // Every path the tests use starts with /res, which is the one virtual root given here.
        pack->SetVirtualRootPathList({"/res"});
        return pack;
    }
    // The md5 is always empty, so rows written through this helper show an empty file_md5 column.
    static bool Write(VersionFilePack& pack, const std::string& path, const std::string& body, int version) {
        return pack.WriteFile(test::PathInfo(path), reinterpret_cast<const unsigned char*>(body.data()),
                              static_cast<int>(body.size()), version, "");
    }
    static std::string Read(VersionFilePack& pack, const std::string& path, int* result = nullptr) {
        // A null body and an empty body both come back as "", so empty files are told apart from
        // failures through `result`.
        ResLoadInfo info = pack.ReadFile(test::PathInfo(path));
        if (result) *result = info.load_result;
        std::string bytes = info.data ? std::string(reinterpret_cast<char*>(info.data), info.data_len) : "";
        MemTool::FreeResLoadInfo(info);
        return bytes;
    }
    // -1 marks "not listed"; `version` alone would not show this, as its value is only read when
    // `exist` is true.
    static int RemoteVersion(VersionFilePack& pack, const std::string& path) {
        bool exist = false;
        int version = -1;
        pack.QueryVersionInfo(test::PathInfo(path), exist, version);
        return exist ? version : -1;
    }

    test::ScratchDir dir;
    const std::string game = dir / "game";
    ResService::VersionPackFiles files;
};

// The index gives local versions and the list gives remote ones, so a.png is local 4 from
// UpdateFileVersionInfo and remote 5 from the list.
TEST_P(VersionPackTest, VersionsComeFromTheIndexAndFromTheListOrItsDirectory) {
    // good: /res/ui/a.png 5 and the directory /res/ui 3.
    auto pack = Make("media", "good");
    pack->UpdateFileVersionInfo(test::PathInfo("/res/ui/a.png"), 4, "");

    const struct {
        const char* path;
        bool localExist;
        int local;
        bool remoteExist;
        int remote;
    } cases[] = {
        {"/res/ui/a.png", true, 4, true, 5},
        {"/res/ui/b.png", false, 0, true, 3},  // through its directory
        {"/res/ui/sub/b.png", false, 0, false, 0},  // deeper files are not covered
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Every output starts at the opposite of its expected value, so each EXPECT proves the
        // query wrote that output.
        bool localExist = true, remoteExist = true, listLoaded = false;
        int local = -1, remote = -1;
        // The query is expected to leave md5 alone here, even for a.png, which has a local row.
        std::string md5 = "untouched";
        pack->QueryVersionInfo(test::PathInfo(c.path), localExist, local, md5, remoteExist, remote, listLoaded);
        EXPECT_EQ(localExist, c.localExist);
        EXPECT_EQ(local, c.local);
        EXPECT_EQ(remoteExist, c.remoteExist);
        EXPECT_EQ(remote, c.remote);
        EXPECT_TRUE(listLoaded);
        EXPECT_EQ(md5, "untouched");
        // The remote-only query agrees, and writes nothing when unlisted.
        EXPECT_EQ(RemoteVersion(*pack, c.path), c.remoteExist ? c.remote : -1);
    }

    // A pack with no list still answers, but reports the list as not loaded and no remote version.
    auto unlisted = Make("nolist", nullptr);
    bool localExist, remoteExist, listLoaded = true;
    int local, remote;
    std::string md5;
    unlisted->QueryVersionInfo(test::PathInfo("/res/ui/a.png"), localExist, local, md5, remoteExist, remote,
                               listLoaded);
    EXPECT_FALSE(listLoaded);
    EXPECT_FALSE(remoteExist);
}

// a.png is newer locally (7 against 6) and is still offered, at the listed 6. b.png matches and is
// skipped. c.png has no local row and is offered at 4.
TEST_P(VersionPackTest, FilesToUpdateDifferInEitherDirection) {
    // check6: /res/a.png 6, /res/b.png 2, /res/c.png 4.
    auto pack = Make("media", "check6");
    auto noNames = Make("nonames", "check6_no_names");
    for (VersionFilePack* p : {pack.get(), noNames.get()}) {
        p->UpdateFileVersionInfo(test::PathInfo("/res/a.png"), 7, "");  // newer than listed
        p->UpdateFileVersionInfo(test::PathInfo("/res/b.png"), 2, "");  // current
    }

    RealPathInfo seed = test::PathInfo("/res/seed");
    // The result is appended to `out`, so the seed entry at index 0 must survive the call.
    std::vector<RealPathInfo> out = {seed};
    ASSERT_TRUE(pack->CheckNeedUpdateFiles(out));
    std::vector<std::pair<PathHashInfo, std::string>> got;
    // The results start at index 1, after the seed; each one is paired as "path:version" with its
    // hash.
    for (size_t i = 1; i < out.size(); ++i) got.emplace_back(out[i].hash, out[i].path + (":" + std::to_string(out[i].version)));
    std::vector<std::pair<PathHashInfo, std::string>> want = {{test::PathInfo("/res/a.png").hash, "/res/a.png:6"},
                                                              {test::PathInfo("/res/c.png").hash, "/res/c.png:4"}};
    // Files come out ordered by hash compared as unsigned, so the expected pairs are sorted the
    // same way.
    std::sort(want.begin(), want.end());  // unsigned path-hash order
    EXPECT_EQ(got, want);
    EXPECT_EQ(out[0].hash, seed.hash);

    // Without names in the list, or without a list, nothing is offered.
    out = {seed};
    // The same versions are offered by a list that carries no names, yet nothing is returned,
    // because a path cannot be built without a name.
    EXPECT_FALSE(noNames->CheckNeedUpdateFiles(out));
    // Once the list versions are dropped, the check fails and leaves `out` holding only the seed.
    pack->CleanFireVersionInfo();
    EXPECT_FALSE(pack->CheckNeedUpdateFiles(out));
    EXPECT_EQ(out.size(), 1u);
}

TEST_P(VersionPackTest, RefreshTakesAValidListWhole) {
    auto pack = Make("media", "refresh3");  // /res/a.png 3, /res/old.png 1
    EXPECT_EQ(RemoteVersion(*pack, "/res/a.png"), 3);

    // A refresh replaces the whole remote table: old.png, which is missing from the new list, is
    // gone rather than kept.
    test::PlaceList("refresh4", files.list);  // /res/a.png 4 only
    pack->RefreshRemoteVersionInfo();
    EXPECT_EQ(RemoteVersion(*pack, "/res/a.png"), 4);
    EXPECT_EQ(RemoteVersion(*pack, "/res/old.png"), -1);

    // A broken or missing list leaves the versions as they were.
    test::LogCapture log;
    // A list with a bad header is rejected with a log line, and the earlier remote versions stay
    // in use.
    test::PlaceList("bad_magic", files.list);
    pack->RefreshRemoteVersionInfo();
    EXPECT_EQ(RemoteVersion(*pack, "/res/a.png"), 4);
    EXPECT_TRUE(log.Contains("previous versions stay"));
    // A missing list file also leaves the remote versions unchanged.
    fs::remove(files.list);
    pack->RefreshRemoteVersionInfo();
    EXPECT_EQ(RemoteVersion(*pack, "/res/a.png"), 4);

    // Refreshing after a clean loads the list again from nothing.
    pack->CleanFireVersionInfo();
    EXPECT_EQ(RemoteVersion(*pack, "/res/a.png"), -1);
    test::PlaceList("refresh4", files.list);
    pack->RefreshRemoteVersionInfo();
    EXPECT_EQ(RemoteVersion(*pack, "/res/a.png"), 4);
}

TEST_P(VersionPackTest, WrittenFilesReadBackWithTheirRow) {
    auto pack = Make("media", nullptr);
    // The body holds a NUL and 0xff, so it would be cut short if any step treated it as a C
    // string.
    const std::string binary("P\0N\xffG", 5);
    ASSERT_TRUE(Write(*pack, "/res/a.bin", binary, 3));
    ASSERT_TRUE(Write(*pack, "/res/sub/empty.txt", "", 1));

    int result = -1;
    EXPECT_EQ(Read(*pack, "/res/a.bin", &result), binary);
    EXPECT_EQ(result, kResLoadOk);
    EXPECT_EQ(Read(*pack, "/res/sub/empty.txt", &result), "");
    EXPECT_EQ(result, kResLoadOk);
    Read(*pack, "/res/missing.bin", &result);
    // A path that was never written is reported as queued, not as an error.
    EXPECT_EQ(result, kResLoadQueued);

    // data_type records which kind of pack wrote the row: 1 for SQLite, 0 for raw.
    const int type = GetParam() == Kind::Sqlite ? 1 : 0;
    test::IndexPeek peek(files.index);
    EXPECT_EQ(peek.Rows("select file_name, version, file_md5, data_type from file_info order by file_name"),
              (std::vector<std::string>{"/res/a.bin|3||" + std::to_string(type),
                                        "/res/sub/empty.txt|1||" + std::to_string(type)}));
    // Raw bodies are plain files below the game root, SQLite bodies are not.
    EXPECT_EQ(fs::exists(game + "/res/a.bin"), GetParam() == Kind::Raw);
    // The raw pack writes into a ".part" file first; no such file may remain after a write
    // succeeds.
    EXPECT_FALSE(fs::exists(game + "/res/a.bin.part"));
}

TEST_P(VersionPackTest, BodyThatCannotBeStoredWritesNoRow) {
    auto pack = Make("media", nullptr);
    ASSERT_TRUE(Write(*pack, "/res/a.png", "first", 1));
    // Make the next body of /res/a.png fail: a folder where the raw pack
    // writes its part file; a trigger that refuses 13-byte SQLite bodies.
    test::IndexPeek peek(files.index);
    // Each failure is set up only for the second body, so the first write of "first" is not
    // affected.
    if (GetParam() == Kind::Raw)
        fs::create_directories(game + "/res/a.png.part");
    else
        ASSERT_TRUE(peek.Exec("create trigger refuse before insert on file_source when length(new.content) = 13 "
                              "begin select raise(abort, 'refused'); end;"));

    test::LogCapture log;
    // The failed write must log, keep the old body and leave the row at version 1: no row is
    // written without its body.
    EXPECT_FALSE(Write(*pack, "/res/a.png", "second body!!", 2));
    EXPECT_GT(log.Count(), 0u);
    EXPECT_EQ(Read(*pack, "/res/a.png"), "first");
    EXPECT_EQ(peek.Rows("select version from file_info"), std::vector<std::string>{"1"});

    // The pack writes on afterwards (no transaction or lock left behind).
    ASSERT_TRUE(Write(*pack, "/res/b.png", "third", 3));
    EXPECT_EQ(Read(*pack, "/res/b.png"), "third");
    EXPECT_EQ(peek.Rows("select version from file_info order by version"), (std::vector<std::string>{"1", "3"}));
}

// The HTTP workers share one pack (and one index connection): a write of one
// must neither join nor undo another's.
TEST_P(VersionPackTest, ConcurrentWritersEachKeepTheirFiles) {
    auto pack = Make("media", nullptr);
    // 4 threads × 25 files give 100 rows. The version t*100+i keeps i < 100, so version % 100
    // gives back i, and with it the body length 100*i.
    constexpr int kThreads = 4, kEach = 25;
    std::vector<std::thread> writers;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string path = "/res/t" + std::to_string(t) + "/" + std::to_string(i);
                // Each thread counts into its own slot, so the failure counters are never shared
                // between threads.
                if (!Write(*pack, path, path + std::string(100 * i, 'x'), t * 100 + i)) ++failures[t];
            }
        });
    }
    for (std::thread& w : writers) w.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));

    // GetDb is the pack's own connection, the one all writers went through.
    const std::vector<DbFileInfo> rows = Sqlite3Tool::CacheFileList(pack->GetDb());
    EXPECT_EQ(rows.size(), static_cast<size_t>(kThreads * kEach));
    for (const DbFileInfo& row : rows) {
        const int i = row.version % 100;
        // Each body is its path followed by 100*i 'x's, so a body swapped between two writers or
        // cut short would not match.
        EXPECT_EQ(Read(*pack, row.file_name), row.file_name + std::string(100 * i, 'x'));
    }
}

INSTANTIATE_TEST_SUITE_P(Packs, VersionPackTest, testing::Values(Kind::Raw, Kind::Sqlite),
                         [](const testing::TestParamInfo<Kind>& info) {
                             // Names the instances "Raw" and "Sqlite" in the test names instead of
                             // the default 0 and 1.
                             return info.param == Kind::Raw ? "Raw" : "Sqlite";
                         });

}  // namespace
}  // namespace kite
