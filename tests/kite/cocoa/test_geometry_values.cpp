// Points, sizes and rectangles as objects and as values: identity on
// construction and copy, the arithmetic with its guard, the comparisons and
// the rectangle operations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kite/cocoa/CCAffineTransform.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {
namespace {

constexpr float kPi = 3.14159265358979f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each field is checked with EXPECT_NEAR, so the default tolerance of 0 demands exact equality;
// only the rotation case passes 1e-6 to absorb the rounding of cos and sin at a quarter turn.
void ExpectRect(const CCRect& r, float x, float y, float w, float h, float tolerance = 0) {
    EXPECT_NEAR(r.origin.x, x, tolerance);
    EXPECT_NEAR(r.origin.y, y, tolerance);
    EXPECT_NEAR(r.size.width, w, tolerance);
    EXPECT_NEAR(r.size.height, h, tolerance);
}

// Copy construction numbers a new object with a retain count of 1, while assignment copies only
// the values and leaves the target's id and retain count as they were.
TEST(GeometryObjects, EveryConstructionIsANewObjectAndAssignmentKeepsIdentity) {
    CCPoint a(1, 2);
    CCPoint b(a);
    EXPECT_NE(a.m_uObjectId, b.m_uObjectId);
    EXPECT_EQ(b.retainCount(), 1u);
    EXPECT_EQ(b.x, 1);
    EXPECT_EQ(b.y, 2);

    CCPoint c(7, 8);
    // c is retained to a count of 2 before the assignment, so a count still at 2 afterwards shows
    // that assignment neither resets the count nor takes a's count of 1.
    const unsigned int id = c.m_uObjectId;
    c.retain();
    c = a;
    EXPECT_EQ(c.m_uObjectId, id);
    EXPECT_EQ(c.retainCount(), 2u);
    EXPECT_EQ(c.x, 1);
    // Balances the retain above, so c is back at a count of 1.
    c.release();

    // A rectangle is three objects, numbered rectangle, origin, size.
    CCRect r(1, 2, 3, 4);
    // The ids rely on one increment per constructed object with nothing constructed in between, in
    // the order rectangle, origin, size.
    EXPECT_EQ(r.origin.m_uObjectId, r.m_uObjectId + 1);
    EXPECT_EQ(r.size.m_uObjectId, r.m_uObjectId + 2);
    CCRect s;
    const unsigned int rectId = s.m_uObjectId, originId = s.origin.m_uObjectId;
    // Rectangle assignment keeps the ids of the rectangle and of its member origin while copying
    // all four values.
    s = r;
    EXPECT_EQ(s.m_uObjectId, rectId);
    EXPECT_EQ(s.origin.m_uObjectId, originId);
    ExpectRect(s, 1, 2, 3, 4);
}

TEST(GeometryObjects, CopiesAreNewObjectsWithTheSameValues) {
    CCPoint p(1.5f, -2);
    CCSize s(3, -4);  // a size keeps negative extents
    CCRect r(5, 6, 7, 8);
    // copy() hands back CCObject pointers, so each is cast back with dynamic_cast; the ASSERT
    // below stops before any null result would be dereferenced.
    CCObject* copies[] = {p.copy(), s.copy(), r.copy()};
    auto* pc = dynamic_cast<CCPoint*>(copies[0]);
    auto* sc = dynamic_cast<CCSize*>(copies[1]);
    auto* rc = dynamic_cast<CCRect*>(copies[2]);
    ASSERT_TRUE(pc && sc && rc);
    EXPECT_TRUE(pc->equals(p, 0.0001f));
    EXPECT_EQ(sc->width, 3);
    EXPECT_EQ(sc->height, -4);
    ExpectRect(*rc, 5, 6, 7, 8);
    for (CCObject* copy : copies) {
        EXPECT_EQ(copy->retainCount(), 1u);
        // Each copy starts at a count of 1, so one release balances it.
        copy->release();
    }
}

TEST(GeometryValues, PointArithmetic) {
    const CCPoint a(6, -8), b(2, 4);
    const CCPoint results[] = {a + b, a - b, a * b, a / b, a.add(b), a.sub(b), a.mult(0.5f)};
    // The same order as results: for a=(6,-8) and b=(2,4), * and / work per component (6*2=12,
    // -8*4=-32; 6/2=3, -8/4=-2), add and sub match + and -, and mult(0.5) scales both components
    // to (3,-4).
    const float expected[][2] = {{8, -4}, {4, -12}, {12, -32}, {3, -2}, {8, -4}, {4, -12}, {3, -4}};
    for (size_t i = 0; i < std::size(results); ++i) {
        EXPECT_EQ(results[i].x, expected[i][0]) << i;
        EXPECT_EQ(results[i].y, expected[i][1]) << i;
    }
    // Only x divides by zero (6/0 gives infinity); y divides -8 by 1.
    const CCPoint byZero = a / CCPoint(0, 1);
    EXPECT_TRUE(std::isinf(byZero.x));  // operator/ has no guard

    const CCPoint fromVec(kmVec2{3, 4});
    EXPECT_EQ(fromVec.x, 3);
    EXPECT_EQ(fromVec.y, 4);
}

// With both components 1, each quotient is 1 over the divisor actually used: ±1000000 means
// ±0.000001 was used instead. -0.0f counts as positive, and -0.000001 yields the same result
// whether it is replaced or not.
TEST(GeometryValues, DivReplacesOnlyTinyDivisorsKeepingTheirSign) {
    const struct {
        float divisor, quotient;
    } cases[] = {
        {0.0f, 1000000.0f},   {-0.0f, 1000000.0f}, {0.0000001f, 1000000.0f}, {-0.0000001f, -1000000.0f},
        {-2.0f, -0.5f},       {2.0f, 0.5f},        {0.5f, 2.0f},              {-0.000001f, -1000000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.divisor);
        const CCPoint q = CCPoint(1, 1).div(c.divisor);
        EXPECT_FLOAT_EQ(q.x, c.quotient);
        EXPECT_FLOAT_EQ(q.y, c.quotient);
    }
}

// A difference of 0.0000005 is equal and one of 0.000001 is not, so the bound is strict; NaN in
// either component is never equal, and both argument orders are tried for symmetry.
TEST(GeometryValues, PointEqualityIsStrictWithinTheVariance) {
    const struct {
        CCPoint other;
        bool equal;
    } cases[] = {
        {CCPoint(0.0000005f, 0), true},  {CCPoint(0, -0.0000005f), true}, {CCPoint(0.000001f, 0), false},
        {CCPoint(0, -0.000001f), false}, {CCPoint(kNaN, 0), false},       {CCPoint(0, kNaN), false},
    };
    const CCPoint origin(0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.other.x << "," << c.other.y);
        EXPECT_EQ(CCPoint::CCPointEqualToPoint(origin, c.other), c.equal);
        EXPECT_EQ(CCPoint::CCPointEqualToPoint(c.other, origin), c.equal);
    }
    EXPECT_TRUE(CCPoint(10, 10).equals(CCPoint(10.4f, 9.6f), 0.5f));
    // A difference of exactly the 0.5 variance is unequal, so here too the bound is strict.
    EXPECT_FALSE(CCPoint(10, 10).equals(CCPoint(10.5f, 10), 0.5f));
}

