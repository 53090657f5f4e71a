// kite_lang run as its own process over the reviewed fixture: the dump of a
// plain and a gzip copy agree, the table written back equals the reviewed
// lang_written.xml byte for byte, and a load through the resource service
// (the game's compressed copy) reports and lists the same table.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/extensions/GUI/language_files.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

// Runs the tool; its exit code and standard output (stderr apart).
struct ToolRun {
    int code;
    std::string out;
};

ToolRun Lang(const test::ScratchDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), KITE_LANG_TOOL);
    // A file of its own for each run: the child's output is added to it.
    static int runs = 0;
    const std::string out = dir / ("out" + std::to_string(++runs) + ".txt");
    // The child's stdout and stderr share the file; the table goes to stdout
    // alone, so a shell splits them.
    std::string line;
    for (const std::string& a : args) line += "'" + a + "' ";
    test::ChildProcess child({"/bin/sh", "-c", line + "2>" + dir / "err.txt"}, {}, out);
    const int code = child.Wait(std::chrono::seconds(60));
    return {code, test::ReadFileBytes(out)};
}

TEST(LangTool, DumpOfPlainAndGzipCopiesAgree) {
    test::ScratchDir dir;
    const std::string text = test::ReadFileBytes(test::LanguageFixturePath());
    const std::string gzip = dir.Write("lang.xml.gz", test::Compressed(text, true));
    const ToolRun plain = Lang(dir, {"dump", test::LanguageFixturePath()});
    const ToolRun packed = Lang(dir, {"dump", gzip});
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(packed.code, 0);
    EXPECT_EQ(plain.out, packed.out);
    EXPECT_NE(plain.out.find("two_lines=First line\\nsecond line\n"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("\ncount=9\n"), std::string::npos) << plain.out;
}

TEST(LangTool, WriteEqualsTheReviewedFile) {
    test::ScratchDir dir;
    const ToolRun written = Lang(dir, {"write", test::LanguageFixturePath()});
    EXPECT_EQ(written.code, 0);
    EXPECT_EQ(written.out, test::ReadFileBytes(KITE_TEST_SOURCE_DIR "/extensions/GUI/data/lang_written.xml"));
}

// What dump reads, write writes so that it dumps the same: texts XML
// takes only as CDATA (invalid UTF-8), references to tabs, line feeds and
// carriage returns in keys and texts, and an empty table.
TEST(LangTool, WrittenTablesDumpTheSame) {
    const struct {
        const char* name;
        std::string document;
        const char* count;
    } cases[] = {
        {"invalid UTF-8 in CDATA",
         "<root><words key=\"a\">A</words><words key=\"c\"><![CDATA[x\xC1\x9Dy]]></words>"
         "<words key=\"d\">after</words></root>",
         "count=3"},
        {"references", "<root><words key=\"k&#9;&#10;&#13;\">a&#13;b&#9;c</words><words key=\"z\">z</words></root>",
         "count=2"},
        {"the reviewed fixture", test::ReadFileBytes(test::LanguageFixturePath()), "count=9"},
        {"no entries", "<root/>", "count=0"},
    };
    test::ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun dump = Lang(dir, {"dump", dir.Write("lang.xml", c.document)});
        EXPECT_EQ(dump.code, 0);
        EXPECT_NE(dump.out.find(c.count), std::string::npos) << dump.out;
        const ToolRun written = Lang(dir, {"write", dir / "lang.xml"});
        EXPECT_EQ(written.code, 0);
        const ToolRun again = Lang(dir, {"dump", dir.Write("written.xml", written.out)});
        EXPECT_EQ(again.out, dump.out) << written.out;
    }
}

TEST(LangTool, AsyncLoadReportsAndLists) {
    test::ScratchDir dir;
    const std::string text = test::ReadFileBytes(test::LanguageFixturePath());
    dir.Write("data/lang/cn.xml", test::Compressed(text, false));
    const ToolRun dump = Lang(dir, {"dump", test::LanguageFixturePath()});
    const ToolRun async = Lang(dir, {"async", "lang/cn.xml", "--data", dir / "data"});
    EXPECT_EQ(async.code, 0) << test::ReadFileBytes(dir / "err.txt");
    EXPECT_EQ(async.out, "isLoaded=true\nloaded success=true keys=9\n" + dump.out);
}

}  // namespace
}  // namespace kite
