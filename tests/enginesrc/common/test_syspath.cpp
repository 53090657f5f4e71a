/*
 * Tests SysPath on a real file system. It covers the string edits Up, Down and SplitFileName, and
 * CreateDir and CreateFileByPath building folder chains from paths that mix '/' and '\\'. It also
 * covers GetFilesByDir splitting a folder's names into files and folders, with a cap on each. File
 * system cases run inside a ScratchDir, where root / "name" gives a path below it. IsFolder and
 * FileSize use stat, which follows symbolic links.
 */
#include "enginesrc/common/syspath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

using kite::test::ScratchDir;

namespace {

// A path that stat cannot reach counts as no folder.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Returns -1 for a missing path, so a missing file differs from an empty one of size 0.
off_t FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(SysPath, UpCutsAtTheLastSeparatorOfEitherKind) {
    struct Case {
        const char* path;
        bool cut;
        const char* after;
    };
    // Up cuts at the last separator of either kind. "a/b/" loses only its trailing '/', and
    // "a/b\\c" cuts at the backslash. "/abc" cuts at index 0, leaving "". A path with no separator
    // returns false and stays unchanged.
    const Case cases[] = {
        {"a/b/c", true, "a/b"}, {"a/b/", true, "a/b"}, {"a\\b", true, "a"},
        {"a/b\\c", true, "a/b"}, {"/abc", true, ""},   {"abc", false, "abc"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string p = c.path;
        EXPECT_EQ(c.cut, SysPath::Up(p));
        EXPECT_EQ(c.after, p);
    }
    std::string p = "logs";
    // Down joins with '/', whatever separators the path already has.
    SysPath::Down(p, "client.log");
    EXPECT_EQ("logs/client.log", p);
}

TEST(SysPath, SplitFileNameTakesTheLastDotAnywhere) {
    struct Case {
        const char* path;
        bool split;
        const char* name;
        const char* extension;
    };
    // The last dot is taken from the whole string, even one before a '/': "dir.old/readme" splits
    // into "dir" and "old/readme". With no dot the call returns false and writes neither output.
    const Case cases[] = {
        {"client.log", true, "client", "log"},
        {"a.tar.gz", true, "a.tar", "gz"},
        {"dir.old/readme", true, "dir", "old/readme"},
        {"trailing.", true, "trailing", ""},
        {"readme", false, "untouched", "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string name = "untouched", extension = "untouched";
        EXPECT_EQ(c.split, SysPath::SplitFileName(c.path, name, extension));
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.extension, extension);
    }
}

TEST(SysPath, CreateDirBuildsTheChainThroughDoubledAndMixedSeparators) {
    ScratchDir root;
    ASSERT_FALSE(root.path().empty());
    struct Case {
        const char* rest;       // below the scratch folder
        const char* lastFolder; // must stand afterwards
    };
    // Doubled, mixed and trailing separators are skipped, so "//a//b\\\\c/" makes a/b/c. The two
    // "/a/b/c/d" cases check that folders already there, in part or in whole, still count as
    // success.
    const Case cases[] = {
        {"/x\\y", "x/y"},
        {"//a//b\\\\c/", "a/b/c"},
        {"/a/b/c/d", "a/b/c/d"},  // partly there already
        {"/a/b/c/d", "a/b/c/d"},  // wholly there already
    };
    for (const Case& c : cases) {
        std::string path = root.path() + c.rest;
        SCOPED_TRACE(path);
        EXPECT_TRUE(SysPath::CreateDir(path.c_str()));
        EXPECT_TRUE(IsFolder(root / c.lastFolder));
    }
    EXPECT_TRUE(IsFolder(root / "x"));
    EXPECT_TRUE(IsFolder(root / "a/b"));
}

TEST(SysPath, CreateDirFailsWhenThePathCannotStandAsFolders) {
    ScratchDir root;
    ASSERT_FALSE(root.path().empty());
    WriteFile(root / "file", "x");
    const std::string tooLong(300, 'n');  // longer than any file name may be
    const std::string cases[] = {
        root / "file",              // a file at the end
        root / "file/x",            // a file in the middle
        root / "ok\\inner/..",      // "inner" made, ".." exists
        root / ("sub/" + tooLong),  // a part the system refuses to make
    };
    EXPECT_FALSE(SysPath::CreateDir(cases[0].c_str()));
    EXPECT_FALSE(SysPath::CreateDir(cases[1].c_str()));
    // CreateDir makes "ok" and "ok/inner". The final ".." names ok/inner/.., which already exists
    // as a folder, so the call succeeds.
    EXPECT_TRUE(SysPath::CreateDir(cases[2].c_str()));
    EXPECT_FALSE(SysPath::CreateDir(cases[3].c_str())) << "a folder that was not made reported as made";
    // A refused part does not undo the folders made before it.
    EXPECT_TRUE(IsFolder(root / "sub")) << "the parts before the refused one are still made";
}

TEST(SysPath, CreateFileByPathMakesFoldersAndEmptiesAnExistingFile) {
    ScratchDir root;
    ASSERT_FALSE(root.path().empty());
    // The backslash in the path is taken as a separator, so the file lands in logs/2024. It is
    // made empty, with size 0.
    ASSERT_TRUE(SysPath::CreateFileByPath((root / "logs\\2024/client.log").c_str()));
    const std::string deep = root / "logs/2024/client.log";
    EXPECT_EQ(0, FileSize(deep));

    WriteFile(deep, "old contents");
    ASSERT_EQ(12, FileSize(deep));
    // An existing 12-byte file is emptied to size 0, not appended to.
    EXPECT_TRUE(SysPath::CreateFileByPath(deep.c_str()));
    EXPECT_EQ(0, FileSize(deep));

    WriteFile(root / "blocker", "x");
    // A plain file in the middle of the path stops folder creation. A path that is itself a folder
    // cannot be created as a file.
    EXPECT_FALSE(SysPath::CreateFileByPath((root / "blocker/inner.txt").c_str()));
    EXPECT_FALSE(SysPath::CreateFileByPath((root / "logs").c_str())) << "a folder is not a file";
}

// The fixture holds five plain files, two folders, a link to sub1 and a dangling link. Because
// links are followed, a full listing has 6 files and 3 folders.
class GetFilesByDir : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root.path().empty());
        for (const char* f : {"a", "b", "c", "d", "e"}) WriteFile(root / f, f);
        for (const char* d : {"sub1", "sub2"}) ASSERT_EQ(0, mkdir((root / d).c_str(), 0777));
        // Links are followed: one to a folder counts as a folder; one leading
        // nowhere is still a name in the folder and is listed as a file.
        ASSERT_EQ(0, symlink((root / "sub1").c_str(), (root / "linkdir").c_str()));
        ASSERT_EQ(0, symlink((root / "missing").c_str(), (root / "dangling").c_str()));
    }
    // The listing order is not fixed, so names are sorted before comparison.
    static std::vector<std::string> Sorted(const std::string* names, int count) {
        std::vector<std::string> v(names, names + count);
        std::sort(v.begin(), v.end());
        return v;
    }
    ScratchDir root;
};

