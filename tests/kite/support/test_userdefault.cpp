// User defaults: the file on disk, the texts of each type, key order,
// reloading, and the faults that would lose settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/CCSAXParser.h"
#include "kite/support/CCUserDefault.h"
#include "tests/kite/support/user_default_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

// The fixture supplies FilePath(). These helpers read and write that file directly, so tests can
// see exactly what a flush wrote, or plant damaged text before the first load.
class UserDefaultTest : public test::UserDefaultFileTest {
protected:
    // A missing file gives an empty string.
    static std::string FileText() {
        std::ifstream in(FilePath());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The temporary stream is flushed and closed at the end of the statement, before the next load
    // reads the file.
    static void WriteFile(const std::string& text) { std::ofstream(FilePath()) << text; }
    // The saved document without its declaration line.
    static std::string SavedBody() {
        const std::string text = FileText();
        // Text with no newline is returned whole, so an empty file stays empty.
        const size_t eol = text.find('\n');
        return eol == std::string::npos ? text : text.substr(eol + 1);
    }
};

// The first sharedUserDefault call writes a declaration and an empty root. Later calls return the
// same instance.
TEST_F(UserDefaultTest, FirstCallCreatesAFileHoldingOnlyTheRoot) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    EXPECT_EQ(FilePath(), CCUserDefault::getXMLFilePath());
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<userDefaultRoot/>\n", FileText());
    EXPECT_EQ(ud, CCUserDefault::sharedUserDefault());
}

// A null key is treated like a missing one and gives the default.
TEST_F(UserDefaultTest, MissingKeysGiveDefaults) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    EXPECT_EQ(7, ud->getIntegerForKey("nokey", 7));
    EXPECT_EQ(0, ud->getIntegerForKey("nokey"));
    EXPECT_TRUE(ud->getBoolForKey("nokey", true));
    EXPECT_FALSE(ud->getBoolForKey("nokey"));
    EXPECT_FLOAT_EQ(1.5f, ud->getFloatForKey("nokey", 1.5f));
    EXPECT_DOUBLE_EQ(0.0, ud->getDoubleForKey("nokey"));
    EXPECT_EQ("d", ud->getStringForKey("nokey", "d"));
    EXPECT_EQ("", ud->getStringForKey("nokey"));
    EXPECT_EQ("d", ud->getStringForKey(nullptr, "d"));
}

// Every value is kept as text: bools as true or false, floats and doubles with six decimals, so
// 0.1 reads back as 0.100000. 1e300 printed this way has 301 integer digits, a point and six
// decimals, 308 characters, which shows the text is not cut to a fixed buffer.
TEST_F(UserDefaultTest, StoredTextsAndHowGettersReadThem) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    ud->setBoolForKey("flag", true);
    ud->setIntegerForKey("count", 42);
    ud->setDoubleForKey("tenth", 0.1);
    ud->setFloatForKey("half", 0.5f);
    ud->setDoubleForKey("huge", 1e300);
    ud->setStringForKey("upper", "TRUE");
    ud->setStringForKey("num", " -7.5e1x");
    ud->setStringForKey("word", "abc");
    ud->setStringForKey("empty", "");

    EXPECT_EQ("true", ud->getStringForKey("flag"));
    EXPECT_TRUE(ud->getBoolForKey("flag", false));
    EXPECT_EQ("42", ud->getStringForKey("count"));
    EXPECT_EQ("0.100000", ud->getStringForKey("tenth"));
    EXPECT_EQ("0.500000", ud->getStringForKey("half"));
    const std::string huge = ud->getStringForKey("huge");  // never cut
    EXPECT_EQ(308u, huge.size());
    EXPECT_EQ(".000000", huge.substr(huge.size() - 7));
    EXPECT_DOUBLE_EQ(1e300, ud->getDoubleForKey("huge"));

    EXPECT_FALSE(ud->getBoolForKey("upper", true));  // only "true" is true
    // The numeric getters parse a leading number and ignore the rest. " -7.5e1x" gives -7 as an
    // integer, stopping at the point, and -75.0 as a double. Text with no number gives 0, not the
    // default.
    EXPECT_EQ(-7, ud->getIntegerForKey("num", 1));
    EXPECT_DOUBLE_EQ(-75.0, ud->getDoubleForKey("num", 1));
    EXPECT_EQ(0, ud->getIntegerForKey("word", 1));
    EXPECT_DOUBLE_EQ(0.0, ud->getDoubleForKey("word", 1));
    EXPECT_EQ(42, ud->getIntegerForKey("count", 1));
    EXPECT_EQ("", ud->getStringForKey("empty", "d"));  // present, empty
}

// Setters change only the document in memory, and the file keeps its old body until flush. Setting
// b again updates its node in place, so the order stays a, b, c, with b holding its last value, 9.
TEST_F(UserDefaultTest, ChangesReachTheFileOnlyOnFlushInFirstStoreOrder) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    ud->setIntegerForKey("a", 1);
    ud->setIntegerForKey("b", 2);
    ud->setIntegerForKey("c", 3);
    ud->setIntegerForKey("b", 9);
    EXPECT_EQ("<userDefaultRoot/>\n", SavedBody());
    ud->flush();
    EXPECT_EQ("<userDefaultRoot><a>1</a><b>9</b><c>3</c></userDefaultRoot>\n", SavedBody());
}

