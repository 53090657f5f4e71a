// The pack index: its schema, its rows and bodies, and what happens to an
// index it cannot use.
#include <gtest/gtest.h>

#include <filesystem>

#include "kite/resource/memtool.h"
#include "kite/resource/sqlite3tool.h"
#include "tests/kite/resource/pack_test_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

namespace fs = std::filesystem;
using test::IndexPeek;

// Closes the connection at the end of the scope.
struct Db {
    explicit Db(sqlite3* d) : db(d) {}
    ~Db() { Sqlite3Tool::CloseDb(db); }
    sqlite3* db;
};

// The texts SQLite keeps of the schema: those the index is made with, their
// first two keywords upper-cased and the final ";" gone.
const std::vector<std::string> kSchemaRows = {
    "index|hash_info|CREATE UNIQUE INDEX hash_info ON file_info(hash0 ASC, hash1 ASC, hash2 ASC)",
    "index|hash_info_src|CREATE UNIQUE INDEX hash_info_src ON file_source(hash0 ASC, hash1 ASC, hash2 ASC)",
    "table|file_info|CREATE TABLE file_info(hash0 integer,hash1 integer,hash2 integer,version integer,"
    "file_name char(256),file_md5 char(33),data_type integer)",
    "table|file_source|CREATE TABLE file_source(hash0 integer,hash1 integer,hash2 integer,content blob,"
    "data_len integer)",
    "table|own_version|CREATE TABLE own_version(version integer)",
};

TEST(Sqlite3ToolTest, NewIndexHasTheSchemaAndVersionTwo) {
    test::ScratchDir dir;
    const std::string path = dir / "pack/dbpack/new.pzdb";
    {
        Db db(Sqlite3Tool::OpenOrCreateDb(path));
        ASSERT_NE(db.db, nullptr);
        int version = 0;
        EXPECT_TRUE(Sqlite3Tool::QueryDbVersionInfo(db.db, version));
        EXPECT_EQ(version, 2);
    }
    IndexPeek peek(path);
    EXPECT_EQ(peek.Rows("select type, name, sql from sqlite_master order by type, name"), kSchemaRows);
    EXPECT_EQ(peek.Rows("select version from own_version"), std::vector<std::string>{"2"});
    EXPECT_EQ(peek.Rows("select count(*) from file_info"), std::vector<std::string>{"0"});
    EXPECT_EQ(peek.Rows("select count(*) from file_source"), std::vector<std::string>{"0"});
    EXPECT_EQ(peek.Rows("pragma journal_mode"), std::vector<std::string>{"wal"});
}

TEST(Sqlite3ToolTest, RowsReplaceByHashAndKeepTheirHashBits) {
    test::ScratchDir dir;
    const std::string path = dir / "index.pzdb";
    // /res/ui/a.png hashes to ace711ed ca533950 855e8a71: every part has its
    // top bit set and is stored negative.
    const PathHashInfo top = test::PathInfo("/res/ui/a.png").hash;
    ASSERT_EQ(top.hash0, 0xace711edu);
    {
        Db db(Sqlite3Tool::OpenOrCreateDb(path));
        ASSERT_NE(db.db, nullptr);
        EXPECT_TRUE(Sqlite3Tool::UpdateFileVersionInfo(db.db, {top, 3, "/res/ui/a.png", "", 0}));
        EXPECT_TRUE(Sqlite3Tool::UpdateFileVersionInfo(db.db, {top, 4, "/res/ui/a.png", "d41d8cd9", 1}));
    }
    // Reopened: the rows stay, the second write has replaced the first.
    Db db(Sqlite3Tool::OpenOrCreateDb(path));
    ASSERT_NE(db.db, nullptr);
    EXPECT_FALSE(fs::exists(path + ".old"));
    const std::vector<DbFileInfo> rows = Sqlite3Tool::CacheFileList(db.db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].hash_info, top);
    EXPECT_EQ(rows[0].version, 4);
    EXPECT_EQ(rows[0].file_name, "/res/ui/a.png");
    EXPECT_EQ(rows[0].file_md5, "d41d8cd9");
    EXPECT_EQ(rows[0].data_type, 1);

    int version = 0;
    std::string md5;
    EXPECT_TRUE(Sqlite3Tool::QueryFileVersionByHashInfo(db.db, top, version, md5));
    EXPECT_EQ(version, 4);
    version = 99;
    EXPECT_FALSE(Sqlite3Tool::QueryFileVersionByHashInfo(db.db, test::PathInfo("/res/absent").hash, version, md5));
    EXPECT_EQ(version, 0);

    IndexPeek peek(path);
    EXPECT_EQ(peek.Rows("select hash0, hash1, hash2 from file_info"),
              std::vector<std::string>{"-1394142739|-900515504|-2057401743"});
}

