// Property lists read into engine containers: exact values, counts, and the
// files that must give an empty container with a line naming them.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCString.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/CCPlistReader.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

// The trailing slash lets file names be appended directly; the bundle test strips it again before
// setting the bundle path.
const std::string kData = std::string(KITE_TEST_SOURCE_DIR) + "/kite/platform/data/";

class PlistTest : public ::testing::Test {
protected:
    // Popping the current pool frees objects autoreleased during the test, such as the array from
    // CCArray::createWithContentsOfFile, and the shared file utils are purged so no test sees
    // another's state.
    void TearDown() override {
        CCPoolManager::sharedPoolManager()->pop();
        CCFileUtils::purgeFileUtils();
    }

    // A value that is not a CCString yields a marker text, so a wrong type shows as an ordinary
    // failed comparison rather than a null dereference.
    static std::string Text(CCObject* object) {
        auto* s = dynamic_cast<CCString*>(object);
        return s ? s->getCString() : "<not a string>";
    }
};

TEST_F(PlistTest, NestedDictionaryToExactValues) {
    CCDictionary* dict = ccFileUtils_dictionaryWithContentsOfFileThreadSafe((kData + "nested.plist").c_str());
    ASSERT_NE(nullptr, dict);
    // The ThreadSafe reader gives the caller the only reference, which the test drops with release
    // at the end.
    EXPECT_EQ(1u, dict->retainCount());

    // Numbers and booleans come back as strings: integers as decimal text, reals in short form
    // such as "0.1" or "1e+21", true and false as "1" and "0".
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"name", "again"},  // a repeated key keeps the later value
        {"empty", ""},
        {"cjk", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"cdata", "a<b"},
        {"count", "-42"},
        {"big", "9223372036854775807"},
        {"tenth", "0.1"},
        {"half", "2.5"},
        {"huge", "1e+21"},
        {"on", "1"},
        {"off", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CCObject* value = dict->objectForKey(c.key);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(c.text, Text(value));
        EXPECT_EQ(1u, value->retainCount());  // the parent holds the only reference
    }
    EXPECT_EQ(nullptr, dict->objectForKey("blob"));  // data and dates are left out
    EXPECT_EQ(nullptr, dict->objectForKey("when"));
    // Twelve entries are the eleven keys in the cases plus "frames"; blob and when add nothing.
    EXPECT_EQ(12u, dict->count());

    auto* frames = dynamic_cast<CCArray*>(dict->objectForKey("frames"));
    ASSERT_NE(nullptr, frames);
    // Five items in file order: a string, a number, a dictionary, an empty array and a boolean.
    ASSERT_EQ(5u, frames->count());
    EXPECT_EQ("a.png", Text(frames->objectAtIndex(0)));
    EXPECT_EQ("3", Text(frames->objectAtIndex(1)));
    auto* inner = dynamic_cast<CCDictionary*>(frames->objectAtIndex(2));
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ("-1.5", Text(inner->objectForKey("x")));
    auto* emptyArray = dynamic_cast<CCArray*>(frames->objectAtIndex(3));
    ASSERT_NE(nullptr, emptyArray);
    EXPECT_EQ(0u, emptyArray->count());
    EXPECT_EQ("1", Text(frames->objectAtIndex(4)));
    EXPECT_EQ(1u, inner->retainCount());
    dict->release();
}

TEST_F(PlistTest, ArrayInFileOrderAndBundleLookup) {
    // With the bundle path set to the data folder, the bare name "list.plist" is found there.
    PlatformPaths::SetBundlePath(kData.substr(0, kData.size() - 1));
    CCArray* array = ccFileUtils_arrayWithContentsOfFileThreadSafe("list.plist");
    ASSERT_EQ(3u, array->count());
    EXPECT_EQ(1u, array->retainCount());
    EXPECT_EQ("first", Text(array->objectAtIndex(0)));
    auto* dict = dynamic_cast<CCDictionary*>(array->objectAtIndex(1));
    ASSERT_NE(nullptr, dict);
    EXPECT_EQ("v", Text(dict->objectForKey("k")));
    EXPECT_EQ("7", Text(array->objectAtIndex(2)));
    array->release();
}

// A non-key element in key position and a key with no value are each logged and skipped; the one
// well-formed pair is the only entry left.
TEST_F(PlistTest, KeysMustBeKeys) {
    test::LogCapture cap;
    CCDictionary* dict = ccFileUtils_dictionaryWithContentsOfFileThreadSafe((kData + "badkey.plist").c_str());
    EXPECT_TRUE(cap.Contains("The key should be a string!"));
    EXPECT_TRUE(cap.Contains("\"dangling\" has no value"));
    EXPECT_EQ(1u, dict->count());
    EXPECT_EQ("kept", Text(dict->objectForKey("good")));
    dict->release();
}