TEST(GeometryValues, SizeEqualityIsExact) {
    EXPECT_TRUE(CCSize::CCSizeEqualToSize(CCSize(1, 1), CCSize(1, 1)));
    // 1.0000001f is a float distinct from 1.0f, so only an exact comparison tells the two sizes
    // apart.
    EXPECT_FALSE(CCSize::CCSizeEqualToSize(CCSize(1, 1), CCSize(1.0000001f, 1)));
    EXPECT_FALSE(CCSize::CCSizeEqualToSize(CCSize(1, 1), CCSize(1, 1.0000001f)));
    // NaN compares unequal to itself, so a size holding NaN is not equal even to an identical
    // size.
    EXPECT_FALSE(CCSize(kNaN, 1).equals(CCSize(kNaN, 1)));

    // Rectangles: origins within 0.000001, sizes exact.
    EXPECT_TRUE(CCRect::CCRectEqualToRect(CCRect(0, 0, 1, 1), CCRect(0.0000005f, 0, 1, 1)));
    EXPECT_FALSE(CCRect::CCRectEqualToRect(CCRect(0, 0, 1, 1), CCRect(0, 0, 1.0000001f, 1)));
}

TEST(GeometryValues, SetRectStoresNegativeExtentsAsZero) {
    // Negative width or height is stored as 0 while the origin is kept as given, even when the
    // origin is negative.
    ExpectRect(CCRect(1, 2, -5, 3), 1, 2, 0, 3);
    ExpectRect(CCRect(1, 2, 3, -0.5f), 1, 2, 3, 0);
    CCRect r;
    r.setRect(-1, -2, -3, -4);
    ExpectRect(r, -1, -2, 0, 0);
    // The middle is origin plus half the extent: 10+5/2=12.5 and 20+7/2=23.5; the top is 20+7=27.
    EXPECT_FLOAT_EQ(CCRect(10, 20, 5, 7).getMidX(), 12.5f);
    EXPECT_FLOAT_EQ(CCRect(10, 20, 5, 7).getMidY(), 23.5f);
    EXPECT_FLOAT_EQ(CCRect(10, 20, 5, 7).getMaxY(), 27.0f);
}

