// CCFileUtils on Linux: lookups in a temporary bundle, whole-file reads with
// their failure line, zip entries and the writable folder.
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <string>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/platform/CCPlatformPaths.h"
#include "tests/support/heap_counter.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using test::LogCapture;
using test::ScratchDir;

// Fixture for the CCFileUtils tests. It fills a scratch bundle with five small files, each holding
// its own relative path, and points the platform bundle path at that folder. It then keeps the
// shared CCFileUtils. TearDown purges that instance, so each test fetches a fresh one.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every later bundle path is built from this folder, so the test stops here if the folder
        // could not be made.
        ASSERT_FALSE(m_bundle.path().empty());
        // Both res/ui/a.png and ui/a.png exist. This lets the cases below tell a hit under the
        // resource directory from a hit at the bundle root.
        for (const char* f : {"res/ui/a.png", "ui/a.png", "ui/only.png", "top.png", "ui/a.plist"})
            m_bundle.Write(f, f);
        PlatformPaths::SetBundlePath(m_bundle.path());
        m_utils = CCFileUtils::sharedFileUtils();
    }
    void TearDown() override {
        // One test turns popup notify off, and it is set back here so no later test starts quiet.
        CCFileUtils::sharedFileUtils()->setPopupNotify(true);
        CCFileUtils::purgeFileUtils();
        PlatformPaths::SetBundlePath("");
        CCPoolManager::sharedPoolManager()->pop();  // the autoreleased paths
    }

    // This builds the full path a lookup should return, by joining the scratch folder and the
    // relative path with ScratchDir's operator/.
    std::string InBundle(const std::string& relative) const { return m_bundle / relative; }

    ScratchDir m_bundle;
    CCFileUtils* m_utils = nullptr;
};

// A slash is added only when one is missing. "res" and "res/" both give "res/", and the empty
// string stays empty rather than becoming "/".
TEST_F(FileUtilsTest, ResourceDirectoryKeepsOneTrailingSlash) {
    struct Case {
        const char* in;
        const char* kept;
    };
    for (const Case& c : {Case{"res", "res/"}, Case{"res/", "res/"}, Case{"", ""}}) {
        SCOPED_TRACE(c.in);
        m_utils->setResourceDirectory(c.in);
        EXPECT_STREQ(m_utils->getResourceDirectory(), c.kept);
    }
}

