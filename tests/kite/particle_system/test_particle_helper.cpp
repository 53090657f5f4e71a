// The text forms of effect-script values and the shared helpers: readers
// that keep what the text lacks and never fail, writers to four decimals,
// the float tolerance of IsEqual, trimming, prefix tests, the splitter's
// delimiter rules, the rand()-based draws and the two vector helpers.
//
// Readers and writers are tables of text and value. The vector helpers are
// checked against rotations worked out independently in double (Rodrigues'
// formula) from the same rand() draw.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kite/particle_system/CCParticleHelper.h"

namespace kite {
namespace {

using H = CCParticleHelper;

// Table-driven tests for the static CCParticleHelper functions, each comparing results exactly so
// that a change in parsing or rounding fails a single row named by its trace. The random tests
// reseed rand() with the same value before calling the helper, so its draws can be predicted from
// a plain rand() sequence; any other rand() call in between would break them. The vector tests
// build their expected results in double with the local Cross, Dot and Rotate helpers. They follow
// the same two rotations the helper's result is expected to match and allow a small tolerance for
// float rounding.
TEST(ParticleText, ParseBoolLooksAtTheFirstFourLetters) {
    const struct {
        const char* text;
        bool expected;
    } rows[] = {{"True", true},   {"TRUE", true},   {"true1", true},  {"tRuE story", true},
                {"yes", false},   {"1", false},     {"", false},      {" true", false},
                {"false", false}, {"tru", false},   {nullptr, false}};
    // Only a case-insensitive "true" at the very start counts, so a leading space, "tru" and null
    // all give false.
    for (const auto& r : rows) EXPECT_EQ(H::ParseBool(r.text), r.expected) << (r.text ? r.text : "null");
}

TEST(ParticleText, SingleNumbersReadWhatLeadsTheText) {
    const struct {
        const char* text;
        float asFloat;
        int asInt;
    } rows[] = {
        {"abc", 0.0f, 0},
        {"2.5xy", 2.5f, 2},
        {"  -3.25", -3.25f, -3},
        {"", 0.0f, 0},
        {nullptr, 0.0f, 0},
        {"1e3", 1000.0f, 1},
        // Out of the int range: clamped rather than undefined.
        {"99999999999", 99999999999.0f, INT_MAX},
        {"-99999999999", -99999999999.0f, INT_MIN},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text ? r.text : "null");
        EXPECT_EQ(H::ParseFloat(r.text), r.asFloat);
        // ParseInt reads only the integer part: "2.5xy" gives 2 and "1e3" gives 1 because the e
        // ends it, while ParseFloat takes the exponent and gives 1000.
        EXPECT_EQ(H::ParseInt(r.text), r.asInt);
    }
}

// Components are read in order and the reading stops at the first word that is not a number. So "6
// x 7" sets x to 6 and leaves y at 5 even though a 7 follows.
TEST(ParticleText, VectorsAndColoursKeepWhatTheTextLacks) {
    kmVec3 v = {7, 8, 9};
    H::ParseVec3("1 2", &v);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 9.0f);
    // A text with no number leaves every component as it was.
    H::ParseVec3("letters", &v);
    EXPECT_EQ(v.x, 1.0f);

    kmVec2 p = {4, 5};
    H::ParseVec2("6 x 7", &p);
    EXPECT_EQ(p.x, 6.0f);
    EXPECT_EQ(p.y, 5.0f);
    // A null output or a null text does nothing instead of failing.
    H::ParseVec2("1 1", nullptr);
    H::ParseVec2(nullptr, &p);
    EXPECT_EQ(p.x, 6.0f);

    ccColor4F c = {0.1f, 0.2f, 0.3f, 0.4f};
    // Two numbers fill r and g, so b and a keep 0.3 and 0.4.
    H::ParseColor("1 0.5", &c);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 0.3f);
    EXPECT_EQ(c.a, 0.4f);
}

