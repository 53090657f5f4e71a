// The loose-file pack: which paths it claims, how it reads and writes below
// the game and temporary roots, and what it reports of versions.
#include <gtest/gtest.h>

#include <filesystem>

#include "kite/resource/developfilepack.h"
#include "kite/resource/memtool.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

// Zeroes every other field of the record, and snprintf cuts an overlong path to fit the array
// while still ending it in a NUL.
RealPathInfo PathInfo(const char* path) {
    RealPathInfo info = {};
    std::snprintf(info.path, sizeof info.path, "%s", path);
    return info;
}

class DevelopFilePackTest : public testing::Test {
protected:
    // Every test starts from the game root dir/game, the temporary root dir/cache and the two
    // roots /res/ and /scripts/. Tests that need other roots replace the list.
    DevelopFilePackTest() : pack("loose", dir / "game", dir / "cache") {
        pack.SetVirtualRootPathList({"/res/", "/scripts/"});
    }
    test::ScratchDir dir;
    DevelopFilePack pack;
};

// The cases show that only the path is lower-cased before the prefix test. "/RES/a.png" is
// claimed, but a stored "/Res/" matches neither case. An empty root claims nothing, while "/res"
// without a slash claims "/res/a.png".
TEST_F(DevelopFilePackTest, ClaimsPathsByLowerCasedPrefix) {
    const struct {
        std::vector<std::string> roots;
        const char* path;
        bool claimed;
    } cases[] = {
        {{"/res/", "/scripts/"}, "/RES/a.png", true},
        {{"/res/", "/scripts/"}, "/scripts/x.lua", true},
        {{"/res/", "/scripts/"}, "/other/a.png", false},
        {{"/res/", "/scripts/"}, "/res", false},  // shorter than the root
        {{"/Res/"}, "/Res/a.png", false},         // roots are compared as stored
        {{"/Res/"}, "/res/a.png", false},
        {{""}, "/res/a.png", false},
        {{"", "/res"}, "/res/a.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each call replaces the whole root list, so no case sees roots left over from an earlier
        // one.
        pack.SetVirtualRootPathList(c.roots);
        EXPECT_EQ(pack.IsFileInPack(c.path), c.claimed);
    }
}

TEST_F(DevelopFilePackTest, ReadsFilesBelowTheirRoot) {
    dir.Write("game/res/a.png", "PNGDATA");
    dir.Write("game/res/empty.txt", "");
    dir.Write("cache/x/y.jpg", "JPG");
    // A folder given a file's name opens but cannot be read whole, so it lands in the failing case
    // below.
    std::filesystem::create_directories(dir / "game/res/folder.png");

    // A missing file is reported as queued rather than failed. An empty file is ok yet has no
    // buffer. "/%tmp%/" maps the read to the temporary root, so "/%tmp%/x/y.jpg" reads
    // cache/x/y.jpg.
    const struct {
        const char* path;
        int result;
        const char* bytes;  // null: no buffer
        const char* log;    // a line the read writes, or null
    } cases[] = {
        {"/res/a.png", kResLoadOk, "PNGDATA", nullptr},
        {"/res/missing.png", kResLoadQueued, nullptr, nullptr},
        {"/res/empty.txt", kResLoadOk, nullptr, nullptr},
        {"/%tmp%/x/y.jpg", kResLoadOk, "JPG", nullptr},
        {"/res/folder.png", kResLoadFailed, nullptr, "short read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        test::LogCapture log;
        ResLoadInfo info = pack.ReadFile(PathInfo(c.path));
        EXPECT_EQ(info.load_result, c.result);
        // Every result carries back the path it was asked for, whatever the outcome.
        EXPECT_STREQ(info.path_info.path, c.path);
        if (c.bytes) {
            ASSERT_NE(info.data, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(info.data), info.data_len), c.bytes);
            // The buffer holds one byte past data_len, and that byte is zero, so the data can also
            // be used as a C string.
            EXPECT_EQ(info.data[info.data_len], 0);
        } else {
            EXPECT_EQ(info.data, nullptr);
            EXPECT_EQ(info.data_len, 0);
        }
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log));
        }
        MemTool::FreeResLoadInfo(info);
    }
}

