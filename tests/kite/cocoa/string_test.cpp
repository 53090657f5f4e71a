/*
 * Checks CCString conversions, comparison, copying and formatted construction. It uses the pool
 * fixture because the strings returned by the create and format functions are never released by
 * the tests themselves. The conversions follow the C library's number parsing. Copy construction,
 * copy and createWithData keep text only up to the first zero byte, while assignment keeps every
 * byte. Formatted text is cut to a fixed limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCString.h"
#include "tests/kite/cocoa/cocoa_test_util.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using StringTest = test::PoolTest;

// " -7": the leading blank is skipped, giving -7, and as unsigned it becomes 2^32 - 7 =
// 4294967289. "1.5e2": integer parsing stops at the '.', giving 1, while float parsing reads 150.
TEST_F(StringTest, NumberConversionsFollowTheCLibrary) {
    struct Case {
        const char* text;
        int i;
        unsigned int u;
        float f;
    };
    const Case cases[] = {
        {"12abc", 12, 12u, 12.0f},
        {"abc", 0, 0u, 0.0f},
        {" -7", -7, 4294967289u, -7.0f},
        {"-1", -1, 4294967295u, -1.0f},
        {"1.5e2", 1, 1u, 150.0f},
        {"", 0, 0u, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCString s(c.text);
        EXPECT_EQ(s.intValue(), c.i);
        EXPECT_EQ(s.uintValue(), c.u);
        EXPECT_EQ(s.floatValue(), c.f);
        // Every expected float is exact in a double, so the double result must equal the widened
        // float.
        EXPECT_EQ(s.doubleValue(), static_cast<double>(c.f));
    }
}

// Only the exact texts "", "0" and "false" are false; other letter cases, a leading blank, "00"
// and "0.0" all count as true.
TEST_F(StringTest, BoolValueIsFalseOnlyForEmptyZeroAndFalse) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},     {"0", false},   {"false", false}, {"true", true}, {"1", true},
        {"False", true}, {"FALSE", true}, {" 0", true},     {"00", true},  {"0.0", true},
        {"no", true},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CCString(text).boolValue(), expected);
    }
}

TEST_F(StringTest, EqualityIsByTextAndClass) {
    CCString abc("abc");
    CCString same("abc");
    // Five bytes with a zero inside. The text before the zero equals "abc", yet equality compares
    // the whole length, so the two strings differ.
    CCString longer(std::string("abc\0x", 5));
    CCObject other;
    EXPECT_TRUE(abc.isEqual(&same));
    EXPECT_FALSE(abc.isEqual(&longer));
    EXPECT_FALSE(abc.isEqual(&other));
    EXPECT_FALSE(abc.isEqual(nullptr));
    EXPECT_LT(abc.compare("abd"), 0);
    EXPECT_EQ(abc.compare("abc"), 0);
    EXPECT_GT(abc.compare("abb"), 0);
}

TEST_F(StringTest, ConversionsToACStringStopAtTheFirstZeroByte) {
    const unsigned char bytes[] = {'a', 'b', 0, 'c', 'd'};
    CCString* fromData = CCString::createWithData(bytes, 5);
    ASSERT_NE(fromData, nullptr);
    EXPECT_EQ(fromData->m_sText, "ab");
    // Null data gives no string, whatever the length.
    EXPECT_EQ(CCString::createWithData(nullptr, 5), nullptr);

    CCString withZero(std::string("ab\0cd", 5));
    EXPECT_EQ(CCString(withZero).m_sText, "ab");
    CCObject* copy = withZero.copy();
    EXPECT_EQ(static_cast<CCString*>(copy)->m_sText, "ab");
    EXPECT_EQ(copy->retainCount(), 1u);
    copy->release();

    // Assignment is the one form that keeps every byte.
    CCString assigned;
    assigned = withZero;
    EXPECT_EQ(assigned.length(), 5u);
}

TEST_F(StringTest, FormattedTextIsCutTo102399Bytes) {
    // Around the stack buffer's end and the format limit.
    for (size_t length : {0u, 511u, 512u, 513u, 4096u, 102399u, 102400u, 200000u}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        CCString* s = CCString::createWithFormat("%s", text.c_str());
        // Lengths up to 102399 come through whole; 102400 and 200000 are both cut to 102399.
        EXPECT_EQ(s->length(), std::min<size_t>(length, 102399u));
        EXPECT_EQ(s->m_sText, text.substr(0, 102399));
    }
    EXPECT_EQ(CCString::stringWithFormat("%d-%s", 42, "x")->m_sText, "42-x");
}

TEST_F(StringTest, InitWithFormatReplacesTheText) {
    CCString s("old text");
    EXPECT_TRUE(s.initWithFormat("%03d", 7));
    EXPECT_EQ(s.m_sText, "007");
}

// A non-null zone is logged as an assertion, yet an equal copy is still returned, and the caller
// must release it.
TEST_F(StringTest, CopyingWithAZoneIsReportedAndStillCopies) {
    CCString s("x");
    CCZone zone;
    test::LogCapture cap;
    CCObject* copy = s.copyWithZone(&zone);
    EXPECT_TRUE(cap.Contains("assertion failed:(pZone == NULL) CCString should not be inherited."));
    EXPECT_TRUE(s.isEqual(copy));
    copy->release();
}

}  // namespace
}  // namespace kite