TEST(Sqlite3ToolTest, BodyLengthIsTheBlobsOwn) {
    test::ScratchDir dir;
    const std::string path = dir / "index.pzdb";
    Db db(Sqlite3Tool::OpenOrCreateDb(path));
    ASSERT_NE(db.db, nullptr);
    const PathHashInfo full = test::PathInfo("/res/full.bin").hash;
    const PathHashInfo empty = test::PathInfo("/res/empty.bin").hash;
    const unsigned char bytes[] = {'a', 0, 'b', 0xff};
    ASSERT_TRUE(Sqlite3Tool::UpdateFileDataInfo(db.db, full, bytes, 4));
    ASSERT_TRUE(Sqlite3Tool::UpdateFileDataInfo(db.db, empty, nullptr, 0));
    // A data_len that lies must not decide how much is copied.
    IndexPeek peek(path);
    ASSERT_TRUE(peek.Exec("update file_source set data_len = 100000"));

    ResLoadInfo info;
    info.load_result = 7;
    ASSERT_TRUE(Sqlite3Tool::QueryFileResFromDb(db.db, full, info));
    EXPECT_EQ(info.load_result, kResLoadOk);
    ASSERT_EQ(info.data_len, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.data), 4), std::string("a\0b\xff", 4));
    MemTool::FreeResLoadInfo(info);

    ResLoadInfo none;
    none.load_result = 7;
    ASSERT_TRUE(Sqlite3Tool::QueryFileResFromDb(db.db, empty, none));
    EXPECT_EQ(none.load_result, kResLoadOk);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.data_len, 0);

    ResLoadInfo absent;
    absent.load_result = 7;
    EXPECT_FALSE(Sqlite3Tool::QueryFileResFromDb(db.db, test::PathInfo("/res/x").hash, absent));
    EXPECT_EQ(absent.load_result, 7);
}

// An index the engine cannot use is moved aside whole, and a fresh one is in
// use at once.
TEST(Sqlite3ToolTest, UnusableIndexIsSetAsideAndReplaced) {
    const struct {
        const char* name;
        const char* make;  // SQL run on a new database at the path, or null
        const char* garbage;  // bytes written to the path instead, or null
        const char* oldCheck;  // query on the set-aside file and its answer
        const char* oldAnswer;
    } cases[] = {
        {"version one",
         "create table own_version(version integer); insert into own_version values(1);"
         "create table file_info(hash0 integer, version integer); insert into file_info values(1, 5);",
         nullptr, "select version from file_info", "5"},
        {"no version table", "create table file_info(hash0 integer); insert into file_info values(9);", nullptr,
         "select hash0 from file_info", "9"},
        {"no version row", "create table own_version(version integer);", nullptr,
         "select count(*) from own_version", "0"},
        {"not a database", nullptr, "this is not an index, just some text long enough to be a header", nullptr,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDir dir;
        const std::string path = dir / "pack/rawpack/media.pzdb";
        if (c.make) {
            fs::create_directories(dir / "pack/rawpack");
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(raw, c.make, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        } else {
            dir.Write("pack/rawpack/media.pzdb", c.garbage);
        }

        test::LogCapture log;
        Db db(Sqlite3Tool::OpenOrCreateDb(path));
        ASSERT_NE(db.db, nullptr);
        EXPECT_TRUE(log.Contains("set aside as " + path + ".old"));
        // The connection handed back is the fresh index, ready for rows.
        int version = 0;
        EXPECT_TRUE(Sqlite3Tool::QueryDbVersionInfo(db.db, version));
        EXPECT_EQ(version, 2);
        EXPECT_TRUE(Sqlite3Tool::UpdateFileVersionInfo(db.db, {test::PathInfo("/a").hash, 1, "/a", "", 0}));
        EXPECT_EQ(Sqlite3Tool::CacheFileList(db.db).size(), 1u);

        ASSERT_TRUE(fs::exists(path + ".old"));
        if (c.oldCheck) {
            EXPECT_EQ(IndexPeek(path + ".old").Rows(c.oldCheck), std::vector<std::string>{c.oldAnswer});
        } else {
            EXPECT_EQ(test::ScratchDir::ReadAll(path + ".old"), c.garbage);
        }
    }
}

TEST(Sqlite3ToolTest, IndexThatCannotBeMadeIsReportedAndNothingIsTouched) {
    test::ScratchDir dir;
    // A file where the index's folder should be: not even root can create it.
    dir.Write("pack", "a file in the way");
    test::LogCapture log;
    EXPECT_EQ(Sqlite3Tool::OpenOrCreateDb(dir / "pack/dbpack/x.pzdb"), nullptr);
    EXPECT_TRUE(log.Contains("cannot open index"));
    EXPECT_EQ(test::ScratchDir::ReadAll(dir / "pack"), "a file in the way");

    // A folder at the index's own path is left alone too.
    fs::create_directories(dir / "folder.pzdb/keep");
    EXPECT_EQ(Sqlite3Tool::OpenOrCreateDb(dir / "folder.pzdb"), nullptr);
    EXPECT_TRUE(fs::exists(dir / "folder.pzdb/keep"));
    EXPECT_FALSE(fs::exists(dir / "folder.pzdb.old"));

    // And every operation on no index answers false.
    int version = 5;
    std::string md5;
    EXPECT_FALSE(Sqlite3Tool::QueryFileVersionByHashInfo(nullptr, {1, 2, 3}, version, md5));
    EXPECT_FALSE(Sqlite3Tool::UpdateFileVersionInfo(nullptr, {{1, 2, 3}, 1, "/a", "", 0}));
    EXPECT_TRUE(Sqlite3Tool::CacheFileList(nullptr).empty());
}

}  // namespace
}  // namespace kite
