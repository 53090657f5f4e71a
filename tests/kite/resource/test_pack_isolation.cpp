// The SQLite pack under concurrent use:
//   - while a write holds its transaction open, readers on two other threads
//     see only committed files, both before and after the write is rolled
//     back, and see a committed write at once;
//   - registering a pack name a second time reuses the pack: its index is
//     not opened again (counted through the index's open hook).
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>

#include "kite/resource/CCResService.h"
#include "kite/resource/basefilepack.h"
#include "kite/resource/memtool.h"
#include "kite/resource/sqlitefilepack.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

RealPathInfo PathInfo(const std::string& path) { return ResService::GetRealPathInfo(path); }

// Exposes the write hooks, so a test can hold a transaction open.
class HeldWritePack : public SqliteFilePack {
public:
    using SqliteFilePack::SqliteFilePack;
    void Begin() { PreWriteHandle(); }
    // Body and row inside the open write.
    bool Store(const std::string& path, const std::string& body) {
        const RealPathInfo info = PathInfo(path);
        DbFileInfo row;
        row.hash_info = info.hash;
        row.version = 9;
        row.file_name = path;
        row.data_type = kDataTypeBlob;
        return WriteImpl(info, reinterpret_cast<const unsigned char*>(body.data()), static_cast<int>(body.size())) &&
               Sqlite3Tool::UpdateFileVersionInfo(GetDb(), row);
    }
    void Rollback() { WriteFailedHandle(); }
};

// What a reader sees of a path: its body ("" when not in the pack) and its
// local version (-1 when none).
struct Seen {
    std::string body;
    int version = -1;
    bool operator==(const Seen& o) const { return body == o.body && version == o.version; }
};
void PrintTo(const Seen& s, std::ostream* os) { *os << '"' << s.body << "\" version " << s.version; }

Seen Look(VersionFilePack& pack, const std::string& path) {
    Seen seen;
    ResLoadInfo info = pack.ReadFile(PathInfo(path));
    if (info.load_result == kResLoadOk && info.data)
        seen.body.assign(reinterpret_cast<const char*>(info.data), static_cast<size_t>(info.data_len));
    MemTool::FreeResLoadInfo(info);
    bool local = false, remote = false, listed = false;
    int localVersion = 0, remoteVersion = 0;
    std::string md5;
    pack.QueryVersionInfo(PathInfo(path), local, localVersion, md5, remote, remoteVersion, listed);
    if (local) seen.version = localVersion;
    return seen;
}

// Looks at the two paths from two threads of their own at once.
void LookFromTwoThreads(VersionFilePack& pack, Seen out[2][2]) {
    auto reader = [&pack](Seen* row) {
        row[0] = Look(pack, "/res/committed.bin");
        row[1] = Look(pack, "/res/pending.bin");
    };
    std::thread a(reader, out[0]);
    std::thread b(reader, out[1]);
    a.join();
    b.join();
}

TEST(PackIsolation, ReadersOnOtherThreadsSeeOnlyCommittedFiles) {
    test::ScratchDir dir;
    const auto files = ResService::GetVersionPackFiles(dir.path(), "shop", true);
    HeldWritePack pack("shop", files.index, files.list);
    ASSERT_NE(pack.GetDb(), nullptr);
    const std::string committed = "committed body";
    ASSERT_TRUE(pack.WriteFile(PathInfo("/res/committed.bin"),
                               reinterpret_cast<const unsigned char*>(committed.data()),
                               static_cast<int>(committed.size()), 3, ""));
    const Seen before{committed, 3};
    const Seen absent{"", -1};

    // Open transaction: one new file, and the committed one rewritten.
    pack.Begin();
    const bool stored = pack.Store("/res/pending.bin", "pending body") &&
                        pack.Store("/res/committed.bin", "rewritten body");
    Seen during[2][2];
    LookFromTwoThreads(pack, during);
    pack.Rollback();
    ASSERT_TRUE(stored);
    Seen after[2][2];
    LookFromTwoThreads(pack, after);
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(during[t][0], before);
        EXPECT_EQ(during[t][1], absent);
        EXPECT_EQ(after[t][0], before);
        EXPECT_EQ(after[t][1], absent);
    }

    // A committed write is seen at once by every reader.
    const std::string body = "now committed";
    ASSERT_TRUE(pack.WriteFile(PathInfo("/res/pending.bin"), reinterpret_cast<const unsigned char*>(body.data()),
                               static_cast<int>(body.size()), 4, ""));
    Seen committedNow[2][2];
    LookFromTwoThreads(pack, committedNow);
    for (int t = 0; t < 2; ++t) EXPECT_EQ(committedNow[t][1], (Seen{body, 4}));
}

std::atomic<int> g_opens{0};
void CountOpen(const std::string&) { g_opens.fetch_add(1); }

TEST(PackIsolation, RegisteringANameAgainReusesThePack) {
    test::ScratchDir dir;
    auto* service = new ResService(1);
    service->SetGameRootPath(dir / "game");
    service->SetGameTempRootPath(dir / "cache");
    g_opens = 0;
    Sqlite3Tool::SetOpenHook(&CountOpen);
    const struct {
        const char* name;
        bool sqlite;
    } cases[] = {{"shop", true}, {"media", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int opensBefore = g_opens.load();
        for (int i = 0; i < 3; ++i) {
            if (c.sqlite)
                service->AddSqliteFilePack("/res", c.name);
            else
                service->AddRawFilePack("/other", c.name);
        }
        EXPECT_EQ(g_opens.load() - opensBefore, 1);
    }
    Sqlite3Tool::SetOpenHook(nullptr);
    service->release();
}

}  // namespace
}  // namespace kite
