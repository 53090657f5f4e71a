// PathTool: canonical text, the path hash against known answers, joining and
// splitting, and the whole-file save.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kite/common/CCDataEncrypt.h"
#include "kite/resource/pathtool.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using test::FileSizeLimit;
using test::LogCapture;
using test::ScratchDir;

// Each case is run through both overloads, the C string and the std::string one, so the two entry
// points must give the same text for every input.
TEST(PathTool, NormalizePath) {
    struct Case {
        const char* in;
        const char* out;
    };
    // As the table shows, leading ordinary spaces are trimmed, backslashes become slashes, runs of
    // slashes collapse to one and a leading slash is added, so empty input gives "/"; nothing else
    // in the text is touched.
    const Case cases[] = {
        {"  res\\ui//a.png", "/res/ui/a.png"},
        {"", "/"},
        {"res/", "/res/"},
        {"a\\b", "/a/b"},
        {"//a", "/a"},
        {" /x", "/x"},
        {"/a/", "/a/"},
        {"\\\\/a", "/a"},
        {"\tx", "/\tx"},                       // tabs are no spaces
        {"/Res/./../A b ", "/Res/./../A b "},  // case, dots, inner and trailing spaces stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(PathTool::NormalizePath(c.in), c.out);
        EXPECT_EQ(PathTool::NormalizePath(std::string(c.in)), c.out);
    }
}

TEST(PathTool, NormalizePathCutsLongInputAt255) {
    LogCapture log;
    // "/" plus 254 characters is exactly 255, the longest result that passes unchanged and logs
    // nothing.
    const std::string fits = "/" + std::string(254, 'a');
    EXPECT_EQ(PathTool::NormalizePath(fits), fits);
    EXPECT_EQ(log.Count(), 0u);

    // 300 characters with no leading slash: the slash is added, then the text is cut to 255,
    // leaving 254 'b' behind it, with exactly one warning logged.
    const std::string longPath = std::string(300, 'b');
    const std::string cut = PathTool::NormalizePath(longPath);
    EXPECT_EQ(cut, "/" + std::string(254, 'b'));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Lines()[0].level, kLogWarning);
    EXPECT_TRUE(log.Contains("cut to 255 characters"));
}

TEST(PathTool, PathHashKnownAnswers) {
    struct Case {
        const char* text;
        PathHashInfo hash;
    };
    // Fixed expected triples; any change to the hash table or to how the text is walked breaks
    // these.
    const Case cases[] = {
        {"/res/ui/a.png", {0xACE711ED, 0xCA533950, 0x855E8A71}},
        {"", {0x7FED7FED, 0x7FED7FED, 0x7FED7FED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PathHashInfo h = PathTool::GetPathHashInfo(c.text);
        EXPECT_EQ(h.hash0, c.hash.hash0);
        EXPECT_EQ(h.hash1, c.hash.hash1);
        EXPECT_EQ(h.hash2, c.hash.hash2);
    }
}

// GetPathHashInfo walks the text once for all three types; it must agree
// with HashString of each type, and with DataEncrypt's copy of the table.
TEST(PathTool, PathHashMatchesEachHashType) {
    // The texts differ only in case, leading slash or non-ASCII UTF-8 bytes, and the inner loop
    // requires all five results to differ, so the hash may neither fold case nor drop a leading
    // slash.
    const std::string texts[] = {"/res/a.png", "/RES/a.png", "res/a.png", "/x", "/\xC3\xA9t\xC3\xA9"};
    std::vector<PathHashInfo> seen;
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        const PathHashInfo h = PathTool::GetPathHashInfo(t);
        EXPECT_EQ(h.hash0, PathTool::HashString(0, t));
        EXPECT_EQ(h.hash1, PathTool::HashString(1, t));
        EXPECT_EQ(h.hash2, PathTool::HashString(2, t));
        EXPECT_EQ(h.hash1, DataEncrypt::HashString(1, t));
        for (const PathHashInfo& other : seen) EXPECT_NE(h, other) << "case and leading slash count";
        seen.push_back(h);
    }
}

// Type 5 is refused with 0 and a log line naming the type, while type 4 still hashes to something
// other than 0.
TEST(PathTool, HashTypeOutsideTheTableIsRefused) {
    LogCapture log;
    EXPECT_EQ(PathTool::HashString(5, "/a"), 0u);
    EXPECT_TRUE(log.Contains("hash type 5"));
    EXPECT_NE(PathTool::HashString(4, "/a"), 0u);
}

// Eight threads hash at once; each must get the same known triple as the single-threaded test, so
// any setup done on first use must never be seen half-done.
TEST(PathTool, ThreadsHashingFirstAllSeeOneTable) {
    std::vector<PathHashInfo> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = PathTool::GetPathHashInfo("/res/ui/a.png"); });
    for (std::thread& t : threads) t.join();
    for (const PathHashInfo& h : results) EXPECT_EQ(h, (PathHashInfo{0xACE711ED, 0xCA533950, 0x855E8A71}));
}

