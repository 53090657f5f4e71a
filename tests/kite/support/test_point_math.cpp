// Point, polyline and size maths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kite/support/CCPointMath.h"

namespace kite {
namespace {

// Powers of two come back unchanged and anything else rounds up to the next one, with 0 kept as 0:
// 1025 lies between 1024 and 2048, so it gives 2048.
TEST(PointMath, NextPowerOfTwo) {
    const struct {
        uint32_t in, out;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1024, 1024}, {1025, 2048}, {0x80000000u, 0x80000000u}};
    for (const auto& c : cases) EXPECT_EQ(ccNextPOT(c.in), c.out) << c.in;
}

// clampf accepts its bounds in either order: with lo 10 and hi 0 it still sends -1 to 0 and 11 to
// 10 and leaves 5 alone, and both ends are inclusive, so 10 in 0..10 stays 10.
TEST(PointMath, Clampf) {
    const struct {
        float value, lo, hi, out;
    } cases[] = {
        {5, 10, 0, 5},    // bounds swapped
        {-1, 10, 0, 0},   {11, 10, 0, 10}, {-1, 0, 10, 0},
        {10, 0, 10, 10},  {0, 0, 10, 0},   {3, 3, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " in " << c.lo << ".." << c.hi);
        EXPECT_EQ(clampf(c.value, c.lo, c.hi), c.out);
    }
}

// t is where the infinite line through C and D crosses line AB, as a fraction of A to B, so it can
// fall outside 0..1 and still count as a hit: AB from (0,0) to (2,0) and the line x = 3 give t = 3
// / 2 = 1.5. Parallel lines and a zero-length AB or CD return false.
TEST(PointMath, VertexLineIntersect) {
    const struct {
        const char* name;
        float ax, ay, bx, by, cx, cy, dx, dy;
        bool hit;
        float t;
    } cases[] = {
        {"crossing in the middle", 0, 0, 2, 0, 1, -1, 1, 1, true, 0.5f},
        {"line beyond B", 0, 0, 2, 0, 3, -1, 3, 5, true, 1.5f},
        {"line before A", 0, 0, 2, 0, -1, 4, -1, 5, true, -0.5f},
        {"slanted segment", 1, 1, 3, 3, 0, 4, 4, 0, true, 0.5f},
        {"line given backwards", 0, 0, 4, 0, 1, 1, 1, -1, true, 0.25f},
        {"parallel", 0, 0, 2, 0, 0, 1, 5, 1, false, -7},
        {"A equals B", 1, 1, 1, 1, 0, -1, 0, 1, false, -7},
        {"C equals D", 0, 0, 2, 0, 1, 1, 1, 1, false, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The seed of -7 lets the rows that miss check that a false result leaves t unwritten;
        // their expected t is that seed.
        float t = -7;
        EXPECT_EQ(ccVertexLineIntersect(c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy, &t), c.hit);
        EXPECT_NEAR(t, c.t, 1e-6);
    }
}

}  // namespace
}  // namespace kite