// Every failure still returns a non-null empty container holding one reference, and must log at
// level 1 a line with both the full path and the reason. Reading a dict-topped file as an array,
// or the reverse, counts as a failure.
TEST_F(PlistTest, UnreadableFilesGiveEmptyContainers) {
    struct Case {
        const char* file;
        bool asArray;
        const char* why;
    } cases[] = {
        {"missing.plist", false, "cannot read"},
        {"empty.plist", true, "cannot read"},
        {"malformed.plist", false, "malformed"},
        {"binary.plist", true, "binary property list"},
        {"list.plist", false, "no <dict> at its top"},
        {"nested.plist", true, "no <array> at its top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::LogCapture cap;
        const std::string path = kData + c.file;
        // The count is taken through the typed pointer; the CCObject pointer lets the reference
        // check and release be shared by both branches.
        CCObject* result;
        unsigned int count;
        if (c.asArray) {
            CCArray* a = ccFileUtils_arrayWithContentsOfFileThreadSafe(path.c_str());
            count = a->count();
            result = a;
        } else {
            CCDictionary* d = ccFileUtils_dictionaryWithContentsOfFileThreadSafe(path.c_str());
            count = d->count();
            result = d;
        }
        EXPECT_EQ(0u, count);
        EXPECT_EQ(1u, result->retainCount());
        // The flag is ORed over all captured lines, so any single line matching level, path and
        // reason is enough.
        bool named = false;
        for (const auto& line : cap.Lines())
            named |= line.level == 1 && line.text.find(path) != std::string::npos &&
                     line.text.find(c.why) != std::string::npos;
        EXPECT_TRUE(named);
        result->release();
    }
}

// The plist declares an external entity pointing at a file in a fresh temporary folder; the
// expected "ab" shows the reference is dropped from the text rather than replaced by that file's
// contents.
TEST_F(PlistTest, ExternalEntityIsNeitherExpandedNorRead) {
    char tmpl[] = "/tmp/kite_plist_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    const std::string dir = tmpl;
    const std::string secret = dir + "/secret.txt";
    std::ofstream(secret) << "TOPSECRET";
    std::ofstream(dir + "/xxe.plist") << "<?xml version=\"1.0\"?>\n"
                                         "<!DOCTYPE plist [<!ENTITY xxe SYSTEM \"file://" << secret << "\">]>\n"
                                         "<plist><dict><key>k</key><string>a&xxe;b</string></dict></plist>\n";

    // Any open of the secret file shows as an inotify event.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // Both open and access events are watched, so even a read of the file would leave an event.
    ASSERT_GE(inotify_add_watch(watch, secret.c_str(), IN_OPEN | IN_ACCESS), 0);

    CCDictionary* dict = ccFileUtils_dictionaryWithContentsOfFileThreadSafe((dir + "/xxe.plist").c_str());
    EXPECT_EQ("ab", Text(dict->objectForKey("k")));
    char events[4096];
    // On a nonblocking inotify descriptor with no queued events read returns -1, so a negative
    // result means the file was never opened.
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the secret file was opened";
    close(watch);
    dict->release();
    // The temporary folder from mkdtemp is removed by shell, quoted to keep the path one argument.
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace kite

namespace kite {
namespace {

// The container factories reach the same reader: the ThreadSafe forms hand
// the caller its own count, the plain forms leave it to the pool.
TEST_F(PlistTest, ContainerFactoriesOwnOrAutorelease) {
    const std::string nested = kData + "nested.plist";
    // The ThreadSafe factory returns a container the caller owns with one reference.
    CCDictionary* owned = CCDictionary::createWithContentsOfFileThreadSafe(nested.c_str());
    ASSERT_NE(nullptr, owned);
    EXPECT_EQ(1u, owned->retainCount());
    CCDictionary* pooled = CCDictionary::createWithContentsOfFile(nested.c_str());
    ASSERT_NE(nullptr, pooled);
    // The plain factory's container is autoreleased, so it is retained before the pool pop;
    // afterwards the count is one, the test's own reference.
    pooled->retain();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(1u, pooled->retainCount());
    EXPECT_EQ(owned->count(), pooled->count());
    owned->release();
    pooled->release();

    // A missing file gives an empty array, not null; it is autoreleased and freed by the pool pop
    // in TearDown.
    CCArray* missing = CCArray::createWithContentsOfFile((kData + "no-such.plist").c_str());
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(0u, missing->count());
}

TEST_F(PlistTest, StringFromFileStopsAtTheFirstZeroAndMissingGivesNull) {
    const std::string path = std::string(KITE_TEST_OUTPUT_DIR) + "/text-with-zero.txt";
    std::system(("mkdir -p '" + std::string(KITE_TEST_OUTPUT_DIR) + "'").c_str());
    // Eleven bytes are written in binary mode, including the zero byte after "shader", so the read
    // string is expected to stop there.
    std::ofstream(path, std::ios::binary) << std::string("shader\0tail", 11);
    CCString* s = CCString::createWithContentsOfFile(path.c_str());
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("shader", s->getCString());
    // The capture takes whatever the failed read logs; a missing file yields null, unlike the
    // containers.
    test::LogCapture quiet;
    EXPECT_EQ(nullptr, CCString::createWithContentsOfFile((kData + "no-such.txt").c_str()));
}

}  // namespace
}  // namespace kite
