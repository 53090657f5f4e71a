// Dynamic attributes: curve evaluation (ends held and extended, the search
// cache under rising, falling and repeated times, point lists replaced while
// the cache points into them, two points at one time), the spline path with
// the linear switch off, the settings by name, copies and clones, and the
// random and fixed kinds.
//
// Curves are written as a list of points; a table row gives the times of a
// sequence of calls on one curve and the values expected. The model test at
// the end checks that no sequence of calls changes an answer: a curve used
// for a long run of random queries answers each like a fresh copy and like a
// plain search from the first point.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "kite/particle_system/DynamicAttribute.h"

namespace kite {
namespace {

using Points = std::vector<kmVec2>;
using Curve = DynamicAttributeCurved;

std::unique_ptr<Curve> MakeCurve(const Points& points, Curve::InterpolationType type = Curve::IT_LINEAR) {
    auto curve = std::make_unique<Curve>(type);
    for (const kmVec2& p : points) curve->AddControlPoint(p);
    curve->ProcessControlPoints();
    return curve;
}

std::string Text(DynamicAttribute& attribute, const char* name, unsigned long size = 256) {
    std::vector<char> buffer(size + 1, '#');
    if (!attribute.GetAttribute(name, buffer.data(), size)) return "<refused>";
    return buffer.data();
}

Points PointsOf(const Curve& curve) { return curve.GetControlPoints(); }

MATCHER_P2(IsPoint, x, y, "") { return arg.x == x && arg.y == y; }

// ---------------------------------------------------------------------------
// Evaluation

struct EvalCase {
    const char* name;
    Points points;
    std::vector<float> times;
    std::vector<float> expected;
};

void PrintTo(const EvalCase& c, std::ostream* os) { *os << c.name; }

class CurveEval : public testing::TestWithParam<EvalCase> {};

TEST_P(CurveEval, GivesTheValuesInCallOrder) {
    const EvalCase& c = GetParam();
    auto curve = MakeCurve(c.points);
    for (size_t i = 0; i < c.times.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "call " << i << " at " << c.times[i]);
        const float value = curve->GetValue(c.times[i]);
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_FLOAT_EQ(value, c.expected[i]);
    }
}

const EvalCase kEvalCases[] = {
    {"Empty", {}, {0.0f, 1.0f, -1.0f}, {0.0f, 0.0f, 0.0f}},
    {"OnePoint", {{0.3f, 7.0f}}, {-5.0f, 0.3f, 9.0f, 0.0f}, {7.0f, 7.0f, 7.0f, 7.0f}},
    // Held after the last point, extended backwards before the first.
    {"TwoPoints", {{0, 0}, {1, 10}}, {0.5f, 1.0f, 2.0f, -1.0f}, {5.0f, 10.0f, 10.0f, -10.0f}},
    {"SameTimeTwice", {{0, 0}, {1, 10}, {2, 0}}, {1.5f, 1.5f}, {5.0f, 5.0f}},
    // 0.2 after 0.8 must not start its search in the second segment.
    {"FallingTime", {{0, 0}, {0.5f, 10}, {1, 0}}, {0.8f, 0.2f, 0.9f}, {4.0f, 4.0f, 2.0f}},
    {"RisingWalkOverManySegments", {{0, 0}, {1, 1}, {2, 4}, {3, 9}, {4, 16}},
     {0.5f, 0.6f, 2.5f, 3.0f, 3.99f, 100.0f, 0.5f},
     {0.5f, 0.6f, 6.5f, 9.0f, 15.93f, 16.0f, 0.5f}},
    // A NaN time holds the last value and must not leave later, earlier
    // times walking on from the end of the list.
    {"NaNTimeRestartsTheSearch", {{0, 0}, {1, 10}, {2, 20}}, {1.5f, NAN, 0.5f, 0.6f}, {15.0f, 20.0f, 5.0f, 6.0f}},
    // Two points share the first time: before them the segment has no
    // slope, so it holds its first point rather than dividing by zero; at
    // and after them the next segment takes over.
    {"ZeroLengthFirstSegment", {{0, 5}, {0, 5}, {1, 15}}, {-1.0f, 0.0f, 0.5f}, {5.0f, 5.0f, 10.0f}},
};

INSTANTIATE_TEST_SUITE_P(Curves, CurveEval, testing::ValuesIn(kEvalCases),
                         [](const testing::TestParamInfo<EvalCase>& info) { return std::string(info.param.name); });

TEST(CurveEvalFault, ZeroLengthSegmentOfDifferentValuesHoldsItsFirstPoint) {
    // The two points at x = 0 sort in no defined order; whichever comes
    // first, the answer before them is that point's y and finite.
    auto curve = MakeCurve({{0, 5}, {0, 9}, {1, 19}});
    const float before = curve->GetValue(-1.0f);
    EXPECT_EQ(before, curve->GetControlPoints()[0].y);
    EXPECT_FLOAT_EQ(curve->GetValue(0.5f), curve->GetControlPoints()[1].y + (19.0f - curve->GetControlPoints()[1].y) * 0.5f);
}

// Replacing the points while the cache points at the old list's third
// segment: the next, later time must be searched in the new list.
struct ReplaceCase {
    const char* name;
    void (*replace)(Curve&);
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class CurveReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(CurveReplace, RestartsTheSearch) {
    Curve curve;
    curve.SetAttribute("point_list", "0 0|1 10|2 20|3 30|");
    ASSERT_FLOAT_EQ(curve.GetValue(2.5f), 25.0f);
    GetParam().replace(curve);
    ASSERT_EQ(curve.GetNumControlPoints(), 2u);
    EXPECT_FLOAT_EQ(curve.GetValue(5.0f), 50.0f);
}

const ReplaceCase kReplaceCases[] = {
    {"PointList", [](Curve& c) { c.SetAttribute("point_list", "0 0|10 100|"); }},
    {"InterpolationType",
     [](Curve& c) {
         c.SetInterpolationType(Curve::IT_SPLINE);
         c.SetAttribute("point_list", "0 0|10 100|");
     }},
    {"RemoveAll",
     [](Curve& c) {
         c.RemoveAllControlPoints();
         c.AddControlPoint(0.0f, 0.0f);
         c.AddControlPoint(10.0f, 100.0f);
         c.ProcessControlPoints();
     }},
};

INSTANTIATE_TEST_SUITE_P(Curves, CurveReplace, testing::ValuesIn(kReplaceCases),
                         [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

TEST(CurveEval, SplineTypeIsLinearWhileForcedLinear) {
    ASSERT_TRUE(Curve::m_force_linear);
    const Points points = {{0, 0}, {1, 10}, {2, 0}, {4, 8}};
    auto spline = MakeCurve(points, Curve::IT_SPLINE);
    auto linear = MakeCurve(points, Curve::IT_LINEAR);
    for (float t : {-1.0f, 0.25f, 0.5f, 1.5f, 3.0f, 5.0f}) EXPECT_EQ(spline->GetValue(t), linear->GetValue(t)) << t;
}

// The spline path, reached only with the class-wide switch turned off.
class SplineCurve : public testing::Test {
protected:
    void SetUp() override { Curve::m_force_linear = false; }
    void TearDown() override { Curve::m_force_linear = true; }

    // The Hermite point of one segment with Catmull-Rom tangents of an open
    // curve (an end's missing neighbour is the end itself), y only.
    static double Hermite(const Points& p, size_t seg, double t) {
        const size_t last = p.size() - 1;
        const auto tangent = [&](size_t i) {
            const double next = p[i == last ? last : i + 1].y;
            const double prev = p[i == 0 ? 0 : i - 1].y;
            return (next - prev) * 0.5;
        };
        const double t2 = t * t, t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * p[seg].y + (-2 * t3 + 3 * t2) * p[seg + 1].y +
               (t3 - 2 * t2 + t) * tangent(seg) + (t3 - t2) * tangent(seg + 1);
    }
};

TEST_F(SplineCurve, FollowsTheHermiteSegmentsAtTheTimeFraction) {
    // Uneven spacing: the parameter is the fraction of the segment's time
    // span, not the abscissa.
    const Points points = {{0, 0}, {1, 10}, {4, 2}};
    auto curve = MakeCurve(points, Curve::IT_SPLINE);
    const struct {
        float x;
        size_t seg;
        double t;
    } rows[] = {{0.25f, 0, 0.25}, {0.5f, 0, 0.5}, {1.0f, 1, 0.0}, {1.75f, 1, 0.25}, {3.4f, 1, 0.8}};
    for (const auto& r : rows) EXPECT_NEAR(curve->GetValue(r.x), Hermite(points, r.seg, r.t), 1e-4) << r.x;
    EXPECT_FLOAT_EQ(curve->GetValue(9.0f), 2.0f);
    // A linear curve of the same points is not bent.
    EXPECT_FLOAT_EQ(MakeCurve(points)->GetValue(0.5f), 5.0f);
}

TEST_F(SplineCurve, IsBuiltByProcessingAndTravelsWithCopies) {
    Curve curve(Curve::IT_SPLINE);
    curve.AddControlPoint(0.0f, 0.0f);
    curve.AddControlPoint(1.0f, 10.0f);
    curve.AddControlPoint(2.0f, 0.0f);
    // Appended points reach the spline only when processed.
    EXPECT_EQ(curve.GetValue(0.5f), 0.0f);
    std::unique_ptr<DynamicAttribute> clone(CloneDynamicAttribute(&curve));
    curve.ProcessControlPoints();
    const float bent = curve.GetValue(0.5f);
    EXPECT_NEAR(bent, 5.625f, 1e-4);
    EXPECT_EQ(clone->GetValue(0.5f), bent);
    Curve copy(curve);
    EXPECT_EQ(copy.GetValue(0.5f), bent);
}

// ---------------------------------------------------------------------------
// Settings by name

TEST(CurveSettings, PointsAppendUnsortedUntilCopied) {
    Curve curve;
    EXPECT_TRUE(curve.SetAttribute("points", "1 10"));
    EXPECT_TRUE(curve.SetAttribute("points", "0 0"));
    // Each "points" call starts from (0, 0): one number leaves y at 0.
    EXPECT_TRUE(curve.SetAttribute("points", "5"));
    EXPECT_THAT(PointsOf(curve), testing::ElementsAre(IsPoint(1, 10), IsPoint(0, 0), IsPoint(5, 0)));

    std::unique_ptr<DynamicAttribute> clone(CloneDynamicAttribute(&curve));
    EXPECT_THAT(PointsOf(*static_cast<Curve*>(clone.get())),
                testing::ElementsAre(IsPoint(0, 0), IsPoint(1, 10), IsPoint(5, 0)));
    EXPECT_FLOAT_EQ(clone->GetValue(0.5f), 5.0f);
}

TEST(CurveSettings, PointListReadsPiecesAndReadsBack) {
    const struct {
        const char* text;
        Points expected;
        const char* readBack;
    } rows[] = {
        {"0 0| \t |1 10|", {{0, 0}, {1, 10}}, "0.0000 0.0000|1.0000 10.0000|"},
        {"1 10|0 0", {{0, 0}, {1, 10}}, "0.0000 0.0000|1.0000 10.0000|"},
        // A piece with one number keeps the previous piece's y.
        {"0 7|1|", {{0, 7}, {1, 7}}, "0.0000 7.0000|1.0000 7.0000|"},
        {"|||", {}, ""},
        {"", {}, ""},
        // Letters read no number: the working point stays (0, 0).
        {"a b|2 x|", {{0, 0}, {2, 0}}, "0.0000 0.0000|2.0000 0.0000|"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        Curve curve;
        curve.AddControlPoint(9.0f, 9.0f);
        EXPECT_TRUE(curve.SetAttribute("point_list", r.text));
        ASSERT_EQ(curve.GetNumControlPoints(), r.expected.size());
        for (size_t i = 0; i < r.expected.size(); ++i)
            EXPECT_THAT(curve.GetControlPoints()[i], IsPoint(r.expected[i].x, r.expected[i].y));
        EXPECT_EQ(Text(curve, "point_list"), r.readBack);
    }
}

TEST(CurveSettings, UnknownNamesAreRefusedAndBuffersCut) {
    Curve curve;
    curve.SetAttribute("point_list", "0 0|1 10|");
    EXPECT_FALSE(curve.SetAttribute("value", "1"));
    EXPECT_FALSE(curve.SetAttribute(nullptr, "1"));
    // "points" is write-only.
    EXPECT_EQ(Text(curve, "points"), "<refused>");
    EXPECT_EQ(Text(curve, "point_list", 8), "0.0000 ");
    char untouched[4] = "abc";
    EXPECT_TRUE(curve.GetAttribute("point_list", untouched, 0));
    EXPECT_STREQ(untouched, "abc");

    DynamicAttributeFixed fixed;
    fixed.SetValue(2.5f);
    EXPECT_EQ(Text(fixed, "value"), "2.5000");
    EXPECT_EQ(Text(fixed, "value", 4), "2.5");
    EXPECT_EQ(Text(fixed, "min"), "<refused>");
    EXPECT_TRUE(fixed.SetAttribute("value", nullptr));
    EXPECT_EQ(fixed.GetValue(), 0.0f);
}

TEST(CurveSettings, InterpolationTypeChangeEmptiesTheCurve) {
    auto curve = MakeCurve({{0, 0}, {1, 10}});
    curve->SetInterpolationType(Curve::IT_LINEAR);
    EXPECT_EQ(curve->GetNumControlPoints(), 2u);
    curve->SetInterpolationType(Curve::IT_SPLINE);
    EXPECT_EQ(curve->GetNumControlPoints(), 0u);
    EXPECT_EQ(curve->GetInterpolationType(), Curve::IT_SPLINE);
}

// ---------------------------------------------------------------------------
// Copies, clones, the other kinds

TEST(DynamicCopy, CopiesOnlyIntoTheSameClass) {
    DynamicAttributeFixed fixed;
    fixed.SetValue(3.0f);
    DynamicAttributeRandom random;
    random.SetMin(1.0f);
    random.SetMax(2.0f);
    auto curve = MakeCurve({{0, 1}, {1, 2}});

    fixed.CopyAttributesTo(&random);
    fixed.CopyAttributesTo(curve.get());
    curve->CopyAttributesTo(&fixed);
    curve->CopyAttributesTo(nullptr);
    EXPECT_EQ(random.GetMin(), 1.0f);
    EXPECT_EQ(random.GetMax(), 2.0f);
    EXPECT_EQ(curve->GetNumControlPoints(), 2u);
    EXPECT_EQ(fixed.GetValue(), 3.0f);

    // A longer target list is cut to the source's length.
    auto target = MakeCurve({{0, 5}, {1, 6}, {2, 7}, {3, 8}}, Curve::IT_SPLINE);
    Curve source;
    source.AddControlPoint(1.0f, 10.0f);
    source.AddControlPoint(0.0f, 0.0f);
    source.CopyAttributesTo(target.get());
    EXPECT_EQ(target->GetInterpolationType(), Curve::IT_LINEAR);
    EXPECT_THAT(PointsOf(*target), testing::ElementsAre(IsPoint(0, 0), IsPoint(1, 10)));
    EXPECT_FLOAT_EQ(target->GetValue(0.5f), 5.0f);
}

TEST(DynamicCopy, ClonesByClassNumber) {
    EXPECT_EQ(CloneDynamicAttribute(nullptr), nullptr);
    DynamicAttributeFixed fixed;
    fixed.SetValue(-4.0f);
    std::unique_ptr<DynamicAttribute> fixedClone(CloneDynamicAttribute(&fixed));
    ASSERT_NE(fixedClone, nullptr);
    EXPECT_EQ(fixedClone->GetType(), DynamicAttribute::DAT_FIXED);
    EXPECT_EQ(fixedClone->GetValue(7.0f), -4.0f);

    DynamicAttributeRandom random;
    random.SetMin(2.0f);
    random.SetMax(2.0f);
    std::unique_ptr<DynamicAttribute> randomClone(CloneDynamicAttribute(&random));
    ASSERT_EQ(randomClone->GetType(), DynamicAttribute::DAT_RANDOM);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(randomClone->GetValue(), 2.0f);
}

TEST(DynamicCopy, CreatesOnlyTheThreeClassWords) {
    const struct {
        const char* word;
        int type;
    } rows[] = {{"fixed", DynamicAttribute::DAT_FIXED},
                {"random", DynamicAttribute::DAT_RANDOM},
                {"curved", DynamicAttribute::DAT_CURVED},
                {"curve", -1},
                {"Fixed", -1},
                {"", -1},
                {nullptr, -1}};
    for (const auto& r : rows) {
        std::unique_ptr<DynamicAttribute> made(CreateDynamicAttribute(r.word));
        if (r.type < 0) {
            EXPECT_EQ(made, nullptr) << (r.word ? r.word : "null");
        } else {
            ASSERT_NE(made, nullptr) << r.word;
            EXPECT_EQ(made->GetType(), r.type);
            EXPECT_EQ(made->GetValue(0.5f), 0.0f);
        }
    }
    EXPECT_EQ(AttributeCalculate(nullptr, 0.5f, 3.0f), 3.0f);
    DynamicAttributeFixed fixed;
    fixed.SetValue(1.5f);
    EXPECT_EQ(AttributeCalculate(&fixed, 0.5f, 3.0f), 1.5f);
}

TEST(DynamicRandom, DrawsBetweenTheBoundsInEitherOrder) {
    std::srand(11);
    DynamicAttributeRandom random;
    random.SetAttribute("min", "5");
    random.SetAttribute("max", "-1");
    float low = 5.0f, high = -1.0f;
    for (int i = 0; i < 2000; ++i) {
        const float v = random.GetValue(0.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 5.0f);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Fresh draws every call, spread over the range.
    EXPECT_LT(low, 0.0f);
    EXPECT_GT(high, 4.0f);
    EXPECT_EQ(Text(random, "min"), "5.0000");
    EXPECT_EQ(Text(random, "max"), "-1.0000");
}

// ---------------------------------------------------------------------------
// The model: a long run of random queries never changes an answer.

// The curve's value by the plain search from the first point.
float Reference(const Points& p, float x) {
    const size_t n = p.size();
    if (n == 0) return 0.0f;
    size_t i = 0;
    while (i < n && !(x < p[i].x)) ++i;
    const size_t a = i == 0 ? 0 : i - 1;
    if (a + 1 >= n) return p[n - 1].y;
    const float span = p[a + 1].x - p[a].x;
    if (span == 0.0f) return p[a].y;
    return p[a].y + (p[a + 1].y - p[a].y) * ((x - p[a].x) / span);
}

TEST(DynAttrModel, Random) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> count(0, 12);
    // Times on a coarse grid, so that points share times and queries hit
    // points exactly.
    std::uniform_int_distribution<int> grid(-3, 13);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    std::uniform_int_distribution<int> action(0, 99);

    const auto randomList = [&]() {
        std::string text;
        const int n = count(rng);
        for (int i = 0; i < n; ++i)
            text += std::to_string(grid(rng) * 0.1f) + " " + std::to_string(value(rng)) + "|";
        return text;
    };

    Curve curve;
    curve.SetAttribute("point_list", randomList().c_str());
    float last = 0.0f;
    int replaced = 0;
    for (int q = 0; q < 100000; ++q) {
        const int a = action(rng);
        if (a == 0) {
            curve.SetAttribute("point_list", randomList().c_str());
            ++replaced;
        } else if (a == 1) {
            curve.RemoveAllControlPoints();
            const int n = count(rng);
            for (int i = 0; i < n; ++i) curve.AddControlPoint(grid(rng) * 0.1f, value(rng));
            curve.ProcessControlPoints();
            ++replaced;
        }
        float x;
        const int kind = action(rng);
        if (kind < 40) {
            x = last + std::uniform_real_distribution<float>(0.0f, 0.3f)(rng);  // rising, as emitters ask
        } else if (kind < 50) {
            x = last;  // the same time again
        } else if (kind < 65 && curve.GetNumControlPoints() > 0) {
            // Exactly at a point, where shared times decide the segment.
            const size_t n = curve.GetNumControlPoints();
            x = curve.GetControlPoints()[std::uniform_int_distribution<size_t>(0, n - 1)(rng)].x;
        } else {
            x = std::uniform_real_distribution<float>(-0.5f, 1.5f)(rng);  // anywhere, as affectors ask
        }
        if (x > 2.0f) x = -0.4f;
        last = x;

        const float got = curve.GetValue(x);
        Curve fresh(curve);
        const float want = fresh.GetValue(x);
        const float model = Reference(curve.GetControlPoints(), x);
        if (!(got == want) || !(got == model)) {
            ADD_FAILURE() << "query " << q << " at " << x << ": got " << got << ", fresh " << want << ", plain search "
                          << model << " over " << curve.GetNumControlPoints() << " points";
            return;
        }
    }
    EXPECT_GT(replaced, 1000);
}

}  // namespace
}  // namespace kite