TEST_F(GetFilesByDir, ListsNamesOnlySplitIntoFilesAndFolders) {
    // Both arrays hold 16 entries, more than the 9 names present. folderCount starts at -1 so that
    // an unwritten count shows.
    std::string files[16], folders[16];
    int folderCount = -1;
    int n = SysPath::GetFilesByDir(root.path().c_str(), files, 16, folders, 16, &folderCount);
    ASSERT_EQ(6, n);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "dangling", "e"}), Sorted(files, n));
    ASSERT_EQ(3, folderCount);
    EXPECT_EQ((std::vector<std::string>{"linkdir", "sub1", "sub2"}), Sorted(folders, folderCount));
}

TEST_F(GetFilesByDir, StopsStoringAtEachCapacity) {
    struct Case {
        int fileCap, folderCap;
        bool folderArray;
        int files, folders;
    };
    // Counts are stored entries, not totals: caps 2 and 1 give 2 and 1. A file cap of 0 still lets
    // all 3 folders through. A null folder array gives a folder count of 0, and negative caps
    // store nothing.
    const Case cases[] = {
        {2, 1, true, 2, 1},
        {0, 16, true, 0, 3},
        {16, 16, false, 6, 0},  // no folder array: folders are not stored
        {-1, -1, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileCap << "/" << c.folderCap);
        std::string files[16], folders[16];
        int folderCount = -1;
        int n = SysPath::GetFilesByDir(root.path().c_str(), files, c.fileCap,
                                       c.folderArray ? folders : nullptr, c.folderCap, &folderCount);
        EXPECT_EQ(c.files, n);
        EXPECT_EQ(c.folders, folderCount);
        // The entry just past the stored ones must stay empty. std::max keeps the folder index
        // non-negative.
        EXPECT_TRUE(files[n].empty()) << "written past the file capacity";
        EXPECT_TRUE(folders[std::max(c.folders, 0)].empty()) << "written past the folder capacity";
    }
}

TEST_F(GetFilesByDir, MissingFolderGivesNothingAndLeavesTheCount) {
    std::string files[4];
    int folderCount = -7;
    // A missing folder returns 0 and leaves the count at -7. A plain file is no folder either, and
    // a null count pointer is accepted.
    EXPECT_EQ(0, SysPath::GetFilesByDir((root / "nope").c_str(), files, 4, nullptr, 0, &folderCount));
    EXPECT_EQ(-7, folderCount);
    EXPECT_EQ(0, SysPath::GetFilesByDir((root / "a").c_str(), files, 4, nullptr, 0, nullptr))
        << "a file is not a folder";
}

}  // namespace
