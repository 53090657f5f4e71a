#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kite/kazmath/vec3.h"
#include "kite/support/CCSpline.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

void ExpectVec3(const kmVec3& v, float x, float y, float z, float tol = 1e-6f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// The rotation by `degrees` about z.
kmQuaternion AboutZ(double degrees) {
    const double half = degrees * M_PI / 360.0;
    return {0.0f, 0.0f, static_cast<float>(std::sin(half)), static_cast<float>(std::cos(half))};
}

// The angle about z of a rotation about z, in degrees.
double AngleAboutZ(const kmQuaternion& q) { return 2.0 * std::atan2(q.z, q.w) * 180.0 / M_PI; }

CCSimpleSpline Line(std::initializer_list<kmVec3> points) {
    CCSimpleSpline s;
    for (const kmVec3& p : points) s.AddPoint(p);
    return s;
}

// Tangents, as the curve shows them: a Hermite segment leaves point i with
// velocity T[i] and arrives at point i+1 with velocity T[i+1]. One-sided
// differences over 1/1000 of the segment, good to about 1e-2 here.
enum End { kStart, kEnd };
kmVec3 VelocityAt(const CCSimpleSpline& s, unsigned seg, End end) {
    const float h = 1e-3f;
    const kmVec3 a = s.Interpolate(seg, end == kStart ? 0.0f : 1.0f - h);
    const kmVec3 b = s.Interpolate(seg, end == kStart ? h : 1.0f);
    return {(b.x - a.x) / h, (b.y - a.y) / h, (b.z - a.z) / h};
}

TEST(SimpleSplineTest, StraightLineThroughThreePoints) {
    const CCSimpleSpline s = Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    // Tangents 0.5, 1, 0.5 along x: the ends take the one-sided difference.
    ExpectVec3(VelocityAt(s, 0, kStart), 0.5f, 0, 0, 1e-2f);
    ExpectVec3(VelocityAt(s, 0, kEnd), 1.0f, 0, 0, 1e-2f);
    ExpectVec3(VelocityAt(s, 1, kEnd), 0.5f, 0, 0, 1e-2f);

    struct Case { float t; float x; } cases[] = {
        {0.0f, 0.0f}, {0.25f, 0.4375f}, {0.5f, 1.0f}, {0.75f, 1.5625f}, {1.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        ExpectVec3(s.Interpolate(c.t), c.x, 0, 0);
    }
    // By segment: the ends of a segment are its points exactly.
    ExpectVec3(s.Interpolate(0u, 1.0f), 1, 0, 0, 0);
    ExpectVec3(s.Interpolate(1u, 0.0f), 1, 0, 0, 0);
}

TEST(SimpleSplineTest, EndsThatMeetCloseTheCurve) {
    // (0.01, 0, 0) is within 1/64 of the first point: tangent 0 is half of
    // P[1] - P[1], and the last tangent copies it.
    const CCSimpleSpline closed = Line({{0, 0, 0}, {1, 1, 0}, {0.01f, 0, 0}});
    ExpectVec3(VelocityAt(closed, 0, kStart), 0, 0, 0, 1e-2f);
    ExpectVec3(VelocityAt(closed, 1, kEnd), 0, 0, 0, 1e-2f);

    // 0.02 is not within 1/64: open, the ends take one-sided differences.
    const CCSimpleSpline open = Line({{0, 0, 0}, {1, 1, 0}, {0.02f, 0, 0}});
    ExpectVec3(VelocityAt(open, 0, kStart), 0.5f, 0.5f, 0, 1e-2f);
    ExpectVec3(VelocityAt(open, 1, kEnd), -0.49f, -0.5f, 0, 1e-2f);
}

TEST(SimpleSplineTest, DegenerateCurvesStayInsideTheirPoints) {
    CCSimpleSpline empty;
    ExpectVec3(empty.Interpolate(0.5f), 0, 0, 0, 0);
    ExpectVec3(empty.Interpolate(3u, 0.5f), 0, 0, 0, 0);

    CCSimpleSpline one = Line({{1, 2, 3}});
    for (float t : {0.0f, 0.3f, 1.0f}) {
        SCOPED_TRACE(t);
        ExpectVec3(one.Interpolate(0u, t), 1, 2, 3, 0);
        ExpectVec3(one.Interpolate(t), 1, 2, 3, 0);
    }

    // Segments and fractions past the end answer the last point, below the
    // start the first; none of them reads past the lists.
    const CCSimpleSpline s = Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    ExpectVec3(s.Interpolate(2u, 0.5f), 2, 0, 0, 0);
    ExpectVec3(s.Interpolate(4000000000u, 0.5f), 2, 0, 0, 0);
    ExpectVec3(s.Interpolate(1.5f), 2, 0, 0, 0);
    ExpectVec3(s.Interpolate(1e30f), 2, 0, 0, 0);
    ExpectVec3(s.Interpolate(-0.5f), 0, 0, 0, 0);
    ExpectVec3(s.Interpolate(std::nanf("")), 0, 0, 0, 0);
}

TEST(SimpleSplineTest, WithoutCalculationTangentsAreWhatTheCallerAsked) {
    // Flag off: points are added without tangents, which then read as zero
    // (a plain ease between the two points) until RecalcTangents.
    CCSimpleSpline s;
    s.SetAutoCalculate(false);
    s.AddPoint({0, 0, 0});
    s.AddPoint({1, 0, 0});
    s.AddPoint({2, 0, 0});
    ExpectVec3(s.Interpolate(0u, 0.5f), 0.5f, 0, 0);
    s.RecalcTangents();
    ExpectVec3(s.Interpolate(0u, 0.5f), 0.4375f, 0, 0);

    // One point: RecalcTangents leaves the old tangents alone, and
    // interpolation still answers only that point.
    s.Clear();
    s.AddPoint({5, 5, 5});
    s.RecalcTangents();
    ExpectVec3(s.Interpolate(0u, 0.5f), 5, 5, 5, 0);
}

TEST(SimpleSplineTest, DynamicPointsAreFlatAndAlwaysCalculated) {
    CCSimpleSpline s;
    s.AddPoint({9, 9, 9});
    s.SetAutoCalculate(false);
    s.SetDynamicPoint({{0, 0}, {2, 4}});
    ASSERT_EQ(s.GetNumPoints(), 2);
    ExpectVec3(s.GetPoint(0), 0, 0, 0, 0);
    ExpectVec3(s.GetPoint(1), 2, 4, 0, 0);
    // Both tangents are P1 - P0 halved.
    ExpectVec3(VelocityAt(s, 0, kStart), 1, 2, 0, 1e-2f);
    ExpectVec3(VelocityAt(s, 0, kEnd), 1, 2, 0, 1e-2f);
}

TEST(SimpleSplineTest, UpdatesAndCountsAreCheckedAndCut) {
    CCSimpleSpline s = Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    s.UpdatePoint(2, {4, 0, 0});  // recalculates: T[1] = 2
    ExpectVec3(VelocityAt(s, 0, kEnd), 2, 0, 0, 1e-2f);

    test::LogCapture cap;
    s.UpdatePoint(3, {7, 7, 7});
    ExpectVec3(s.GetPoint(3), 0, 0, 0, 0);
    EXPECT_TRUE(cap.Contains("index out of range"));
    EXPECT_EQ(s.GetNumPoints(), 3);

    CCSimpleSpline big;
    big.SetAutoCalculate(false);
    for (int i = 0; i < 65537; ++i) big.AddPoint({static_cast<float>(i), 0, 0});
    EXPECT_EQ(big.GetNumPoints(), 1);
    ExpectVec3(big.Interpolate(1.0f), 65536, 0, 0, 0);
}

// Keys a quarter turn apart about z.
CCRotationalSpline QuarterTurns() {
    CCRotationalSpline s;
    s.setAutoCalculate(false);
    for (double deg : {0.0, 90.0, 180.0, 270.0}) s.addPoint(AboutZ(deg));
    s.recalcTangents();
    return s;
}

TEST(RotationalSplineTest, SquadStaysOnTheUnitSphere) {
    const CCRotationalSpline s = QuarterTurns();
    for (unsigned seg = 0; seg < 3; ++seg) {
        for (int k = 0; k <= 20; ++k) {
            const float t = k / 20.0f;
            SCOPED_TRACE(testing::Message() << "segment " << seg << " t " << t);
            const kmQuaternion q = s.interpolate(seg, t);
            EXPECT_NEAR(kmQuaternionLength(&q), 1.0f, 1e-5f);
        }
    }
    const kmQuaternion mid = s.interpolate(1u, 0.5f);
    const kmQuaternion expected = AboutZ(135.0);
    EXPECT_NEAR(mid.x, expected.x, 1e-4f);
    EXPECT_NEAR(mid.y, expected.y, 1e-4f);
    EXPECT_NEAR(mid.z, expected.z, 1e-4f);
    EXPECT_NEAR(mid.w, expected.w, 1e-4f);
}

TEST(RotationalSplineTest, RateRunsSmoothlyThroughAKey) {
    // Keys at 0, 30 and 120 degrees: the rate at key 1 is half the span of
    // its neighbours, 60 degrees per segment, from either side. Plain slerp
    // would give 30 before the key and 90 after it.
    CCRotationalSpline s;
    for (double deg : {0.0, 30.0, 120.0}) s.addPoint(AboutZ(deg));
    const float h = 1e-3f;
    const double at = AngleAboutZ(s.getPoint(1));
    const double before = (at - AngleAboutZ(s.interpolate(0u, 1.0f - h))) / h;
    const double after = (AngleAboutZ(s.interpolate(1u, h)) - at) / h;
    EXPECT_NEAR(before, 60.0, 0.5);
    EXPECT_NEAR(after, 60.0, 0.5);
}

TEST(RotationalSplineTest, KeysComeBackExactly) {
    const CCRotationalSpline s = QuarterTurns();
    for (unsigned seg = 0; seg < 3; ++seg) {
        SCOPED_TRACE(seg);
        const kmQuaternion a = s.interpolate(seg, 0.0f);
        const kmQuaternion b = s.interpolate(seg, 1.0f);
        EXPECT_TRUE(kmQuaternionEqual(&a, &s.getPoint(seg)));
        EXPECT_TRUE(kmQuaternionEqual(&b, &s.getPoint(seg + 1)));
    }
    const kmQuaternion last = s.interpolate(1.0f, false);
    EXPECT_TRUE(kmQuaternionEqual(&last, &s.getPoint(3)));

    CCRotationalSpline empty;
    const kmQuaternion id = empty.interpolate(0.5f);
    EXPECT_EQ(id.w, 1.0f);
    EXPECT_EQ(id.z, 0.0f);
    const kmQuaternion past = s.interpolate(7u, 0.5f);
    EXPECT_TRUE(kmQuaternionEqual(&past, &s.getPoint(3)));
}

TEST(RotationalSplineTest, EqualEndKeysCloseTheCurve) {
    // 0, 90, 0 degrees: closed, so the first key's earlier neighbour is the
    // 90-degree key too and the motion turns round at the seam with rate 0.
    // Ending at 1 degree instead leaves the curve open: the end keys then
    // lean on themselves and leave with half the chord's rate.
    struct Case { double last; double rateAtStart; double rateAtEnd; } cases[] = {
        {0.0, 0.0, 0.0}, {1.0, 45.0, -44.5}};
    const float h = 1e-3f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        CCRotationalSpline s;
        for (double deg : {0.0, 90.0, c.last}) s.addPoint(AboutZ(deg));
        const double start = AngleAboutZ(s.interpolate(0u, h)) / h;
        const double end = (c.last - AngleAboutZ(s.interpolate(1u, 1.0f - h))) / h;
        EXPECT_NEAR(start, c.rateAtStart, 0.5);
        EXPECT_NEAR(end, c.rateAtEnd, 0.5);
    }
}

}  // namespace
}  // namespace kite