// purgeSharedUserDefault saves changes that were never flushed before dropping the instance, so
// the next sharedUserDefault call loads them from the file.
TEST_F(UserDefaultTest, PurgeSavesAndTheNextCallReadsBack) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    ud->setStringForKey("name", "hero");
    ud->setDoubleForKey("vol", 0.25);
    CCUserDefault::purgeSharedUserDefault();

    ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    EXPECT_EQ("hero", ud->getStringForKey("name"));
    EXPECT_DOUBLE_EQ(0.25, ud->getDoubleForKey("vol"));
}

// Each value overwrites an existing node and must read back unchanged, both from memory and after
// a save and reload. Markup characters and the already escaped "&lt;" must therefore be escaped
// once, never decoded or doubled.
TEST_F(UserDefaultTest, TextsRoundTripWhenSetTwice) {
    const char* values[] = {"a&b", "&lt;", "<x/>", "\"q\" 'p'", "\xE4\xB8\xAD", ""};
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    for (const char* v : values) {
        SCOPED_TRACE(v);
        ud->setStringForKey("k", "first");
        ud->setStringForKey("k", v);  // replaces an existing node
        EXPECT_EQ(v, ud->getStringForKey("k"));
        CCUserDefault::purgeSharedUserDefault();
        ud = CCUserDefault::sharedUserDefault();
        ASSERT_NE(nullptr, ud);
        EXPECT_EQ(v, ud->getStringForKey("k"));
    }
}

// A key becomes an element name. Keys that are not XML names are logged and not stored, and a null
// key is dropped without a log. A name made of letters, digits, underscore, hyphen and dot after a
// first letter is accepted and survives a reload.
TEST_F(UserDefaultTest, KeysThatAreNoXmlNamesAreRefused) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    for (const char* key : {"1abc", "a b", "", "a<b"}) {
        SCOPED_TRACE(key);
        test::LogCapture cap;
        ud->setIntegerForKey(key, 5);
        EXPECT_TRUE(cap.Contains("is no XML name"));
        EXPECT_EQ(0, ud->getIntegerForKey(key));
    }
    ud->setIntegerForKey(nullptr, 5);  // nothing, quietly
    ud->setIntegerForKey("ok_key-1.x", 5);
    CCUserDefault::purgeSharedUserDefault();
    ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    EXPECT_EQ(5, ud->getIntegerForKey("ok_key-1.x"));  // the saved file reads back
}

TEST_F(UserDefaultTest, AnEventParseBetweenWritesKeepsBoth) {
    // Every event parse ends with libxml2's global clean-up.
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    // Writes before and after an unrelated event parse must all reach one document that saves and
    // reloads. That covers adding a new key and replacing an old one after the parser's clean-up.
    ud->setStringForKey("before", "1");
    CCSAXParser parser;
    const char xml[] = "<a><b x=\"1\">t</b></a>";
    ASSERT_TRUE(parser.parse(xml, sizeof xml - 1));
    ud->setStringForKey("after", "2");
    ud->setStringForKey("before", "3");
    ud->flush();
    CCUserDefault::purgeSharedUserDefault();
    ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    EXPECT_EQ("3", ud->getStringForKey("before"));
    EXPECT_EQ("2", ud->getStringForKey("after"));
}

// The file is removed while an instance is live. The next sharedUserDefault call writes a new
// empty file but keeps the same instance and its keys in memory, and flush then writes those keys
// over the empty file.
TEST_F(UserDefaultTest, AVanishedFileIsCreatedAgainAndOverwrittenOnFlush) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    ud->setIntegerForKey("a", 1);
    std::remove(FilePath().c_str());
    EXPECT_EQ(ud, CCUserDefault::sharedUserDefault());
    EXPECT_EQ("<userDefaultRoot/>\n", SavedBody());
    ud->flush();
    EXPECT_EQ("<userDefaultRoot><a>1</a></userDefaultRoot>\n", SavedBody());
}

// A file cut inside an element is read with recovery, so complete elements before the cut load.
// Indentation whitespace between elements is not taken as a key or a value.
TEST_F(UserDefaultTest, DamagedAndUnreadableFiles) {
    WriteFile("<?xml version=\"1.0\"?>\n<userDefaultRoot>\n  <a>1</a>\n  <text>t</text><b>2");
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    EXPECT_EQ(1, ud->getIntegerForKey("a"));  // read as far as recovery allows
    EXPECT_EQ("t", ud->getStringForKey("text"));  // an element, not the blank text nodes
    CCUserDefault::purgeSharedUserDefault();

    // An empty file yields no document. Setters then change nothing, getters give defaults, and
    // flush leaves the file empty.
    WriteFile("");  // exists, but no document at all
    ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    ud->setIntegerForKey("a", 3);
    EXPECT_EQ(9, ud->getIntegerForKey("a", 9));
    ud->flush();
    EXPECT_EQ("", FileText());
}

