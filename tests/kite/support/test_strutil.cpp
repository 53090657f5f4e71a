// String utilities and text/number conversion: the quirks callers rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/support/StrConv.h"
#include "kite/support/StrUtil.h"

namespace kite {
namespace {

using Pieces = std::vector<std::string>;

// trim strips spaces, tabs and carriage returns but not line feeds, so "a\n" comes back as it was;
// left and right pick the sides, and an all-blank string becomes empty.
TEST(StrUtilTest, TrimKeepsLineFeedAndHonoursSides) {
    struct Case {
        std::string in;
        bool left, right;
        std::string out;
    } cases[] = {
        {"\t a b \r", true, true, "a b"},
        {"a\n", true, true, "a\n"},
        {" \t\r ", true, true, ""},
        {"  x  ", true, false, "x  "},
        {"  x  ", false, true, "  x"},
        {"", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.in + "'");
        std::string s = c.in;
        StrUtil::trim(s, c.left, c.right);
        EXPECT_EQ(c.out, s);
    }
}

// Runs of delimiters act as one separator and leave no empty pieces, so only empty input yields an
// empty piece. max caps the splits: with 1, "a,b,c" gives "a" and the untouched rest. keep adds
// each delimiter run as a piece of its own.
TEST(StrUtilTest, SplitRules) {
    struct Case {
        std::string text, delims;
        unsigned max;
        bool keep;
        Pieces out;
    } cases[] = {
        {"a b  c", " ", 0, false, {"a", "b", "c"}},
        {"a b  c", " ", 0, true, {"a", " ", "b", "  ", "c"}},
        {"", ",", 0, false, {""}},
        {",,,", ",", 0, false, {}},
        {",a,b,c", ",", 1, false, {"a,b,c"}},  // the skipping pass counts
        {"a,b,c", ",", 1, false, {"a", "b,c"}},
        {"a,b,c", ",", 2, false, {"a", "b", "c"}},
        {",a,", ",", 0, true, {"a", ","}},  // leading run never kept
        {"a;b,c", ",;", 0, false, {"a", "b", "c"}},
        {"abc", ",", 0, false, {"abc"}},
        {"res:img", ":", 0, false, {"res", "img"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "' max " + std::to_string(c.max) + (c.keep ? " keep" : ""));
        EXPECT_EQ(c.out, StrUtil::split(c.text, c.delims, c.max, c.keep));
    }
}

// Split, unlike split, appends to the vector it is given and cuts at the whole delimiter string;
// adjacent or leading delimiters give empty pieces, a trailing one gives none, and empty input
// adds nothing.
TEST(StrUtilTest, SplitAtWholeDelimiterAppends) {
    struct Case {
        std::string text, delim;
        Pieces out;
    } cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {",a", ",", {"", "a"}},
        {"a,", ",", {"a"}},
        {"", ",", {}},
        {"a::b::", "::", {"a", "b"}},
        {"a,b", "", {"a,b"}},  // no endless loop on an empty delimiter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "' at '" + c.delim + "'");
        Pieces out{"kept"};
        StrUtil::Split(c.text, c.delim, &out);
        Pieces expected{"kept"};
        expected.insert(expected.end(), c.out.begin(), c.out.end());
        EXPECT_EQ(expected, out);
    }
}

// Spaces separate tokens and '|' quotes a run that keeps its spaces; blank input gives no tokens,
// yet empty input gives one empty token, and max 1 stops after the first token.
TEST(StrUtilTest, TokeniseKeepsQuotedRunsWhole) {
    struct Case {
        std::string text;
        unsigned max;
        Pieces out;
    } cases[] = {
        {"say |hello world| now", 0, {"say", "hello world", "now"}},
        {"   ", 0, {}},
        {"a b ", 0, {"a", "b"}},        // trailing delimiter: no empty token
        {"a |b c| ", 0, {"a", "b c"}},  // ends after a closing quote
        {"a |b c", 0, {"a", "b c"}},    // unclosed quote yields the rest
        {"|| x|", 0, {" x"}},           // an empty pair opens a new run
        {"a b c", 1, {"a", "b c"}},
        {"", 0, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(c.out, StrUtil::tokenise(c.text, " ", "|", c.max));
    }
}

TEST(StrUtilTest, CaseFoldingAndPrefixes) {
    std::string s = "Abc-\xC3\x84Z";
    StrUtil::toLowerCase(s);
    EXPECT_EQ("abc-\xC3\x84z", s);  // UTF-8 bytes pass through
    StrUtil::toUpperCase(s);
    EXPECT_EQ("ABC-\xC3\x84Z", s);

    // With lower set, startsWith and endsWith fold the text to lower case before comparing; an
    // empty pattern, and one longer than the text, give false.
    struct Case {
        std::string text, pattern;
        bool lower, starts, ends;
    } cases[] = {
        {"Data/Sprites", "data", true, true, false},
        {"data", "Data", true, false, false},  // the pattern is never folded
        {"Data/Sprites", "Data", false, true, false},
        {"a.PNG", ".png", true, false, true},
        {"a.PNG", ".png", false, false, false},
        {"abc", "", true, false, false},
        {"ab", "abc", false, false, false},
        {"abc", "abc", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "' / '" + c.pattern + "'");
        EXPECT_EQ(c.starts, StrUtil::startsWith(c.text, c.pattern, c.lower));
        EXPECT_EQ(c.ends, StrUtil::endsWith(c.text, c.pattern, c.lower));
    }
}

TEST(StrUtilTest, NormalizeFilePath) {
    struct Case {
        std::string in;
        bool lower;
        std::string out;
    } cases[] = {
        {"/a/b", false, "a/b"},
        {"a//b\\\\c", false, "a/b/c"},
        {"a/./b", false, "a/b"},
        {"a/b/../c", false, "a/c"},
        {"../x", false, "../x"},
        {"../a/../../x", false, "../../x"},  // the kept prefix is never eaten
        {"a/../../x", false, "../x"},
        {"a/b/", false, "a/b/"},
        {"Res\\UI\\A.png", true, "res/ui/a.png"},
        {"a/.hidden/..x", false, "a/.hidden/..x"},
        {".", false, "."},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.in + "'");
        EXPECT_EQ(c.out, StrUtil::normalizeFilePath(c.in, c.lower));
    }
}

TEST(StrUtilTest, NormalizeFilePathAroundTheStackBuffer) {
    // 1023 bytes fit the stack buffer, 1024 take the heap; both resolve alike.
    for (size_t len : {1022u, 1023u, 1024u, 5000u}) {
        SCOPED_TRACE(len);
        const std::string name(len - 5, 'N');
        const std::string path = "X/../" + name;
        ASSERT_EQ(len, path.size());
        EXPECT_EQ(name, StrUtil::normalizeFilePath(path));
        EXPECT_EQ(std::string(len - 5, 'n'), StrUtil::normalizeFilePath(path, true));
    }
}

// splitFilename turns backslashes into slashes, returns the directory with a trailing slash, and
// clears it when there is none. splitBaseFilename can cut inside a directory name, as
// "dir.d/noext" shows.
TEST(StrUtilTest, PathCutting) {
    std::string file, dir, base, ext;
    StrUtil::splitFilename("dir\\sub\\file.png", file, dir);
    EXPECT_EQ("file.png", file);
    EXPECT_EQ("dir/sub/", dir);
    dir = "stale";
    StrUtil::splitFilename("file.png", file, dir);
    EXPECT_EQ("file.png", file);
    EXPECT_EQ("", dir);

    StrUtil::splitBaseFilename("archive.tar.gz", base, ext);
    EXPECT_EQ("archive.tar", base);
    EXPECT_EQ("gz", ext);
    StrUtil::splitBaseFilename("dir.d/noext", base, ext);  // the last dot anywhere
    EXPECT_EQ("dir", base);
    EXPECT_EQ("d/noext", ext);
    StrUtil::splitBaseFilename("plain", base, ext);
    EXPECT_EQ("plain", base);
    EXPECT_EQ("", ext);

    StrUtil::splitFullFilename("ui\\icons\\a.b.png", base, ext, dir);
    EXPECT_EQ("a.b", base);
    EXPECT_EQ("png", ext);
    EXPECT_EQ("ui/icons/", dir);

    // standardisePath turns backslashes into slashes and adds a trailing slash unless one is there
    // or the string is empty.
    EXPECT_EQ("a/b/", StrUtil::standardisePath("a\\b"));
    EXPECT_EQ("a/b/", StrUtil::standardisePath("a/b/"));
    EXPECT_EQ("", StrUtil::standardisePath(""));
}

// Whitespace around the base is trimmed; when the base ends and the path starts with a separator,
// one is dropped and the base's kind stays. An empty base returns the path unchanged, and an empty
// path still gets a separator.
TEST(StrUtilTest, CombinePath) {
    struct Case {
        std::string base, path, out;
    } cases[] = {
        {" res/ ", "/ui/a.png", "res/ui/a.png"},
        {"", "/x", "/x"},
        {"res", "a.png", "res/a.png"},
        {"res\\", "\\a.png", "res\\a.png"},
        {"res", "", "res/"},
        {"res", "//a", "res//a"},  // only one separator is removed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.base + "' + '" + c.path + "'");
        EXPECT_EQ(c.out, StrUtil::combinePath(c.base, c.path));
    }
}

// '*' must match at least one character, so "ab" against "ab*" and "" against "*" fail; in "abcbd"
// against "a*bd" the star takes "bc". Without case sensitivity "PNG" matches "png".
TEST(StrUtilTest, MatchWildcards) {
    struct Case {
        std::string text, pattern;
        bool caseSensitive, result;
    } cases[] = {
        {"Hello.PNG", "*.png", false, true},
        {"Hello.PNG", "*.png", true, false},
        {"ab", "ab*", true, false},  // leftover '*' fails
        {"abc", "ab*", true, true},
        {"", "", true, true},
        {"", "*", true, false},
        {"a", "", true, false},
        {"aab", "*ab", true, true},   // retry from the star
        {"abcbd", "a*bd", true, true},
        {"ab", "*ac", true, false},
        {"ui/a.png", "ui/*", true, true},
        {"a?c", "a?c", true, true},  // '?' is an ordinary character
        {"abc", "a?c", true, false},
        {"x.tar.gz", "*.gz", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "' ~ '" + c.pattern + "'");
        EXPECT_EQ(c.result, StrUtil::match(c.text, c.pattern, c.caseSensitive));
    }
}

// replaceAll does not rescan inserted text, so replacing "a" with "aa" stops at "aaaa", and an
// empty search string returns the input. join gives "a" for an empty first element, yet an empty
// middle element keeps both its separators.
TEST(StrUtilTest, ReplaceAllAndJoin) {
    EXPECT_EQ("a/b/c", StrUtil::replaceAll("a\\b\\c", "\\", "/"));
    EXPECT_EQ("aaaa", StrUtil::replaceAll("aa", "a", "aa"));
    EXPECT_EQ("abc", StrUtil::replaceAll("abc", "", "x"));
    EXPECT_EQ("xc", StrUtil::replaceAll("abc", "ab", "x"));

    EXPECT_EQ("a", StrUtil::join({"", "a"}, ","));
    EXPECT_EQ("a,,b", StrUtil::join({"a", "", "b"}, ","));
    EXPECT_EQ("", StrUtil::join({}, ","));
    EXPECT_EQ("a, b", StrUtil::join({"a", "b"}, ", "));
}

// Floats print with six decimals and the extra width, precision and fill arguments change nothing;
// the bool's second argument picks yes/no over true/false, and a null C string gives an empty
// string.
TEST(StrConvTest, Formatting) {
    EXPECT_EQ("0.100000", StrConv::toString(0.1f));
    EXPECT_EQ("1.500000", StrConv::toString(1.5f, 2, 10, '0'));  // extras ignored
    EXPECT_EQ("-2", StrConv::toString(-2));
    EXPECT_EQ("4294967295", StrConv::toString(4294967295u));
    EXPECT_EQ("18446744073709551615", StrConv::toString(18446744073709551615ull));
    EXPECT_EQ("18446744073709551615", StrConv::toString(18446744073709551615ul));
    EXPECT_EQ("-9223372036854775807", StrConv::toString(-9223372036854775807ll));
    EXPECT_EQ("yes", StrConv::toString(true, true));
    EXPECT_EQ("no", StrConv::toString(false, true));
    EXPECT_EQ("false", StrConv::toString(false));
    EXPECT_EQ("true", StrConv::toString(true));
    EXPECT_EQ("", StrConv::toString(static_cast<const char*>(nullptr)));
    EXPECT_EQ("txt", StrConv::toString("txt"));
}

// Parsing reads a leading number, skipping leading spaces and ignoring what follows; text with no
// number gives the default. "0x10" reads as 0, neither hex nor the default, and "-1" as unsigned
// wraps to 4294967295.
TEST(StrConvTest, NumberParsing) {
    EXPECT_EQ(7, StrConv::parseInt("abc", 7));
    EXPECT_EQ(-15, StrConv::parseInt("-15 apples", 0));
    EXPECT_EQ(12, StrConv::parseInt(" 12px", 0));
    EXPECT_EQ(0, StrConv::parseInt("0x10", 5));
    EXPECT_FLOAT_EQ(1.5f, StrConv::parseReal("", 1.5f));
    EXPECT_FLOAT_EQ(350.0f, StrConv::parseReal("3.5e2", 0));
    EXPECT_EQ(4294967295u, StrConv::parseUnsignedInt("-1", 0));  // wraps
    EXPECT_EQ(9u, StrConv::parseUnsignedInt("x", 9));
    EXPECT_EQ(-40L, StrConv::parseLong("-40", 0));
    EXPECT_EQ(18446744073709551615ull, StrConv::parseUnsignedLong("18446744073709551615", 0));
    EXPECT_EQ(3ull, StrConv::parseUnsignedLong("", 3));
}

// The text is folded to lower case and tested by prefix: "true", "yes" or "1" gives true, "false",
// "no" or "0" gives false, anything else the default. So "yesterday" and "10" are true, "none" and
// "0.5" false, and " true" falls to the default.
TEST(StrConvTest, ParseBoolTestsFoldedPrefixes) {
    struct Case {
        std::string text;
        bool def, result;
    } cases[] = {
        {"TRUE", false, true},     {"Yes", false, true},   {"yesterday", false, true},
        {"10", false, true},       {"False", true, false}, {"NO", true, false},
        {"none", true, false},     {"0.5", true, false},   {"0", true, false},
        {" true", false, false},   {" true", true, true},  {"on", false, false},
        {"", true, true},          {"maybe", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "' default " + (c.def ? "true" : "false"));
        EXPECT_EQ(c.result, StrConv::parseBool(c.text, c.def));
    }
}

// Empty and blank strings count as numbers, and so does "12abc" on its leading digits; only "abc"
// and "x1", which start with a letter, fail.
TEST(StrConvTest, IsNumber) {
    struct Case {
        std::string text;
        bool result;
    } cases[] = {
        {"", true}, {"   ", true}, {"12abc", true}, {"-3.5", true}, {"abc", false}, {"x1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(c.result, StrConv::isNumber(c.text));
    }
}

}  // namespace
}  // namespace kite