// With "res" set, ui/a.png resolves under res/ because res/ui/a.png exists. ui/only.png exists
// only at the bundle root, so the lookup falls back there, and top.png does the same. A name found
// nowhere comes back unchanged. So does "ui/", although that folder exists in the bundle, and so
// does an absolute path.
TEST_F(FileUtilsTest, BundleLookupOrder) {
    struct Case {
        const char* resourceDirectory;
        const char* relative;
        std::string full;
    };
    const Case cases[] = {
        {"res", "ui/a.png", InBundle("res/ui/a.png")},
        {"res", "ui/only.png", InBundle("ui/only.png")},
        {"res", "top.png", InBundle("top.png")},
        {"res", "nowhere.png", "nowhere.png"},
        {"res", "ui/", "ui/"},
        {"", "ui/a.png", InBundle("ui/a.png")},
        {"", "/abs/x.png", "/abs/x.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.resourceDirectory) + " | " + c.relative);
        m_utils->setResourceDirectory(c.resourceDirectory);
        EXPECT_EQ(std::string(m_utils->fullPathFromRelativePath(c.relative)), c.full);
    }

    // With no bundle path, the same name that resolved above comes back exactly as given.
    PlatformPaths::SetBundlePath("");
    EXPECT_STREQ(m_utils->fullPathFromRelativePath("ui/a.png"), "ui/a.png");
}

// The file is placed in the folder of relativeFile. An absolute relativeFile only has its folder
// reused; /bundle/ui/b.png does not exist and is still returned. The relative ui/a.plist is
// resolved in the bundle first, which gives InBundle("ui/b.png") although b.png is absent.
TEST_F(FileUtilsTest, FullPathFromRelativeFile) {
    struct Case {
        const char* file;
        const char* relativeFile;
        std::string full;
    };
    const Case cases[] = {
        {"b.png", "/bundle/ui/a.plist", "/bundle/ui/b.png"},
        {"b.png", "ui/a.plist", InBundle("ui/b.png")},
        {"b.png", "a.plist", "b.png"},  // not in the bundle, and no folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relativeFile);
        EXPECT_EQ(std::string(m_utils->fullPathFromRelativeFile(c.file, c.relativeFile)), c.full);
    }
}

// A null path gives an empty string plus the "Invalid path" line. Each of the three getFileData
// calls with a null argument returns null and logs once, hence the count of 3 after Clear.
TEST_F(FileUtilsTest, NullPathsAreReported) {
    LogCapture log;
    EXPECT_STREQ(m_utils->fullPathFromRelativePath(nullptr), "");
    EXPECT_TRUE(log.Contains("CCFileUtils: Invalid path"));
    log.Clear();
    // The size starts at 5 so the test can see a failed call write 0 instead of leaving the
    // caller's value.
    unsigned long size = 5;
    EXPECT_EQ(m_utils->getFileData(nullptr, "rb", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(m_utils->getFileData("x", nullptr, &size), nullptr);
    EXPECT_EQ(m_utils->getFileData("x", "rb", nullptr), nullptr);
    ASSERT_EQ(log.Count(), 3u);
    EXPECT_TRUE(log.Contains("Invalid parameters."));
}

// The contents hold a NUL and 0xFF, so both sides are compared with an explicit length of 4. The
// caller frees the buffer with delete[]. An empty file still gives a non-null buffer with size 0,
// so null only means failure.
TEST_F(FileUtilsTest, GetFileData) {
    const std::string path = m_bundle.Write("data.bin", std::string("a\0b\xff", 4));
    unsigned long size = 0;
    unsigned char* data = m_utils->getFileData(path.c_str(), "rb", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("a\0b\xff", 4));
    delete[] data;

    const std::string empty = m_bundle.Write("empty.bin", "");
    data = m_utils->getFileData(empty.c_str(), "rb", &size);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;
}

// A missing file and a folder fail the same way. With notify on, exactly one error-level line
// names the path. With it off, nothing is logged, but the result is still null with size 0.
TEST_F(FileUtilsTest, FailedReadLogsOneLineWhilePopupNotifyIsOn) {
    struct Case {
        bool popupNotify;
        std::string path;
    };
    const Case cases[] = {
        {true, InBundle("missing.bin")},
        {true, m_bundle.path()},  // a folder is no file
        {false, InBundle("missing.bin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.popupNotify ? " (notify)" : " (quiet)"));
        m_utils->setPopupNotify(c.popupNotify);
        EXPECT_EQ(m_utils->isPopupNotify(), c.popupNotify);
        LogCapture log;
        // 7 is a sentinel: the check below needs the failure to overwrite it with 0.
        unsigned long size = 7;
        EXPECT_EQ(m_utils->getFileData(c.path.c_str(), "rb", &size), nullptr);
        EXPECT_EQ(size, 0u);
        if (!c.popupNotify) {
            EXPECT_EQ(log.Count(), 0u);
            continue;
        }
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Lines()[0].level, kLogError);
        EXPECT_EQ(log.Lines()[0].text, "failed to load file : Get data from file(" + c.path + ") failed!\n");
    }
}

// The archive is written with minizip. It holds one deflated entry at level 6 and two stored
// entries opened raw (method 0, level 0, raw 1), so that their directory records carry sizes
// chosen by the test.
TEST_F(FileUtilsTest, GetFileDataFromZip) {
    const std::string archive = m_bundle / "pack.zip";
    zipFile zip = zipOpen(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(zip, "dir/Entry.txt", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, "zipped text", 11), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    // A stored entry whose directory claims 10 bytes where 6 are.
    ASSERT_EQ(zipOpenNewFileInZip2(zip, "cut.bin", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, "123456", 6), ZIP_OK);
    // Closing a raw entry records the given uncompressed size and CRC as they are. The CRC is that
    // of the six real bytes, so only the size is wrong.
    ASSERT_EQ(zipCloseFileInZipRaw(zip, 10, crc32(0, reinterpret_cast<const Bytef*>("123456"), 6)), ZIP_OK);
    // The same claiming 1 GiB: refused before anything is allocated.
    ASSERT_EQ(zipOpenNewFileInZip2(zip, "huge.bin", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, "123456", 6), ZIP_OK);
    // 1ul << 30 is 1,073,741,824, the number the expected log line quotes.
    ASSERT_EQ(zipCloseFileInZipRaw(zip, 1ul << 30, crc32(0, reinterpret_cast<const Bytef*>("123456"), 6)),
              ZIP_OK);
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);

    unsigned long size = 0;
    // The entry is found by its exact name. "dir/entry.txt" below differs only in case and misses.
    unsigned char* data = m_utils->getFileDataFromZip(archive.c_str(), "dir/Entry.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "zipped text");
    delete[] data;

    struct Case {
        const char* name;
        std::string archive;
        const char* entry;
        std::string log;  // empty: nothing logged
    };
    // Five misses log nothing. Only the two entries whose size claims exceed the archive log a
    // line, and each line quotes the claimed byte count.
    const Case misses[] = {
        {"other case", archive, "dir/entry.txt", ""},
        {"no such entry", archive, "nothing", ""},
        {"no archive", m_bundle / "none.zip", "dir/Entry.txt", ""},
        {"a folder", m_bundle.path(), "dir/Entry.txt", ""},
        {"empty archive path", "", "dir/Entry.txt", ""},
        {"cut short", archive, "cut.bin", "cut.bin in " + archive + " claims 10 bytes, more than the archive can hold"},
        {"claims 1 GiB", archive, "huge.bin", "claims 1073741824 bytes, more than the archive can hold"},
    };
    // Where allocations cannot be counted, the size bound below is skipped and only the results
    // are checked.
    const bool measured = test::HeapCounter::supported();
    for (const Case& c : misses) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // largest() must stay under 1 << 20, which is 1,048,576 bytes. That is far below the 1 GiB
        // the huge entry claims.
        test::HeapCounter largest;
        // 99 is a sentinel, like 7 above, so a miss must write 0.
        size = 99;
        EXPECT_EQ(m_utils->getFileDataFromZip(c.archive.c_str(), c.entry, &size), nullptr);
        EXPECT_EQ(size, 0u);
        if (c.log.empty()) {
            EXPECT_TRUE(log.Lines().empty());
        } else {
            EXPECT_TRUE(log.Contains(c.log));
        }
        if (measured) {
            EXPECT_LT(largest.largest(), size_t{1} << 20);
        }
    }
}

// Whether or not the caches path ends in a slash, the writable path ends in exactly one.
TEST_F(FileUtilsTest, WriteablePathIsTheCachesFolderWithASlash) {
    PlatformPaths::SetCachesPath("/var/cache/kite/");
    EXPECT_EQ(m_utils->getWriteablePath(), "/var/cache/kite/");
    PlatformPaths::SetCachesPath("/var/cache/kite");
    EXPECT_EQ(m_utils->getWriteablePath(), "/var/cache/kite/");
}

// After the purge, sharedFileUtils hands out a new instance whose resource directory is empty
// again, so "res" does not carry over.
TEST_F(FileUtilsTest, PurgeStartsAfresh) {
    m_utils->setResourceDirectory("res");
    CCFileUtils::purgeFileUtils();
    EXPECT_STREQ(CCFileUtils::sharedFileUtils()->getResourceDirectory(), "");
}

}  // namespace
}  // namespace kite
