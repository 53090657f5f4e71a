// The edit box's text rules as tables: width units, cutting to a width, the
// emoji test, the change check at the limit (whole result measured, text
// after the change kept, never over), and the UTF-8 / UTF-16 round trip.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "extensions/GUI/CCEditBox/EditBoxText.h"

namespace kite {
namespace test {
namespace {

using namespace extension;

Utf16String U(const char* utf8) { return Utf8ToUtf16(utf8); }

TEST(EditBoxText, WidthUnitsAndCuts) {
    struct Row {
        const char* text;
        int width;
    } const widths[] = {
        {"", 0}, {"a", 1}, {"ab", 1}, {"abcdefgh", 4}, {"abcdefghi", 5}, {"中文字符", 4}, {"é", 1}, {"a中", 2},
    };
    for (const Row& row : widths) EXPECT_EQ(ChineseLengthOfText(U(row.text)), row.width) << row.text;

    struct Cut {
        int limit;
        const char* text;
        const char* cut;
    } const cuts[] = {
        {0, "abc", ""},       {-3, "abc", ""},         {1, "abc", "ab"},   {2, "中文字", "中文"},
        {2, "a中文", "a中"},  {3, "abcdef", "abcdef"}, {10, "短", "短"},   {1, "\xF0\x9F\x98\x80", ""},
    };
    for (const Cut& row : cuts)
        EXPECT_EQ(Utf16ToUtf8(SubstringToChineseLength(row.limit, U(row.text))), row.cut) << row.limit << row.text;
}

TEST(EditBoxText, EmojiAreRefusedOutsideSecureEntry) {
    struct Row {
        const char* text;
        bool emoji;
    } const rows[] = {
        {"\xF0\x9F\x98\x80", true},        // U+1F600
        {"1\xE2\x83\xA3", true},           // "1" U+20E3
        {"\xC2\xA9", true},                // U+00A9 alone
        {"\xE2\xAD\x90", true},            // U+2B50
        {"\xC2\xA9\xEF\xB8\x8F", false},   // U+00A9 U+FE0F: a sequence, not the lone sign
        {"abc", false},
        {"中文", false},
        {"x\xF0\x9F\x98\x80y", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(StringContainsEmoji(U(row.text)), row.emoji) << row.text;
        const EditBoxVerdict plain = CheckEditBoxChange(U(""), {0, 0, U(row.text)}, 0, false);
        EXPECT_EQ(plain.allowed, !row.emoji) << row.text;
        EXPECT_TRUE(CheckEditBoxChange(U(""), {0, 0, U(row.text)}, 0, true).allowed) << row.text;
    }
}

TEST(EditBoxText, ChangesAtTheLimit) {
    struct Row {
        const char* name;
        const char* text;
        size_t location, length;
        const char* replacement;
        int limit;
        bool secure;
        bool allowed;
        const char* result;  // when refused: what the field holds instead ("" = unchanged)
    } const rows[] = {
        {"ninth letter", "abcdefgh", 8, 0, "i", 4, false, false, ""},
        {"eighth letter", "abcdefg", 7, 0, "h", 4, false, true, ""},
        {"fifth chinese", "中文字符", 4, 0, "中", 4, false, false, ""},
        {"secure fifth letter", "abcd", 4, 0, "e", 4, true, false, ""},
        {"secure fourth chinese", "中文字", 3, 0, "符", 4, true, true, ""},
        {"paste too long", "", 0, 0, "abcdefghijkl", 4, false, false, "abcdefgh"},
        {"paste cut mid-pair", "", 0, 0, "abcdefg\xF0\x9F\x98\x80", 4, true, false, "abcd"},
        {"insertion near start of full field", "abcdefgh", 1, 0, "XY", 4, false, false, ""},
        {"insertion that fits", "abcdef", 1, 0, "XY", 4, false, true, ""},
        {"insertion cut, text after kept", "abcd", 1, 0, "WXYZ", 3, false, false, "aWXbcd"},
        {"replacing a range", "abcdefgh", 2, 4, "中文", 4, false, true, ""},
        {"composition replaces its mark", "abcdef", 4, 2, "中文", 4, false, true, ""},
        {"composition over", "abcdef中", 4, 2, "中文字", 4, false, false, "abcd中中"},
        {"deletion under a lowered limit", "abcdefghij", 9, 1, "", 2, false, true, ""},
        {"no limit", "abcdefgh", 8, 0, "ijklmnop", 0, false, true, ""},
        {"negative limit", "abcdefgh", 8, 0, "ijklmnop", -5, false, true, ""},
        {"range past the end", "ab", 10, 10, "cd", 4, false, true, ""},
    };
    for (const Row& row : rows) {
        const Utf16String text = U(row.text);
        const EditBoxVerdict v = CheckEditBoxChange(text, {row.location, row.length, U(row.replacement)}, row.limit,
                                                    row.secure);
        EXPECT_EQ(v.allowed, row.allowed) << row.name;
        EXPECT_EQ(v.replace ? Utf16ToUtf8(v.text) : std::string(), row.result) << row.name;
        if (v.replace) {
            EXPECT_LE(row.secure ? static_cast<int>(v.text.size()) : ChineseLengthOfText(v.text), row.limit)
                << row.name;
        }
    }
}

TEST(EditBoxText, ConversionsReplaceWhatIsNotText) {
    bool replaced = true;
    const std::string four = "a\xF0\x9F\x98\x80\xF0\x90\x8D\x88z";  // U+1F600, U+10348
    const Utf16String wide = Utf8ToUtf16(four, &replaced);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(wide.size(), 6u);
    EXPECT_TRUE(IsValidUtf16(wide));
    EXPECT_EQ(Utf16ToUtf8(wide), four);

    struct Row {
        std::string utf8;
        const char* expected;
    } const bad[] = {
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},           // a byte that starts nothing
        {"\xC3", "\xEF\xBF\xBD"},                      // cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},      // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
    };
    for (const Row& row : bad) {
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(row.utf8, &replaced)), row.expected);
        EXPECT_TRUE(replaced);
    }
    const Utf16String lone{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    EXPECT_FALSE(IsValidUtf16(lone));
    EXPECT_EQ(Utf16ToUtf8(lone, &replaced), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_TRUE(replaced);
}

TEST(EditBoxText, ComposedSequences) {
    struct Row {
        const char* text;
        size_t lastStart;
        size_t count;
    } const rows[] = {
        {"", 0, 0},
        {"ab", 1, 2},
        {"ae\xCC\x81", 1, 2},                                       // e + U+0301
        {"a\xF0\x9F\x98\x80", 1, 2},                                // a pair
        {"a1\xE2\x83\xA3", 1, 2},                                   // keycap
        {"a\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 1, 2},    // joined by U+200D
        {"a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1, 2},                // skin tone
        {"a\xC2\xA9\xEF\xB8\x8F", 1, 2},                            // variation selector
    };
    for (const Row& row : rows) {
        const Utf16String text = U(row.text);
        EXPECT_EQ(LastComposedSequenceStart(text), row.lastStart) << row.text;
        EXPECT_EQ(ComposedSequences(text).size(), row.count) << row.text;
    }
}

// Backspace finds the last character by walking back from the end to a
// sure start, not from the start of the text: on seeded texts of the units
// that make sequences (marks, joiners, keycaps, skin tones, pairs and lone
// halves of pairs) it must find what the walk from the start finds.
TEST(EditBoxText, TheLastSequenceFoundFromTheEndIsTheWalksLast) {
    const char16_t units[] = {u'a', 0x0301, 0x200D, 0x20E3, 0xFE0F, 0xD83D, 0xDE00, 0xDFFD, 0x00A9, u' '};
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        Utf16String text;
        const int length = std::uniform_int_distribution<int>(0, 12)(rng);
        for (int i = 0; i < length; ++i)
            text += units[std::uniform_int_distribution<size_t>(0, sizeof units / sizeof *units - 1)(rng)];
        const std::vector<Utf16Range> sequences = ComposedSequences(text);
        const size_t walked = sequences.empty() ? 0 : sequences.back().start;
        ASSERT_EQ(LastComposedSequenceStart(text), walked) << Utf16ToUtf8(text);
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