// Points on the edges and corners are inside; a point 0.01 past an edge, or one with a NaN
// coordinate, is outside.
TEST(GeometryValues, RectContainsAndIntersectsWithEdgesIncluded) {
    const CCRect r(0, 0, 10, 10);
    const struct {
        CCPoint p;
        bool inside;
    } points[] = {
        {CCPoint(10, 10), true},  {CCPoint(0, 0), true},     {CCPoint(5, 10), true},
        {CCPoint(10.01f, 5), false}, {CCPoint(5, -0.01f), false}, {CCPoint(kNaN, 5), false},
    };
    for (const auto& c : points) {
        SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(CCRect::CCRectContainsPoint(r, c.p), c.inside);
    }
    // Intersection includes shared edges and corners. The misses keep a gap: x 10.5 lies past 10,
    // y -2..-0.5 stops short of 0, x -3..-1 stops short of 0, and y 11 lies above 10.
    const struct {
        CCRect other;
        bool hit;
    } rects[] = {
        {CCRect(10, 10, 5, 5), true},     // touching corner
        {CCRect(-5, 3, 5, 1), true},      // touching edge
        {CCRect(2, 2, 1, 1), true},       // inside
        {CCRect(-5, -5, 30, 30), true},   // around
        {CCRect(10.5f, 0, 1, 1), false},  {CCRect(0, -2, 1, 1.5f), false},
        {CCRect(-3, 0, 2, 1), false},     {CCRect(0, 11, 1, 1), false},
    };
    for (const auto& c : rects) {
        SCOPED_TRACE(CCRectToString(c.other));
        EXPECT_EQ(CCRect::CCRectIntersectsRect(r, c.other), c.hit);
        EXPECT_EQ(CCRect::CCRectIntersectsRect(c.other, r), c.hit);
    }
}

TEST(GeometryValues, MergeAndIntersection) {
    CCRect r(0, 0, 10, 10);
    // The union of (0,0,10,10) and (5,5,10,10) spans 0..15 on both axes.
    r.merge(CCRect(5, 5, 10, 10));
    ExpectRect(r, 0, 0, 15, 15);
    // Adding x -2..-1 lowers the left edge to -2 while the right edge stays at 15, giving width
    // 17; y 3..4 lies inside 0..15.
    r.merge(CCRect(-2, 3, 1, 1));
    ExpectRect(r, -2, 0, 17, 15);

    const CCRect base(0, 0, 10, 10);
    ExpectRect(base.getIntersectsRect(CCRect(5, 5, 10, 10)), 5, 5, 5, 5);
    // Disjoint rectangles give a zero size at the other rectangle's origin, not a zero rectangle.
    ExpectRect(base.getIntersectsRect(CCRect(20, 20, 5, 5)), 20, 20, 0, 0);
    // y -3..17 is clipped to the base's 0..10; x 2..6 lies inside the base unchanged.
    ExpectRect(base.getIntersectsRect(CCRect(2, -3, 4, 20)), 2, 0, 4, 10);
}