// libxml2's recovery drops every entity reference ("&amp;" and the rest)
// past the first fault of a file: a damaged file must be saved in a form that
// loads whole, or each later load loses more texts.
TEST_F(UserDefaultTest, DamagedFilesLoadAndSaveWhole) {
    // Each file has one fault. text is what key reads at the first load, and "missing" means the
    // key is absent. A control character comes back as U+FFFD, encoded as EF BF BD.
    struct Case {
        const char* name;
        std::string file;
        const char* key;
        std::string text;  // the key's text as first loaded
    };
    const Case cases[] = {
        {"a byte no UTF-8", "<userDefaultRoot><a>x\xB0y</a><b>p&amp;q</b></userDefaultRoot>", "b", "p&q"},
        {"a control character", "<userDefaultRoot><a>x\x01y</a><b>p&amp;q</b></userDefaultRoot>", "a",
         "x\xEF\xBF\xBDy"},
        {"a stray declaration", "<userDefaultRoot><a>1</a><?xml version=\"1.0\"?>\n<b>2</b></userDefaultRoot>", "a",
         "1"},
        {"no root element", "<?xml version=\"1.0\"?>\n<!-- cut -->", "a", "missing"},
    };
    // Purging first makes the planted file the one that gets loaded, with no instance left over
    // from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCUserDefault::purgeSharedUserDefault();
        WriteFile(c.file);
        CCUserDefault* ud = CCUserDefault::sharedUserDefault();
        ASSERT_NE(nullptr, ud);
        EXPECT_EQ(c.text, ud->getStringForKey(c.key, "missing"));
        ud->setStringForKey("c", "r&s<t>");
        // The first reload reads the file saved from the damaged load, and the second reads the
        // file that reload saved. Any loss that grows from load to load would show here.
        for (int load = 0; load < 2; ++load) {
            CCUserDefault::purgeSharedUserDefault();
            ud = CCUserDefault::sharedUserDefault();
            ASSERT_NE(nullptr, ud);
            EXPECT_EQ("r&s<t>", ud->getStringForKey("c"));
            EXPECT_EQ(c.text, ud->getStringForKey(c.key, "missing"));
        }
    }
}

// Values that are not XML text are refused with a log. An existing key keeps its old value, and a
// new key is not created. Tabs, CR/LF, four-byte UTF-8 and ampersands are valid text and
// round-trip through a reload.
TEST_F(UserDefaultTest, ValuesXmlCannotHoldAreRefused) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    ud->setStringForKey("k", "kept");
    // A control character, a lone continuation byte, an overlong '/', a
    // surrogate, U+FFFE.
    for (const char* value : {"a\x01" "b", "a\x80", "\xC0\xAF", "\xED\xA0\x80", "\xEF\xBF\xBE"}) {
        SCOPED_TRACE(::testing::PrintToString(value));
        test::LogCapture cap;
        ud->setStringForKey("k", value);
        ud->setStringForKey("fresh", value);
        EXPECT_TRUE(cap.Contains("holds bytes XML cannot keep"));
        EXPECT_EQ("kept", ud->getStringForKey("k"));
        EXPECT_EQ("d", ud->getStringForKey("fresh", "d"));
    }
    ud->setStringForKey("ok", "tab\tline\r\n\xF0\x9F\x98\x80 a&b");
    CCUserDefault::purgeSharedUserDefault();
    ud = CCUserDefault::sharedUserDefault();
    ASSERT_NE(nullptr, ud);
    EXPECT_EQ("kept", ud->getStringForKey("k"));
    EXPECT_EQ("tab\tline\r\n\xF0\x9F\x98\x80 a&b", ud->getStringForKey("ok"));
}

TEST(UserDefaultFolderTest, AFolderThatCannotBeCreatedGivesNull) {
    // A fresh process, so that the path is formed from this folder. The
    // folder lies below a regular file: root can write anywhere else.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // mkstemp creates a regular file, so making a folder below it fails. sharedUserDefault must
    // then log the file path it cannot create and return null. The child reports through its exit
    // code and a stderr line, because only those reach the parent.
    EXPECT_EXIT(
        {
            char tmpl[] = "/tmp/kite_userdefault_file_XXXXXX";
            const int fd = mkstemp(tmpl);
            if (fd < 0) std::exit(2);
            close(fd);
            const std::string folder = std::string(tmpl) + "/sub";
            PlatformPaths::SetCachesPath(folder);
            test::LogCapture cap;
            CCUserDefault* ud = CCUserDefault::sharedUserDefault();
            const bool ok = ud == nullptr && cap.Contains("cannot create " + folder + "/UserDefault.xml");
            std::remove(tmpl);
            std::fputs(ok ? "null and reported\n" : "not reported\n", stderr);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "null and reported");
}

}  // namespace
}  // namespace kite
