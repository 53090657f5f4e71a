// UTF-8 helpers: counting and cutting with limits, conversion both ways,
// and walks that must stop at the terminator whatever the lead bytes claim.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kite/support/ccUTF8.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using Units = std::vector<unsigned short>;

const char kCjk[] = "\xE4\xB8\xAD";  // U+4E2D, three bytes

Units ToUnits(const char* utf8) {
    std::unique_ptr<unsigned short[]> units(cc_utf8_to_utf16(utf8));
    return cc_utf16_vec_from_utf16_str(units.get());
}

std::string FromUnits(const Units& units, long limit = -1, long* read = nullptr, long* written = nullptr) {
    Units terminated = units;
    terminated.push_back(0);
    std::unique_ptr<char[]> text(cc_utf16_to_utf8(terminated.data(), limit, read, written));
    return text ? std::string(text.get()) : std::string("<null>");
}

TEST(UTF8Test, StrlenWithLimits) {
    const std::string aCjk = std::string("a") + kCjk;
    struct Case {
        std::string text;
        int max;
        long count;
    } cases[] = {
        {aCjk, -1, 2},
        {aCjk, 3, 1},  // the cut character is not counted
        {aCjk, 4, 2},
        {aCjk, 0, 0},
        {"", -1, 0},
        {"", 5, 0},
        {"ab", 2, 2},
        {"ab", 1, 1},
        {"\x80\x80", -1, 2},          // stray continuation bytes count one each
        {"\xF8\x80\x80\x80\x80z", -1, 2},  // five-byte lead from the table
        {"\xFE" "a", -1, 2},
        // A sequence cut by the terminator is one character and the walk
        // ends there instead of reading past the text.
        {"a\xE4", -1, 2},
        {"a\xF0\x9F", -1, 2},
        {"\xFC", -1, 1},
        {"a\xE4", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text) + " max " + std::to_string(c.max));
        EXPECT_EQ(c.count, cc_utf8_strlen(c.text.c_str(), c.max));
    }
    EXPECT_EQ(0, cc_utf8_strlen(nullptr, -1));
    EXPECT_EQ(0, cc_utf8_strlen(nullptr, 0));
}

TEST(UTF8Test, StrlenWithLimitReadsNothingAtOrBeyondIt) {
    // Exactly the limit's bytes are valid memory: no terminator follows.
    std::unique_ptr<char[]> bytes(new char[2]{'a', '\xE4'});
    EXPECT_EQ(1, cc_utf8_strlen(bytes.get(), 2));
}

TEST(UTF8Test, SubStringTakesCharactersStartingBelowTheByteLimit) {
    const std::string aCjk = std::string("a") + kCjk;
    struct Case {
        std::string text;
        int maxByte, maxChar;
        std::string out;
    } cases[] = {
        {aCjk, 4, 1, "a"},
        {aCjk, 4, 5, aCjk},
        {aCjk, 2, 5, aCjk},  // the CJK character starts below 2
        {aCjk, 1, 5, "a"},
        {aCjk, -1, 5, ""},
        {aCjk, 4, -1, ""},
        {aCjk, 0, 5, ""},
        {"\x80\xBF" "ab", 10, 2, "\x80\xBF"},  // one byte per stray byte
        {"a\xE4", 10, 5, "a\xE4"},             // never past the terminator
        {"ab", 100, 100, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text) + " " + std::to_string(c.maxByte) + "/" +
                     std::to_string(c.maxChar));
        EXPECT_EQ(c.out, get_sub_utf_str(c.text.c_str(), c.maxByte, c.maxChar));
    }
}