// The comparison is lexicographic over hash0, hash1, hash2 as unsigned values: 0xFFFFFFFF sorts
// after 1 and 0x80000000 after 1, which signed comparison would reverse; equal triples are not
// less.
TEST(PathHashInfo, OrdersAsAnUnsignedTriple) {
    struct Case {
        PathHashInfo a, b;
        bool less;
    };
    const Case cases[] = {
        {{1, 4, 9}, {1, 5, 0}, true},
        {{1, 5, 0}, {1, 4, 9}, false},
        {{0xFFFFFFFF, 0, 0}, {1, 0, 0}, false},
        {{1, 0, 0}, {0xFFFFFFFF, 0, 0}, true},
        {{2, 2, 1}, {2, 2, 0x80000000}, true},
        {{3, 3, 3}, {3, 3, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.hash0 << "," << c.a.hash1 << "," << c.a.hash2);
        EXPECT_EQ(c.a < c.b, c.less);
    }
}

TEST(PathTool, SplittingOperations) {
    struct Case {
        const char* path;
        const char* parent;
        const char* directory;
        const char* workPath;
        const char* ext;
    };
    // The extension is whatever follows the last dot in the whole text, not just in the file name,
    // so "dir.old/file" gives "old/file"; "/c.png" has an empty parent but "/" as its directory.
    const Case cases[] = {
        {"/a/b/c.png", "/a/b", "/a/b/", "/a/b/c.png", "png"},
        {"/c.png", "", "/", "/c.png", "png"},
        {"c.png", "", "", "c.png", "png"},
        {"a\\b\\c", "a/b", "a/b/", "a/b/c", ""},
        {"/a/", "/a", "/a/", "/a", ""},
        {"dir.old/file", "dir.old", "dir.old/", "dir.old/file", "old/file"},
        {"a.tar.gz", "", "", "a.tar.gz", "gz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathTool::GetParentPath(c.path), c.parent);
        EXPECT_EQ(PathTool::GetDirectory(c.path), c.directory);
        EXPECT_EQ(PathTool::NormalieWorkPath(c.path), c.workPath);
        EXPECT_EQ(PathTool::GetFileExtName(c.path), c.ext);
    }
    // TrimSlash collapses a doubled leading slash but keeps a trailing one.
    EXPECT_EQ(PathTool::TrimSlash("//a"), "/a");
    EXPECT_EQ(PathTool::TrimSlash("a/"), "a/");
    EXPECT_EQ(PathTool::TrimSlash(""), "");
}

TEST(PathTool, BreakPaths) {
    using V = std::vector<std::string>;
    struct Case {
        const char* path;
        V segments;
    };
    // Both slash kinds split and empty segments are dropped, yet an empty input gives one empty
    // segment while "///" gives none; "." and ".." stay as plain segments.
    const Case cases[] = {
        {"/a//b/", {"a", "b"}},
        {"", {""}},
        {"///", {}},
        {"a\\b/c", {"a", "b", "c"}},
        {"./..", {".", ".."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathTool::BreakPaths(c.path), c.segments);
    }
    // A leading empty segment turns into the leading slash; an empty vector gives an empty string,
    // not "/".
    EXPECT_EQ(PathTool::GeneratePathFromStrVec({"", "a", "b"}), "/a/b");
    EXPECT_EQ(PathTool::GeneratePathFromStrVec({}), "");
}

TEST(PathTool, CombinePath) {
    struct Case {
        const char* base;
        const char* relative;
        const char* out;
    };
    // Only the relative part has its "." and ".." resolved; the base is kept as written, as
    // "/a/../b" shows, and a leading slash on the relative part does not make it absolute.
    const Case cases[] = {
        {"/root/dir", "a/../b/./c.png", "/root/dir/b/c.png"},
        {"/root", "", "/root/"},
        {"", "x", "/x"},
        {"/a/../b", "c", "/a/../b/c"},
        {"root/", "/x", "root/x"},
        {"C:\\games\\kite", "res\\a.png", "C:/games/kite/res/a.png"},
        // ".." stops at the base's first segment: an absolute base stays
        // absolute, a relative one keeps its first folder.
        {"/a", "../../x", "/x"},
        {"a", "../../../b", "a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.relative);
        EXPECT_EQ(PathTool::CombinePath(c.base, c.relative), c.out);
    }
}

TEST(PathTool, FileQueries) {
    ScratchDir dir;
    const std::string file = dir.Write("f.bin", "12345");
    // Preset to 77 so the failed query below proves GetFileSize writes 0 rather than leaving the
    // value alone.
    uint32_t size = 77;
    EXPECT_TRUE(PathTool::IsFileExsit(file));
    // A directory also counts as existing.
    EXPECT_TRUE(PathTool::IsFileExsit(dir.path()));
    EXPECT_TRUE(PathTool::GetFileSize(file, size));
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(PathTool::DeleteFile(file));
    EXPECT_FALSE(PathTool::IsFileExsit(file));
    EXPECT_FALSE(PathTool::GetFileSize(file, size));
    EXPECT_EQ(size, 0u);
    // Deleting a file that is already gone returns false.
    EXPECT_FALSE(PathTool::DeleteFile(file));
}

TEST(PathTool, SaveDataToFileReplacesAndMakesFolders) {
    ScratchDir dir;
    const std::string path = dir / "new/deep/f.bin";
    // The second, shorter save must leave only "second", so the file is replaced rather than
    // overwritten in place; the missing folders new/deep are created first.
    EXPECT_TRUE(PathTool::SaveDataToFile(path, "first version", 13));
    EXPECT_TRUE(PathTool::SaveDataToFile(path, "second", 6));
    EXPECT_EQ(ScratchDir::ReadAll(path), "second");
    // A null buffer with length 0 still produces an empty file.
    EXPECT_TRUE(PathTool::SaveDataToFile(dir / "empty.bin", nullptr, 0));
    EXPECT_EQ(ScratchDir::ReadAll(dir / "empty.bin"), "");
}

TEST(PathTool, SaveDataToFileReportsFailures) {
    ScratchDir dir;
    dir.Write("occupied/inside.txt", "x");  // a folder that cannot be removed
    const std::string blocker = dir.Write("plain.txt", "x");

    // The target is a folder with content: the save fails and the folder's file survives.
    EXPECT_FALSE(PathTool::SaveDataToFile(dir / "occupied", "data", 4));
    EXPECT_EQ(ScratchDir::ReadAll(dir / "occupied/inside.txt"), "x");

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(PathTool::SaveDataToFile(blocker + "/under/a.bin", "data", 4));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "error write to file " + blocker + "/under/a.bin\n");
}

// A write that falls short (here: the file-size limit) must not be taken
// for a saved file.
TEST(PathTool, SaveDataToFileShortWriteIsAFailure) {
    ScratchDir dir;
    LogCapture log;
    // 64 KiB against a 1024-byte limit, so the write stops short of the full length.
    const std::string data(64 * 1024, 'z');
    bool saved = true;
    {
        // The limit object lives only inside this block, so the checks after it run without the
        // limit.
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        saved = PathTool::SaveDataToFile(dir / "big.bin", data.data(), data.size());
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(log.Contains("SaveDataToFile"));
}

}  // namespace
}  // namespace kite