namespace kite {
namespace {

constexpr float kPi = 3.14159265358979f;

// Each coordinate is compared within the tolerance; the default 1e-5 absorbs rounding from trig
// functions, and a tolerance of 0 demands exact equality.
void ExpectPoint(const CCPoint& p, float x, float y, float tolerance = 1e-5f) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

// With a = (3, 4) and b = (1, -2): dot 3*1 + 4*(-2) = -5, cross 3*(-2) - 4*1 = -10, squared
// distance 2*2 + 6*6 = 40, and projecting a onto (2, 0) keeps only its x part, (3, 0).
TEST(PointFamily, ArithmeticAndTurns) {
    const CCPoint a(3, 4), b(1, -2);
    ExpectPoint(ccpNeg(a), -3, -4);
    ExpectPoint(ccpMidpoint(a, b), 2, 1);
    EXPECT_EQ(ccpDot(a, b), -5);
    EXPECT_EQ(ccpCross(a, b), -10);
    ExpectPoint(ccpPerp(CCPoint(1, 0)), 0, 1);   // counter-clockwise
    ExpectPoint(ccpRPerp(CCPoint(1, 0)), 0, -1);  // clockwise
    ExpectPoint(ccpProject(a, CCPoint(2, 0)), 3, 0);
    // Rotating by a unit direction and unrotating by it again is the identity.
    const CCPoint dir = ccpForAngle(0.7f);
    ExpectPoint(ccpUnrotate(ccpRotate(a, dir), dir), 3, 4);
    ExpectPoint(ccpRotate(CCPoint(1, 0), CCPoint(0, 1)), 0, 1);
    EXPECT_EQ(ccpLength(a), 5);
    EXPECT_EQ(ccpDistance(a, CCPoint(0, 0)), 5);
    EXPECT_EQ(ccpDistanceSQ(a, b), 40);
    ExpectPoint(ccpNormalize(a), 0.6f, 0.8f);
    // A zero vector is not guarded: its normalised x comes out non-finite, so callers must not
    // pass zero-length vectors.
    EXPECT_FALSE(std::isfinite(ccpNormalize(CCPoint(0, 0)).x));
    EXPECT_NEAR(ccpToAngle(ccpForAngle(2.5f)), 2.5f, 1e-6);
    // The offset of (2, 1) from the pivot (1, 1) is (1, 0); a quarter turn makes it (0, 1), and
    // adding the pivot back gives (1, 2).
    ExpectPoint(ccpRotateByAngle(CCPoint(2, 1), CCPoint(1, 1), kPi / 2), 1, 2);
    ExpectPoint(ccpCompMult(a, b), 3, -8);
    ExpectPoint(ccpCompOp(CCPoint(-1.5f, 2.5f), std::fabs), 1.5f, 2.5f);
    ExpectPoint(ccpFromSize(CCSize(7, 9)), 7, 9);
    ExpectPoint(ccpLerp(a, b, 0.25f), 2.5f, 2.5f);
    // The y bounds come high first (10 then 0), yet 50 still clamps to 10, so each axis clamps
    // like clampf whatever the order of its bounds; x sends -5 to 0.
    ExpectPoint(ccpClamp(CCPoint(-5, 50), CCPoint(0, 10), CCPoint(10, 0)), 0, 10);
}

// The bound is inclusive on each axis: offsets of exactly 0.5 count as equal, while 0.51 on either
// axis does not.
TEST(PointFamily, FuzzyEqualIncludesTheEnds) {
    const CCPoint a(1, 1);
    EXPECT_TRUE(ccpFuzzyEqual(a, CCPoint(1.5f, 0.5f), 0.5f));
    EXPECT_FALSE(ccpFuzzyEqual(a, CCPoint(1.5f, 0.49f), 0.5f));
    EXPECT_FALSE(ccpFuzzyEqual(a, CCPoint(1.51f, 1), 0.5f));
}

// ccpAngle is unsigned and ccpAngleSigned is positive when b lies counter-clockwise of a; lengths
// do not matter, so (2, 0) to (0, -7) is a clockwise quarter turn, -pi/2.
TEST(PointFamily, Angles) {
    const struct {
        CCPoint a, b;
        float angle, signedAngle;
    } cases[] = {
        {CCPoint(1, 0), CCPoint(0, 1), kPi / 2, kPi / 2},
        {CCPoint(0, 1), CCPoint(1, 0), kPi / 2, -kPi / 2},
        {CCPoint(1, 0), CCPoint(-1, 0), kPi, kPi},
        {CCPoint(2, 0), CCPoint(0, -7), kPi / 2, -kPi / 2},
        {CCPoint(3, 4), CCPoint(3, 4), 0, 0},
        {CCPoint(-7.3f, 2.9f), CCPoint(-7.3f, 2.9f), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.a.x << "," << c.a.y << ") (" << c.b.x << ","
                                          << c.b.y << ")");
        EXPECT_NEAR(ccpAngle(c.a, c.b), c.angle, 1e-6);
        EXPECT_NEAR(ccpAngleSigned(c.a, c.b), c.signedAngle, 1e-6);
        if (c.angle == 0) {
            EXPECT_EQ(ccpAngle(c.a, c.b), 0.0f);
            EXPECT_EQ(ccpAngleSigned(c.a, c.b), 0.0f);
        }
    }
    // A vector with itself: the normalised dot product of about a quarter
    // of all vectors rounds past 1, where the arc cosine has no value. The
    // angle must still come out (nearly) 0, never NaN.
    for (float x = -10; x <= 10; x += 0.37f) {
        for (float y = -10; y <= 10; y += 0.41f) {
            const float angle = ccpAngle(CCPoint(x, y), CCPoint(x, y));
            ASSERT_TRUE(angle >= 0 && angle < 1e-3f) << x << "," << y << ": " << angle;
        }
    }
    // Below 2^-23 the angle is exactly 0.
    EXPECT_EQ(ccpAngleSigned(CCPoint(1, 0), CCPoint(1, 1e-8f)), 0.0f);
    // 1e-6 lies above 2^-23 (about 1.2e-7), so a small positive angle survives.
    EXPECT_GT(ccpAngleSigned(CCPoint(1, 0), CCPoint(1, 1e-6f)), 0.0f);
}

// s is the crossing's fraction along A to B and t along C to D. A hit needs only non-parallel
// lines: "crossing beyond the first" meets at (1.5, 1.5) with s = 1.5, past B, so the segment test
// fails there, while an end touch with s = 1 still counts as a segment hit. On a miss s and t keep
// their seed of -1.
TEST(PointFamily, LineIntersection) {
    const struct {
        const char* name;
        CCPoint a, b, c, d;
        bool hit;
        float s, t;
        bool segments;
    } cases[] = {
        {"parallel", CCPoint(0, 0), CCPoint(1, 0), CCPoint(0, 1), CCPoint(1, 1), false, -1, -1, false},
        {"crossing", CCPoint(0, 0), CCPoint(2, 2), CCPoint(0, 2), CCPoint(2, 0), true, 0.5f, 0.5f, true},
        {"collinear apart", CCPoint(0, 0), CCPoint(1, 0), CCPoint(5, 0), CCPoint(6, 0), true, 0, 0, true},
        {"crossing beyond the first", CCPoint(0, 0), CCPoint(1, 1), CCPoint(3, 0), CCPoint(2, 1), true, 1.5f,
         1.5f, false},
        {"touching at an end", CCPoint(0, 0), CCPoint(1, 0), CCPoint(1, -1), CCPoint(1, 1), true, 1, 0.5f, true},
        {"A equals B", CCPoint(1, 1), CCPoint(1, 1), CCPoint(0, 0), CCPoint(2, 0), false, -1, -1, false},
        {"C equals D", CCPoint(0, 0), CCPoint(2, 0), CCPoint(1, 1), CCPoint(1, 1), false, -1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float s = -1, t = -1;
        EXPECT_EQ(ccpLineIntersect(c.a, c.b, c.c, c.d, &s, &t), c.hit);
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_NEAR(t, c.t, 1e-6);
        EXPECT_EQ(ccpSegmentIntersect(c.a, c.b, c.c, c.d), c.segments);
    }
    // Parallel lines here give (0, 0) rather than a failure flag, and the collinear pair gives (3,
    // 0), which is A, matching s = 0.
    ExpectPoint(ccpIntersectPoint(CCPoint(0, 0), CCPoint(1, 0), CCPoint(0, 1), CCPoint(1, 1)), 0, 0);
    ExpectPoint(ccpIntersectPoint(CCPoint(0, 0), CCPoint(2, 2), CCPoint(0, 2), CCPoint(2, 0)), 1, 1);
    ExpectPoint(ccpIntersectPoint(CCPoint(3, 0), CCPoint(4, 0), CCPoint(7, 0), CCPoint(9, 0)), 3, 0);
}

// A zero time step must return the start exactly and leave velocity as it was. The loop then runs
// 180 steps of 1/60 s, three seconds at smooth time 0.3, and requires the distance never to grow
// and to end under 0.01, so the motion neither overshoots nor stalls.
TEST(PointFamily, SmoothFollowsTheTarget) {
    CCPoint velocity(1, -1);
    const CCPoint from(4, 5);
    ExpectPoint(ccpSmooth(from, CCPoint(10, -5), velocity, 0.3f, 0), 4, 5, 0);
    ExpectPoint(velocity, 1, -1, 0);

    CCPoint p(0, 0);
    velocity = CCPoint(0, 0);
    const CCPoint target(10, -5);
    float lastDistance = ccpDistance(p, target);
    for (int frame = 0; frame < 180; ++frame) {
        p = ccpSmooth(p, target, velocity, 0.3f, 1.0f / 60);
        const float distance = ccpDistance(p, target);
        ASSERT_LE(distance, lastDistance) << frame;
        lastDistance = distance;
    }
    EXPECT_LT(lastDistance, 0.01f);
}

// Each pair of strip vertices straddles its point symmetrically, and all the
// even vertices lie on one side of the polyline (the strip does not twist).
void ExpectUntwistedStrip(const std::vector<CCPoint>& points, const ccVertex2F* v, float stroke) {
    // 0 means no side chosen yet: the first point's cross product sets the reference sign, and
    // every later even vertex must share it.
    float side = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR((v[2 * i].x + v[2 * i + 1].x) / 2, points[i].x, 1e-4);
        EXPECT_NEAR((v[2 * i].y + v[2 * i + 1].y) / 2, points[i].y, 1e-4);
        const CCPoint half(v[2 * i].x - points[i].x, v[2 * i].y - points[i].y);
        EXPECT_NEAR(ccpLength(half), stroke / 2, 1e-4);
        // The last point has no following point, so its direction comes from the segment leading
        // into it.
        const CCPoint along = (i + 1 < points.size()) ? ccpSub(points[i + 1], points[i]) : ccpSub(points[i], points[i - 1]);
        const float s = ccpCross(along, half);
        if (side == 0) side = s;
        EXPECT_GT(s * side, 0) << "vertex " << 2 * i << " on the other side";
    }
}

// Each point yields a pair of vertices, hence 2 * size slots; a stroke of 2 puts each vertex 1
// unit from its point, and the -99 fill would fail the midpoint check for any pair left unwritten.
TEST(PointFamily, VertexLineToPolygon) {
    const std::vector<std::vector<CCPoint>> lines = {
        {CCPoint(0, 0), CCPoint(10, 0)},
        {CCPoint(0, 0), CCPoint(10, 0), CCPoint(20, 0), CCPoint(30, 0)},  // straight: chord
        {CCPoint(0, 0), CCPoint(10, 0), CCPoint(10, 10)},                 // right angle: mitre
        {CCPoint(0, 0), CCPoint(10, 1), CCPoint(20, 0), CCPoint(30, 2)},  // gentle zigzag
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.size());
        std::vector<ccVertex2F> v(2 * line.size(), vertex2(-99, -99));
        ccVertexLineToPolygon(line.data(), 2, v.data(), 0, static_cast<unsigned int>(line.size()));
        ExpectUntwistedStrip(line, v.data(), 2);
    }
}

// Counts of 0 or 1, at offsets 0 and 1, write nothing: every slot keeps its -99.
TEST(PointFamily, VertexLineToPolygonWritesOnlyItsRange) {
    const CCPoint points[] = {CCPoint(0, 0), CCPoint(10, 0), CCPoint(20, 5)};
    ccVertex2F v[6];
    const struct {
        unsigned int offset, count;
    } tooFew[] = {{0, 0}, {0, 1}, {1, 0}};
    for (const auto& c : tooFew) {
        for (ccVertex2F& e : v) e = vertex2(-99, -99);
        ccVertexLineToPolygon(points, 2, v, c.offset, c.count);
        for (const ccVertex2F& e : v) EXPECT_EQ(e.x, -99) << c.offset << "+" << c.count;
    }

    // Extending a strip: the first pair, written earlier, is left alone.
    for (ccVertex2F& e : v) e = vertex2(-99, -99);
    ccVertexLineToPolygon(points, 2, v, 0, 2);
    const ccVertex2F first[2] = {v[0], v[1]};
    // Offset 2 with count 1 fills the pair for point 2 in v[4] and v[5], and leaves v[0] and v[1]
    // as the first call wrote them.
    ccVertexLineToPolygon(points, 2, v, 2, 1);
    EXPECT_EQ(v[0].x, first[0].x);
    EXPECT_EQ(v[1].y, first[1].y);
    EXPECT_NE(v[4].x, -99);
}

}  // namespace
}  // namespace kite
