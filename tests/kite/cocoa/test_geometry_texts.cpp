// The brace texts of points, sizes and rectangles: the exact printed form,
// what the parsers accept and reject, round trips, and texts too long for
// any fixed buffer.
#include <gtest/gtest.h>

#include <string>

#include "kite/cocoa/CCGeometry.h"

namespace kite {
namespace {

// %f prints six decimals. A point prints as {x, y} with a comma and a blank, while a rect's two
// pairs are joined by a bare comma.
TEST(GeometryTexts, PrintedForms) {
    EXPECT_EQ(CCPointToString(CCPoint(1, 2)), "{1.000000, 2.000000}");
    EXPECT_EQ(CCSizeToString(CCSize(-3, 0.5f)), "{-3.000000, 0.500000}");
    EXPECT_EQ(CCRectToString(CCRect(1, 2, 3, 4)), "{{1.000000, 2.000000},{3.000000, 4.000000}}");
    // Far past a hundred characters; printed whole.
    const std::string huge = CCRectToString(CCRect(-3e38f, -3e38f, 3e38f, 3e38f));
    // 3e38 in %f form has 39 digits before the point, so each value takes more than 45 characters.
    EXPECT_GT(huge.size(), 150u);
    EXPECT_EQ(huge.back(), '}');
}

// A point or size is read only when one '{', one ',' and one '}' appear in that order; other text
// outside them is ignored. Any other shape gives zero, and an accepted piece that atof cannot read
// also gives 0.
TEST(GeometryTexts, PointAndSizeParsing) {
    const struct {
        const char* text;
        float x, y;
    } cases[] = {
        {"{1,2}", 1, 2},
        {"abc{5,6}xyz", 5, 6},           // text outside the braces is ignored
        {"{ 1.5 , -2e1 }", 1.5f, -20},    // atof skips leading blanks and stops at the rest
        {"{-3, 4}", -3, 4},               // negative values stay
        {"{a,b}", 0, 0},                  // passes, but atof reads nothing
        {"{7x,8y}", 7, 8},
        {"{5,}", 0, 0},
        {"{,5}", 0, 0},
        {"{5,6,7}", 0, 0},
        {"{5 6}", 0, 0},
        {"{}", 0, 0},
        {"{{1,2}", 0, 0},
        {"}{1,2}", 0, 0},                 // the first '}' comes first
        {"{1,2", 0, 0},
        {"1,2}", 0, 0},
        {"", 0, 0},
        {nullptr, 0, 0},
    };
    // Points and sizes are parsed by the same rules, so every case is checked against both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const CCPoint p = CCPointFromString(c.text);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        const CCSize s = CCSizeFromString(c.text);
        EXPECT_EQ(s.width, c.x);
        EXPECT_EQ(s.height, c.y);
    }
}

// A rect needs the two-pair form, and a comma must follow the first pair. Anything less gives the
// zero rect in all four fields.
TEST(GeometryTexts, RectParsing) {
    const struct {
        const char* text;
        float x, y, w, h;
    } cases[] = {
        {"{{1,2},{3,4}}", 1, 2, 3, 4},
        {"{{ 1, 2 }, { 3, 4 }}", 1, 2, 3, 4},
        {"x{{1,2},{3,4}}y", 1, 2, 3, 4},
        {"{{0,0},{-3,4}}", 0, 0, 0, 4},   // negative extents stored as 0
        {"{{1,2},{3,4}}}}", 1, 2, 3, 4},  // only up to the third '}'
        {"{1,2,3,4}", 0, 0, 0, 0},
        {"{{1,2},{3,4}", 0, 0, 0, 0},     // no third '}'
        {"{{1,2}{3,4}}", 0, 0, 0, 0},     // no ',' after the point
        {"{{1,2},{3}}", 0, 0, 0, 0},
        {"{{1},{3,4}}", 0, 0, 0, 0},
        {"{{1,2},}}}", 0, 0, 0, 0},
        {"}}}{", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const CCRect r = CCRectFromString(c.text);
        EXPECT_EQ(r.origin.x, c.x);
        EXPECT_EQ(r.origin.y, c.y);
        EXPECT_EQ(r.size.width, c.w);
        EXPECT_EQ(r.size.height, c.h);
    }
}

// Every value prints exactly in %f, so it reads back unchanged. The rect's width takes the
// magnitude of a, because negative extents are stored as 0.
TEST(GeometryTexts, PrintedFormsReadBack) {
    const float values[] = {0, 1, -1, 0.5f, -1234.25f, 65536.125f, 1e30f, -3e38f};
    for (float a : values) {
        for (float b : values) {
            SCOPED_TRACE(::testing::Message() << a << ", " << b);
            const CCPoint p = CCPointFromString(CCPointToString(CCPoint(a, b)).c_str());
            EXPECT_EQ(p.x, a);
            EXPECT_EQ(p.y, b);
            const CCSize s = CCSizeFromString(CCSizeToString(CCSize(a, b)).c_str());
            EXPECT_EQ(s.width, a);
            EXPECT_EQ(s.height, b);
            // x and y are swapped and the height is fixed, so the same-value pairs still test
            // distinct fields.
            const CCRect in(b, a, a < 0 ? -a : a, 2.5f);
            const CCRect r = CCRectFromString(CCRectToString(in).c_str());
            EXPECT_TRUE(r.equals(in)) << CCRectToString(r);
        }
    }
}

// Texts of 10000 characters or more must be scanned fully, without any fixed-length buffer. A
// point inside them is found wherever it sits, and point-shaped text never parses as a rect.
TEST(GeometryTexts, LongTextsGiveZeroOrTheValueTheyHold) {
    const std::string n(10000, 'x');
    const struct {
        const char* name;
        std::string text;
        float x, y;
    } cases[] = {
        {"no braces", n, 0, 0},
        {"only opening braces", std::string(10000, '{'), 0, 0},
        {"only closing braces", std::string(10000, '}'), 0, 0},
        {"only commas", "{" + std::string(9999, ','), 0, 0},
        {"unclosed pair", "{1,2" + std::string(9996, ' '), 0, 0},
        {"pair after padding", std::string(9995, ' ') + "{1,2}", 1, 2},
        {"pair before padding", "{3,4}" + n.substr(5), 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps every case at least 10000 long; for example, "{3,4}" plus 9995 padding characters
        // is exactly 10000.
        ASSERT_GE(c.text.size(), 10000u);
        const CCPoint p = CCPointFromString(c.text.c_str());
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        const CCRect r = CCRectFromString(c.text.c_str());
        EXPECT_EQ(r.origin.x, 0);
        EXPECT_EQ(r.size.height, 0);
    }
    // A full rect text with 5000 characters of padding on each side must still parse to its four
    // values.
    const std::string rect = std::string(5000, ' ') + "{{1,2},{3,4}}" + std::string(5000, 'z');
    EXPECT_TRUE(CCRectFromString(rect.c_str()).equals(CCRect(1, 2, 3, 4)));
}

}  // namespace
}  // namespace kite