// The text gives left, bottom, right and top; missing values come from the box -32 -32 32 32, and
// the size is right minus left. For example, "0 0 10" gives right 10 and top 32, so the size is 10
// by 32, and "-1 -2 3 4" gives a width of 3 - (-1) = 4 and a height of 4 - (-2) = 6.
TEST(ParticleText, RectanglesFillMissingCornersFromTheDefaultBox) {
    const struct {
        const char* text;
        float x, y, w, h;
    } rows[] = {
        {"0 0 10", 0, 0, 10, 32},
        {"", -32, -32, 64, 64},
        {"-1 -2 3 4", -1, -2, 4, 6},
        // Corners given the wrong way round stay so: negative extents.
        {"5 5 0 0", 5, 5, -5, -5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // The rect starts far from the default box, so the rows show that the defaults are applied
        // rather than the old values kept.
        CCRect rect(100, 100, 1, 1);
        H::ParseRect(r.text, &rect);
        EXPECT_EQ(rect.origin.x, r.x);
        EXPECT_EQ(rect.origin.y, r.y);
        EXPECT_EQ(rect.size.width, r.w);
        EXPECT_EQ(rect.size.height, r.h);
    }
    // A null rect is accepted without effect.
    H::ParseRect("1 2 3 4", nullptr);
}

TEST(ParticleText, WritesFourDecimals) {
    EXPECT_EQ(H::ToString(0.1f), "0.1000");
    EXPECT_EQ(H::ToString(-2), "-2");
    EXPECT_EQ(H::ToString(true), "true");
    EXPECT_EQ(H::ToString(false), "false");
    EXPECT_EQ(H::ToString(kmVec2{1.5f, -2}), "1.5000 -2.0000");
    EXPECT_EQ(H::ToString(kmVec3{0, 1, 2}), "0.0000 1.0000 2.0000");
    EXPECT_EQ(H::ToString(ccColor4F{1, 0.5f, 0.25f, 0}), "1.0000 0.5000 0.2500 0.0000");
    // Origin -32 with size 64 prints as the right and top corners, 32 and 32.
    EXPECT_EQ(H::ToString(CCRect(-32, -32, 64, 64)), "-32.0000 -32.0000 32.0000 32.0000");

    // The widest numbers still fit their buffers whole and read back.
    const std::string widest = H::ToString(kmVec3{-FLT_MAX, -FLT_MAX, -FLT_MAX});
    // -FLT_MAX prints with 39 integer digits, a sign, a point and four decimals, which is 45
    // characters. Three components joined by two spaces give 137.
    EXPECT_EQ(widest.size(), 3 * 45 + 2u);
    kmVec3 back = {0, 0, 0};
    H::ParseVec3(widest.c_str(), &back);
    // Reading back gives exactly -FLT_MAX, which shows nothing was cut off.
    EXPECT_EQ(back.z, -FLT_MAX);
}

// The tolerance is absolute, 0.00001: 1.000009 passes and 1.00002 fails. Near 100000 the smallest
// float step, 0.0078125, is already larger than the tolerance, so there only equal values pass.
TEST(ParticleText, IsEqualAllowsOneHundredThousandth) {
    EXPECT_TRUE(H::IsEqual(1.0f, 1.000009f));
    EXPECT_TRUE(H::IsEqual(-0.000005f, 0.000004f));
    EXPECT_FALSE(H::IsEqual(1.0f, 1.00002f));
    EXPECT_FALSE(H::IsEqual(100000.0f, 100000.0078125f));
    EXPECT_TRUE(H::IsEqual(kmVec2{1, 2}, kmVec2{1.000001f, 2}));
    // Vectors and colours are compared one component at a time, so a single channel out of
    // tolerance fails the whole value.
    EXPECT_FALSE(H::IsEqual(kmVec3{0, 0, 0}, kmVec3{0, 0, 0.0001f}));
    EXPECT_FALSE(H::IsEqual(ccColor4F{1, 1, 1, 1}, ccColor4F{1, 1, 1, 0.5f}));
    EXPECT_TRUE(H::IsEqual(ccColor4F{1, 1, 1, 1}, ccColor4F{1, 1, 1, 1}));
}

// Only space, tab and carriage return are stripped; a newline stays even at the ends.
TEST(ParticleText, TrimStripsSpaceTabAndCarriageReturn) {
    const struct {
        const char* text;
        bool left, right;
        const char* expected;
    } rows[] = {
        {" \tab \r", true, true, "ab"},
        {" \t\r ", true, true, ""},
        {" ab ", true, false, "ab "},
        {" ab ", false, true, " ab"},
        {"\nab\n", true, true, "\nab\n"},
        {"", true, true, ""},
    };
    for (const auto& r : rows) {
        // Trim works in place, so each row trims a fresh copy.
        std::string s = r.text;
        H::Trim(s, r.left, r.right);
        EXPECT_EQ(s, r.expected) << '"' << r.text << '"';
    }
}

// With lower set, the text is lower-cased while the pattern is used as given, so a pattern with
// capitals never matches. An empty pattern, or one longer than the text, gives false for both
// tests.
TEST(ParticleText, StartsAndEndsWithLowerTheTextNotThePattern) {
    const struct {
        const char* text;
        const char* pattern;
        bool lower;
        bool starts, ends;
    } rows[] = {
        {"TrueColor", "true", true, true, false},
        {"TrueColor", "True", true, false, false},
        {"TrueColor", "True", false, true, false},
        {"image.PNG", ".png", true, false, true},
        {"image.PNG", ".png", false, false, false},
        {"abc", "", true, false, false},
        {"ab", "abc", true, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " / " + r.pattern);
        EXPECT_EQ(H::StartsWith(r.text, r.pattern, r.lower), r.starts);
        EXPECT_EQ(H::EndsWith(r.text, r.pattern, r.lower), r.ends);
    }
    // Case conversion leaves digits and spaces alone.
    std::string s = "MiXeD 1";
    H::ToLowerCase(s);
    EXPECT_EQ(s, "mixed 1");
    H::ToUpperCase(s);
    EXPECT_EQ(s, "MIXED 1");
}

// Runs of delimiters act as one split point, and with keep set the run itself is returned as a
// piece. maxSplits 0 means no limit; otherwise the rest of the text after that many splits is one
// piece, as in "1,2,,3" with one split giving "1" and "2,,3".
TEST(ParticleText, SplitDropsEmptyPiecesAndCountsSplits) {
    using V = std::vector<std::string>;
    const struct {
        const char* text;
        const char* delims;
        unsigned int maxSplits;
        bool keep;
        V expected;
    } rows[] = {
        {"1,2,,3", ",", 0, false, {"1", "2", "3"}},
        {"1,2,,3", ",", 1, false, {"1", "2,,3"}},
        {"a::b", ":", 0, true, {"a", "::", "b"}},
        {"a::b", ":", 0, false, {"a", "b"}},
        {"a:", ":", 0, false, {"a"}},
        {"a:b:", ":", 0, true, {"a", ":", "b", ":"}},
        {":a", ":", 0, false, {"a"}},
        {"", ":", 0, false, {}},
        {":::", ":", 0, false, {}},
        {"x y\tz", "\t\n ", 0, false, {"x", "y", "z"}},
        // A delimiter at the very start counts as one split.
        {",a,b", ",", 1, false, {"a,b"}},
        {"a|b;c", "|;", 0, false, {"a", "b", "c"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // out starts with a stale entry, which shows that Split replaces the contents instead of
        // appending.
        V out = {"stale"};
        H::Split(out, r.text, r.delims, r.maxSplits, r.keep);
        EXPECT_EQ(out, r.expected);
    }
}

// RangeRandom(2, 4) uses one draw, giving 2 + (4 - 2) times UnitRandom, as the last check
// computes.
TEST(ParticleRandom, UnitRandomIsRandOverTwoToThe31) {
    std::srand(42);
    std::vector<int> draws;
    for (int i = 0; i < 100; ++i) draws.push_back(std::rand());
    std::srand(42);
    for (int d : draws) {
        const float u = H::UnitRandom();
        // The expectation is computed in float the same way, so the comparison can be exact.
        EXPECT_EQ(u, static_cast<float>(d) / 2147483648.0f);
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 1.0f);
    }
    std::srand(42);
    EXPECT_EQ(H::RangeRandom(2.0f, 4.0f), 2.0f + 2.0f * (static_cast<float>(draws[0]) / 2147483648.0f));
}

// The expected values are the input crossed with the x axis, normalised, and crossed with the y
// axis when the input lies along x. For example, (0, 0, 1) x (1, 0, 0) = (0, 1, 0) and (1, 1, 0) x
// (1, 0, 0) = (0, 0, -1).
TEST(ParticleVectors, PerpendicularIsUnitAndFallsBackToY) {
    const struct {
        kmVec3 in;
        kmVec3 expected;
    } rows[] = {
        {{0, 0, 1}, {0, 1, 0}},
        {{0, 0, -3}, {0, -1, 0}},
        {{2, 0, 0}, {0, 0, 1}},      // along x: in x (0, 1, 0)
        {{-1, 0, 0}, {0, 0, -1}},
        {{1, 1, 0}, {0, 0, -1}},
    };
    for (const auto& r : rows) {
        // out starts at 9s, so the rows show that every component is written; the return value is
        // the output pointer.
        kmVec3 out = {9, 9, 9};
        ASSERT_EQ(H::Perpendicular(&out, &r.in), &out);
        EXPECT_NEAR(out.x, r.expected.x, 1e-6);
        EXPECT_NEAR(out.y, r.expected.y, 1e-6);
        EXPECT_NEAR(out.z, r.expected.z, 1e-6);
    }
    kmVec3 v = {1, 2, 3};
    // A null output or a null input returns null.
    EXPECT_EQ(H::Perpendicular(nullptr, &v), nullptr);
    EXPECT_EQ(H::Perpendicular(&v, nullptr), nullptr);
}

// A double-precision vector for the reference rotations, kept separate from kmVec3 so the expected
// values do not share the float rounding of the code under test.
struct D3 {
    double x, y, z;
};
D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// v turned by `angle` radians about the unit axis k (Rodrigues).
D3 Rotate(D3 v, D3 k, double angle) {
    const D3 c = Cross(k, v);
    const double cs = std::cos(angle), sn = std::sin(angle), d = Dot(k, v) * (1 - cs);
    // v cos + (k x v) sin + k (k . v)(1 - cos). This is a rotation only when k has unit length.
    return {v.x * cs + c.x * sn + k.x * d, v.y * cs + c.y * sn + k.y * d, v.z * cs + c.z * sn + k.z * d};
}

// The reference takes two steps: the up vector is turned about the base by the drawn fraction of a
// full turn, and then the base is turned about that new axis by the angle, given in degrees.
TEST(ParticleVectors, RandomDeviantSpinsUpAboutBaseThenTiltsBase) {
    const kmVec3 bases[] = {{0, 0, 1}, {0.6f, 0.8f, 0}, {1, 0, 0}};
    for (const kmVec3& base : bases) {
        for (float angle : {0.0f, 10.0f, 45.0f, 170.0f}) {
            SCOPED_TRACE(testing::Message() << "angle " << angle << " base " << base.x << "," << base.y);
            kmVec3 up;
            H::Perpendicular(&up, &base);
            std::srand(9);
            // The draw is taken once in float, and rand() is then reseeded so RandomDeviant sees
            // the same first draw.
            const double u = static_cast<float>(std::rand()) / 2147483648.0f;
            std::srand(9);
            kmVec3 out;
            ASSERT_EQ(H::RandomDeviant(angle, &up, &out, &base), &out);

            const D3 b = {base.x, base.y, base.z};
            // u times 3.141592 * 2 is the fraction of a turn, and 0.017453 turns degrees into
            // radians; 2e-5 absorbs the float rounding.
            const D3 axis = Rotate({up.x, up.y, up.z}, b, u * 3.141592 * 2);
            const D3 want = Rotate(b, axis, angle * 0.017453);
            EXPECT_NEAR(out.x, want.x, 2e-5);
            EXPECT_NEAR(out.y, want.y, 2e-5);
            EXPECT_NEAR(out.z, want.z, 2e-5);
        }
    }
    kmVec3 v = {0, 0, 1};
    // A null up vector gives null, and the output is left alone.
    EXPECT_EQ(H::RandomDeviant(5.0f, nullptr, &v, &v), nullptr);
}

// SaturateColor clamps every channel, alpha included, into 0..1. Sub, Add and Scale also work on
// all four channels, so 1 - 1 leaves alpha at 0, 0 + 0.5 gives 0.5, and scaling by 0.5 gives 0.25.
TEST(ParticleColours, ActOnEveryChannelAlphaIncluded) {
    ccColor4F c = {-0.5f, 0.5f, 1.5f, 2.0f};
    H::SaturateColor(c);
    EXPECT_EQ(H::ToString(c), "0.0000 0.5000 1.0000 1.0000");
    ccColor4F out;
    H::SubColour(out, ccColor4F{1, 1, 1, 1}, ccColor4F{0.25f, 0.5f, 0.75f, 1});
    EXPECT_EQ(H::ToString(out), "0.7500 0.5000 0.2500 0.0000");
    H::AddColour(out, out, ccColor4F{0.25f, 0.5f, 0.75f, 0.5f});
    EXPECT_EQ(H::ToString(out), "1.0000 1.0000 1.0000 0.5000");
    H::ScaleColour(out, 0.5f);
    EXPECT_EQ(H::ToString(out), "0.5000 0.5000 0.5000 0.2500");
}

}  // namespace
}  // namespace kite