// A small file is read in one call, a larger one after asking its size:
// the sizes around the switch come back whole, byte for byte.
TEST_F(DevelopFilePackTest, ReadsFilesOfEverySizeWhole) {
    // All four sizes write the same file in turn. The byte pattern depends on the size, so a stale
    // file would not match: byte 0 is 24 for 65535 (65535 % 251) and 25 for 65536.
    for (size_t size : {size_t{65535}, size_t{65536}, size_t{65537}, size_t{300001}}) {
        SCOPED_TRACE(size);
        std::string body(size, '\0');
        for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 131 + size) % 251);
        dir.Write("game/res/sized.bin", body);
        ResLoadInfo info = pack.ReadFile(PathInfo("/res/sized.bin"));
        ASSERT_EQ(info.load_result, kResLoadOk);
        ASSERT_EQ(info.data_len, static_cast<int>(size));
        // EXPECT_TRUE is used on the comparison so that a failure does not print two bodies of up
        // to 300001 bytes.
        EXPECT_TRUE(std::string(reinterpret_cast<char*>(info.data), size) == body);
        EXPECT_EQ(info.data[info.data_len], 0);
        MemTool::FreeResLoadInfo(info);
    }
}

TEST_F(DevelopFilePackTest, WritesBelowTheGameRootAtTheUnchangedPath) {
    const unsigned char body[] = {'n', 'e', 'w'};
    dir.Write("game/res/old.png", "a much longer old body");

    // The missing folders deep and er are created. The version 7 and the text "ignored" leave the
    // written bytes unchanged.
    EXPECT_TRUE(pack.WriteFile(PathInfo("/res/deep/er/a.png"), body, 3, 7, "ignored"));
    EXPECT_EQ(test::ScratchDir::ReadAll(dir / "game/res/deep/er/a.png"), "new");

    // A shorter body replaces the old file entirely, with no tail of the old 22 bytes left behind.
    EXPECT_TRUE(pack.WriteFile(PathInfo("/res/old.png"), body, 3, 0, ""));
    EXPECT_EQ(test::ScratchDir::ReadAll(dir / "game/res/old.png"), "new");

    // The temporary marker is not honoured when writing.
    EXPECT_TRUE(pack.WriteFile(PathInfo("/%tmp%/t.png"), body, 3, 0, ""));
    EXPECT_TRUE(std::filesystem::exists(dir / "game/%tmp%/t.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "cache/t.png"));

    // A null buffer of length 0 still creates an empty file.
    EXPECT_TRUE(pack.WriteFile(PathInfo("/res/empty.png"), nullptr, 0, 0, ""));
    EXPECT_TRUE(std::filesystem::exists(dir / "game/res/empty.png"));
    EXPECT_EQ(std::filesystem::file_size(dir / "game/res/empty.png"), 0u);
}

TEST_F(DevelopFilePackTest, FailedWritesReportFalse) {
    const unsigned char body[16] = {};
    dir.Write("game/res/file", "x");  // a file where a folder is needed
    // One part of the path is an existing file, so the folder cannot be made and the write reports
    // false.
    EXPECT_FALSE(pack.WriteFile(PathInfo("/res/file/a.png"), body, 16, 0, ""));

    test::LogCapture log;
    {
        // The limit caps files at 4 bytes until the closing brace, which cuts the 16-byte write
        // short.
        test::FileSizeLimit limit(4);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(pack.WriteFile(PathInfo("/res/big.png"), body, 16, 0, ""));
    }
    EXPECT_TRUE(log.Contains("fwrite [/res/big.png]"));
}

TEST_F(DevelopFilePackTest, VersionsAreAlwaysZeroAndRemoteAlwaysThere) {
    dir.Write("game/res/a.png", "x");
    dir.Write("cache/t.png", "x");
    const struct {
        const char* path;
        bool local;
    } cases[] = {{"/res/a.png", true}, {"/res/missing.png", false}, {"/%tmp%/t.png", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each output starts at a value the call must overwrite, such as localExist set to the
        // opposite of what is expected. This proves every one is assigned, while md5 shows it is
        // never touched.
        bool localExist = !c.local, remoteExist = false, listLoaded = true;
        int localVersion = -1, remoteVersion = -1;
        std::string md5 = "kept";
        // The /%tmp%/ case exists under the temporary root, yet it is reported as not local.
        pack.QueryVersionInfo(PathInfo(c.path), localExist, localVersion, md5, remoteExist,
                              remoteVersion, listLoaded);
        EXPECT_EQ(localExist, c.local);
        EXPECT_EQ(localVersion, 0);
        EXPECT_TRUE(remoteExist);
        EXPECT_EQ(remoteVersion, 0);
        EXPECT_FALSE(listLoaded);
        EXPECT_EQ(md5, "kept");
    }
}

}  // namespace
}  // namespace kite