TEST(UTF8Test, DecodeToUnits) {
    struct Case {
        std::string text;
        Units units;
    } cases[] = {
        {"", {}},
        {std::string("a") + kCjk, {0x61, 0x4E2D}},
        {"\xC3\xA9", {0xE9}},
        {"\xF0\x9F\x98\x80", {0xF600}},  // above the BMP: low 16 bits only
        {"a\xE4", {0x61, 0xFFFF}},        // cut by the terminator
        {"\xC3\x41z", {0xFFFF, 'z'}},     // bad continuation; the step is the lead's
        {"\x80z", {0xFFFF, 'z'}},
        {"\xFF", {0xFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(c.units, ToUnits(c.text.c_str()));
    }
}

TEST(UTF8Test, EncodeOneUnit) {
    struct Case {
        unsigned short unit;
        std::string bytes;
    } cases[] = {
        {0x41, "A"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"},
        {0x4E2D, kCjk}, {0xFFFF, "\xEF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        char buf[4] = {'#', '#', '#', '#'};
        const int n = cc_unichar_to_utf8(c.unit, buf);
        EXPECT_EQ(c.bytes, std::string(buf, n));
        EXPECT_EQ('#', buf[n]);  // no terminator
        EXPECT_EQ(n, cc_unichar_to_utf8(c.unit, nullptr));
    }
}

TEST(UTF8Test, UnitsToUtf8) {
    long read = -7, written = -7;
    EXPECT_EQ(std::string("a") + kCjk + "\xEF\x98\x80", FromUnits({0x61, 0x4E2D, 0xD83D, 0xDE00}, -1, &read, &written));
    EXPECT_EQ(4, read);
    EXPECT_EQ(7, written);

    EXPECT_EQ("a", FromUnits({'a', 'b'}, 1, &read, &written));
    EXPECT_EQ(1, read);
    EXPECT_EQ(1, written);

    // A pair cut by the limit: with items_read the half is left unread.
    EXPECT_EQ("a", FromUnits({'a', 0xD83D, 0xDE00}, 2, &read, nullptr));
    EXPECT_EQ(1, read);

    EXPECT_EQ("", FromUnits({}));
    EXPECT_EQ(nullptr, cc_utf16_to_utf8(nullptr, -1, &read, &written));
}

TEST(UTF8Test, BrokenSurrogatesAreReported) {
    struct Case {
        Units units;
        bool withRead;
        const char* message;
        long readAt;
    } cases[] = {
        {{0xDC00}, true, "Invalid sequence in conversion input", 0},
        {{'a', 0xD800, 'b'}, true, "Invalid sequence in conversion input", 2},
        {{'a', 0xD800}, false, "Partial character sequence at end of input", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        test::LogCapture cap;
        long read = -1, written = -9;
        EXPECT_EQ("<null>", FromUnits(c.units, -1, c.withRead ? &read : nullptr, &written));
        EXPECT_EQ(-9, written);
        EXPECT_EQ(c.readAt, read);
        ASSERT_EQ(1u, cap.Count());
        EXPECT_EQ(1, cap.Lines()[0].level);
        EXPECT_EQ(c.message, cap.Lines()[0].text);
    }
}

TEST(UTF8Test, UnitVectorHelpers) {
    Units u{'a', ' ', 0x3000};
    cc_utf8_trim_ws(&u);
    EXPECT_EQ(Units{'a'}, u);
    u = {' ', 'a'};
    cc_utf8_trim_ws(&u);
    EXPECT_EQ((Units{' ', 'a'}), u);
    u = {0x2028, 0x20};
    cc_utf8_trim_ws(&u);
    EXPECT_EQ(Units{}, u);
    u.clear();
    cc_utf8_trim_ws(&u);
    EXPECT_TRUE(u.empty());

    EXPECT_EQ(0, cc_utf8_find_last_not_char({'a', 'b', 'b'}, 'b'));
    EXPECT_EQ(-1, cc_utf8_find_last_not_char({'b', 'b'}, 'b'));
    EXPECT_EQ(-1, cc_utf8_find_last_not_char({}, 'b'));

    const unsigned short text[] = {'x', 0x4E2D, 0};
    EXPECT_EQ(2, cc_wcslen(text));

    for (unsigned short ch : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x202F, 0x205F, 0x3000})
        EXPECT_TRUE(isspace_unicode(ch)) << ch;
    for (unsigned short ch : {0x08, 0x0E, 0x1F, 0x200B, 0x2027, 0xFEFF, 0x61})
        EXPECT_FALSE(isspace_unicode(ch)) << ch;
}

}  // namespace
}  // namespace kite