TEST(GeometryValues, AffineMappingOfPointsSizesAndRects) {
    // The sums are formed in double: in float, 2^24 + 1 + 1 would lose both
    // ones.
    const CCAffineTransform t = CCAffineTransformMake(1, 0, 1, 1, 1, 0);
    const CCPoint p = CCPointApplyAffineTransform(CCPoint(16777216.0f, 1), t);
    // 16777218 is even and so exact in float, which lets the check be exact.
    EXPECT_EQ(p.x, 16777218.0f);
    EXPECT_EQ(p.y, 1.0f);

    // A size maps width to a*w+c*h = 2*2 = 4 and height to b*w+d*h = -1*3 = -3; tx and ty of 50
    // play no part.
    const CCSize s = CCSizeApplyAffineTransform(CCSize(2, 3), CCAffineTransformMake(2, 0, 0, -1, 50, 50));
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, -3);  // no translation, and the sign is kept

    const CCAffineTransform quarter = CCAffineTransformRotate(CCAffineTransformIdentity, kPi / 2);
    // The quarter turn takes the corners of the 2 by 1 rectangle to x in -1..0 and y in 0..2, so
    // the bounding rectangle is (-1,0,1,2).
    ExpectRect(CCRectApplyAffineTransform(CCRect(0, 0, 2, 1), quarter), -1, 0, 1, 2, 1e-6f);
    // Translate acts in the scaled space, so the offset (1,1) becomes (2,-1). The x range 0..2
    // becomes 2..6, and y 0..1 becomes -1..-2, which the bounding rectangle reports as origin -2
    // with height 1.
    const CCAffineTransform moved = CCAffineTransformTranslate(CCAffineTransformScale(CCAffineTransformIdentity, 2, -1), 1, 1);
    ExpectRect(CCRectApplyAffineTransform(CCRect(0, 0, 2, 1), moved), 2, -2, 4, 1);
}

TEST(GeometryValues, ZeroConstantsAndMakers) {
    EXPECT_EQ(CCPointZero.x, 0);
    EXPECT_EQ(CCSizeZero.height, 0);
    ExpectRect(CCRectZero, 0, 0, 0, 0);
    const CCPoint p = ccp(1, 2), q = CCPointMake(3, 4);
    // ccp and CCPointMake build the same kind of point: 2 from p.y plus 3 from q.x gives 5.
    EXPECT_EQ(p.y + q.x, 5);
    EXPECT_EQ(CCSizeMake(5, 6).height, 6);
    ExpectRect(CCRectMake(1, 2, 3, 4), 1, 2, 3, 4);
}

TEST(ValueRecords, AnimationFrameDataStartsAtZero) {
    ccAnimationFrameData data;
    EXPECT_EQ(data.size.width, 0);
    EXPECT_EQ(data.size.height, 0);
    EXPECT_EQ(data.size.retainCount(), 1u);
    // Not standard-layout (the size is an object), so offsets by address.
    const char* base = reinterpret_cast<const char*>(&data);
    EXPECT_EQ(reinterpret_cast<const char*>(&data.texCoords) - base, 0);
    // texCoords fill the first 32 bytes, so delay directly follows them.
    EXPECT_EQ(reinterpret_cast<const char*>(&data.delay) - base, 32);
    // Assigning a record copies the size's values, not its identity.
    ccAnimationFrameData other;
    other.size.setSize(3, 4);
    other.delay = 0.5f;
    const unsigned int id = data.size.m_uObjectId;
    data = other;
    // Assigning a record keeps the size's own id but takes the size's width and height along with
    // delay.
    EXPECT_EQ(data.size.m_uObjectId, id);
    EXPECT_EQ(data.size.width, 3);
    EXPECT_EQ(data.delay, 0.5f);
}

}  // namespace
}  // namespace kite
