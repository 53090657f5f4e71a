// The kit's own rules: the engine additions with their guards, the
// degenerate inputs, and the quaternion interpolations whose sign handling
// the animation code depends on. The standard operations are compared with an
// independent library in kazmath_oracle.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kite/kazmath/kazmath.h"

namespace kite {
namespace {

// Pi rounded to float.
constexpr float kPi = 3.14159265358979f;

// Normalize2 normalises in place and returns the length it had before. A zero vector stays zero
// and returns 0 rather than dividing by zero.
TEST(KmVec2, Normalize2ReturnsLengthAndLeavesZeroAlone) {
    struct Case {
        kmVec2 in;
        float length;
        kmVec2 out;
    } cases[] = {
        {{3, 4}, 5, {0.6f, 0.8f}},
        {{0, 0}, 0, {0, 0}},
        {{0, -2}, 2, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in.x << "," << c.in.y);
        kmVec2 v = c.in;
        EXPECT_FLOAT_EQ(kmVec2Normalize2(&v), c.length);
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
    }
}

// DAngleBetween is an unsigned angle in [0, pi]. DAngleTo returns that same angle unless a sign
// test, given in each row's note, is negative; it then returns 6.283184 minus it. So identical
// vectors give nearly a full turn, not 0.
TEST(KmVec2, AnglesAndDistances) {
    struct Case {
        kmVec2 a, b;
        float between, to;
    } cases[] = {
        {{1, 0}, {0, 1}, kPi / 2, kPi / 2},        // test value 0 is not negative
        {{1, 0}, {-1, 0}, kPi, 6.283184f - kPi},   // test value -1 is negative
        {{0, 0}, {1, 0}, kPi / 2, kPi / 2},        // zero length: dot 0 over the 0.001 floor
        {{0, 1}, {0, 1}, 0, 6.283184f},            // test value 0 - 1 is negative
        {{2, 0}, {1000, 0}, 0, 0},                 // lengths do not matter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.a.x << "," << c.a.y << ") (" << c.b.x << ","
                                          << c.b.y << ")");
        EXPECT_NEAR(kmVec2DAngleBetween(&c.a, &c.b), c.between, 1e-6);
        EXPECT_NEAR(kmVec2DAngleTo(&c.a, &c.b), c.to, 1e-6);
    }
    const kmVec2 origin = {0, 0}, p = {3, 4};
    // A 3-4-5 triangle: distance 5, squared distance 25.
    EXPECT_FLOAT_EQ(kmVec2Diatance(&origin, &p), 5.0f);
    EXPECT_FLOAT_EQ(kmVec2DiatanceSq(&origin, &p), 25.0f);
}

// Divisors of magnitude up to 0.001 act as 0.001 with their own sign, and both zeros act as
// +0.001, so the quotient of 1 is capped at ±1000. Larger divisors divide normally. Each component
// is guarded separately, as the swapped call checks on y.
TEST(KmVec2, DivExGuardsOnlySmallDivisors) {
    struct Case {
        float divisor;
        float quotient;  // of 1 by the divisor
    } cases[] = {
        {2.0f, 0.5f},        {-2.0f, -0.5f},       {0.001f, 1000.0f}, {0.5f, 2.0f},
        {0.0f, 1000.0f},     {-0.0f, 1000.0f},     {0.0004f, 1000.0f},
        {-0.0004f, -1000.0f}, {-0.001f, -1000.0f}, {1e-30f, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.divisor);
        const kmVec2 q = kmVec2DivEx({1, 1}, {c.divisor, 2});
        EXPECT_FLOAT_EQ(q.x, c.quotient);
        EXPECT_FLOAT_EQ(q.y, 0.5f);
        const kmVec2 swapped = kmVec2DivEx({1, 1}, {2, c.divisor});
        EXPECT_FLOAT_EQ(swapped.y, c.quotient);
    }
}

TEST(KmVec2, ValueReturningForms) {
    const kmVec2 a = {1, 2}, b = {4, -6};
    const kmVec2 sum = kmVec2AddEx(a, b), diff = kmVec2SubtractEx(a, b), prod = kmVec2MultEx(a, b),
                 scaled = kmVec2ScaleEx(a, 3), mid = kmVec2MidPoint(a, b), unit = kmVec2NormalizeEx(b);
    EXPECT_EQ((std::pair<float, float>(sum.x, sum.y)), (std::pair<float, float>(5, -4)));
    EXPECT_EQ((std::pair<float, float>(diff.x, diff.y)), (std::pair<float, float>(-3, 8)));
    EXPECT_EQ((std::pair<float, float>(prod.x, prod.y)), (std::pair<float, float>(4, -12)));
    EXPECT_EQ((std::pair<float, float>(scaled.x, scaled.y)), (std::pair<float, float>(3, 6)));
    EXPECT_EQ((std::pair<float, float>(mid.x, mid.y)), (std::pair<float, float>(2.5f, -2)));
    EXPECT_NEAR(kmVec2Length(&unit), 1.0f, 1e-6);
    // Unlike Normalize2, NormalizeEx has no zero guard, so the zero vector comes back non-finite.
    const kmVec2 zero = kmVec2NormalizeEx({0, 0});
    EXPECT_FALSE(std::isfinite(zero.x));
}

// Each component's difference must be strictly below 1/64 in both argument orders. Because 1/64 is
// a power of two, base plus delta is exact, so the boundary case sits exactly at 1/64.
TEST(KmVec3, AreEqualIsStrictlyWithinOneSixtyFourth) {
    const float e = 1.0f / 64.0f;
    struct Case {
        kmVec3 delta;
        bool equal;
    } cases[] = {
        {{0, 0, 0}, true},
        {{e / 2, -e / 2, e / 2}, true},
        {{e, 0, 0}, false},
        {{0, -e, 0}, false},
        {{0, 0, e * 1.5f}, false},
    };
    const kmVec3 base = {10, -3, 0.5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.delta.x << "," << c.delta.y << "," << c.delta.z);
        kmVec3 other;
        kmVec3Add(&other, &base, &c.delta);
        EXPECT_EQ(kmVec3AreEqual(&base, &other), c.equal);
        EXPECT_EQ(kmVec3AreEqual(&other, &base), c.equal);
    }
}

TEST(KmVec3, TransformNormalIgnoresTranslation) {
    kmMat4 m;
    kmMat4Translation(&m, 5, 6, 7);
    // Point (1,1,1) becomes (2+5, 1+6, 1+7) = (7,7,8). As a normal it gets only the linear part,
    // (2,1,1).
    m.mat[0] = 2;  // and a scale on x
    const kmVec3 v = {1, 1, 1};
    kmVec3 point, normal;
    kmVec3Transform(&point, &v, &m);
    kmVec3TransformNormal(&normal, &v, &m);
    EXPECT_EQ((std::tuple<float, float, float>(point.x, point.y, point.z)),
              (std::tuple<float, float, float>(7, 7, 8)));
    EXPECT_EQ((std::tuple<float, float, float>(normal.x, normal.y, normal.z)),
              (std::tuple<float, float, float>(2, 1, 1)));
}

TEST(KmVec4, TransformReadsTheHermiteBasisAsRows) {
    // The spline stores its basis as these sixteen floats and multiplies the
    // power vector (t^3, t^2, t, 1) by it to get the four Hermite weights.
    const float basis[16] = {2, -2, 1, 1, -3, 3, -2, -1, 0, 0, 1, 0, 1, 0, 0, 0};
    // In column-major storage each group of four is a column, so out.x takes elements 0, 4, 8, 12:
    // 2t^3 - 3t^2 + 0t + 1. At t = 0.5 that is 0.25 - 0.75 + 1 = 0.5.
    kmMat4 m;
    kmMat4Fill(&m, basis);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        kmVec4 power = {t * t * t, t * t, t, 1};
        // Output aliases input, so the transform must read all four components before writing any.
        kmVec4Transform(&power, &power, &m);  // in place
        EXPECT_FLOAT_EQ(power.x, 2 * t * t * t - 3 * t * t + 1);
        EXPECT_FLOAT_EQ(power.y, -2 * t * t * t + 3 * t * t);
        EXPECT_FLOAT_EQ(power.z, t * t * t - 2 * t * t + t);
        EXPECT_FLOAT_EQ(power.w, t * t * t - t * t);
    }
}

// A singular matrix yields a non-finite value in every element of the inverse. The three cases are
// all zeros, a zero on the diagonal, and column 1 equal to twice column 0.
TEST(KmMat4, SingularInverseIsNotFinite) {
    const float zero[16] = {};
    const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};  // z scaled to 0
    const float twin[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 0};  // columns 0 and 1 parallel
    for (const float* elements : {zero, flat, twin}) {
        kmMat4 m, inv;
        kmMat4Fill(&m, elements);
        kmMat4Inverse(&inv, &m);
        for (float e : inv.mat) EXPECT_FALSE(std::isfinite(e));
    }
}

TEST(KmMat4, InverseInPlaceUndoesTheMatrix) {
    kmMat4 m, inv, product;
    const kmVec3 axis = {1, 2, 3};
    // Rotation, translation of 4 along x, and a scale of 3 on the first element, all inverted in
    // place through an aliased output.
    kmMat4RotationAxisAngle(&m, &axis, 0.7f);
    m.mat[12] = 4;
    m.mat[0] *= 3;
    inv = m;
    kmMat4Inverse(&inv, &inv);
    kmMat4Multiply(&product, &m, &inv);
    // Diagonal indices 0, 5, 10, 15 are exactly those with i % 5 == 0.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.mat[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6) << i;
}

TEST(KmAABB, MergeZeroAndContains) {
    kmAABB box = {{0, 0, 0}, {1, 1, 1}};
    const kmAABB other = {{-1, 0.5f, 0}, {0.5f, 2, 0.5f}};
    // Merge grows the box to the componentwise min and max of both boxes.
    kmAABBMerge(&box, &other);
    EXPECT_EQ((std::tuple<float, float, float>(box.min.x, box.min.y, box.min.z)),
              (std::tuple<float, float, float>(-1, 0, 0)));
    EXPECT_EQ((std::tuple<float, float, float>(box.max.x, box.max.y, box.max.z)),
              (std::tuple<float, float, float>(1, 2, 1)));

    struct Case {
        kmVec3 p;
        bool inside;
    } cases[] = {
        {{0, 1, 0.5f}, true},  {{-1, 0, 0}, true},     {{1, 2, 1}, true},  // corners count
        {{-1.01f, 1, 0.5f}, false}, {{0, 2.01f, 0.5f}, false}, {{0, 1, -0.01f}, false},
        {{0, 1, 1.01f}, false},
    };
    // Containment includes the faces and corners; 0.01 beyond any face is outside.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
        EXPECT_EQ(kmAABBContainsPoint(&c.p, &box), c.inside);
    }

    // kmAABBZero returns its argument, and afterwards the box holds the origin alone, so 0.001 off
    // it is outside.
    EXPECT_EQ(kmAABBZero(&box), &box);
    const kmVec3 origin = {0, 0, 0}, nearby = {0, 0, 0.001f};
    EXPECT_TRUE(kmAABBContainsPoint(&origin, &box));
    EXPECT_FALSE(kmAABBContainsPoint(&nearby, &box));
}

// ---- quaternions ------------------------------------------------------------

kmQuaternion AboutZ(float radians) {
    const kmVec3 z = {0, 0, 1};
    kmQuaternion q;
    return *kmQuaternionRotationAxis(&q, &z, radians);
}

// Compares component by component, so q and -q, the same rotation, count as different here.
void ExpectQuatNear(const kmQuaternion& a, const kmQuaternion& b, float tolerance = 1e-6f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

TEST(KmQuaternion, ValueReturningForms) {
    const kmQuaternion a = {1, 2, 3, 4}, b = {1, 1, 1, 1};
    ExpectQuatNear(kmQuaternionAddEx(a, b), {2, 3, 4, 5}, 0);
    ExpectQuatNear(kmQuaternionSubEx(a, b), {0, 1, 2, 3}, 0);
    ExpectQuatNear(kmQuaternionScaleEx(a, -2), {-2, -4, -6, -8}, 0);
    // The factor is 1 over the length: for (1,1,1,1) the length is 2, giving 0.5.
    EXPECT_FLOAT_EQ(kmQuaternionNormalizeFactor(b), 0.5f);
    ExpectQuatNear(kmQuaternionNormalizeEx(b), {0.5f, 0.5f, 0.5f, 0.5f});
    const kmQuaternion zero = kmQuaternionNormalizeEx({0, 0, 0, 0});
    EXPECT_FALSE(std::isfinite(zero.w));
}

TEST(KmQuaternion, ToAxisAngle) {
    struct Case {
        kmQuaternion q;
        kmVec3 axis;
        float angle;
    } cases[] = {
        {AboutZ(1.0f), {0, 0, 1}, 1.0f},
        {{0.6f, 0, 0, 0.8f}, {1, 0, 0}, 2 * std::acos(0.8f)},
        {{0, -1, 0, 0}, {0, -1, 0}, kPi},
        // A vector part shorter than 1/64 names no axis.
        {{0.01f, 0, 0, 0.99995f}, {0, 0, 1}, 0},
        {{0, 0, 0, 1}, {0, 0, 1}, 0},
        {{0, 0, 0, -1}, {0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.q.x << "," << c.q.y << "," << c.q.z << "," << c.q.w);
        kmVec3 axis;
        // Starts at -1 so an angle left unwritten cannot pass as 0.
        float angle = -1;
        // The angle is 2*acos(w), e.g. 2*acos(0.8) ≈ 1.287 about x. A vector part shorter than
        // 1/64 (0.01 here) gives axis z and angle 0, and w = -1 gives angle 0 rather than a full
        // turn.
        kmQuaternionToAxisAngle(&c.q, &axis, &angle);
        EXPECT_NEAR(angle, c.angle, 1e-5);
        EXPECT_NEAR(axis.x, c.axis.x, 1e-6);
        EXPECT_NEAR(axis.y, c.axis.y, 1e-6);
        EXPECT_NEAR(axis.z, c.axis.z, 1e-6);
    }
}

TEST(KmQuaternion, EqualIsExact) {
    const kmQuaternion a = {0.1f, 0.2f, 0.3f, 0.4f};
    kmQuaternion b = a;
    EXPECT_TRUE(kmQuaternionEqual(&a, &b));
    // One ulp apart is already unequal, and NaN equals nothing, not even itself.
    b.w = std::nextafter(b.w, 1.0f);
    EXPECT_FALSE(kmQuaternionEqual(&a, &b));
    const kmQuaternion nan = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1};
    EXPECT_FALSE(kmQuaternionEqual(&nan, &nan));
}

// The long-way pair: identity and a three-quarter turn about z written with
// a negative w, so that their dot product is negative.
const kmQuaternion kIdentity = {0, 0, 0, 1};
// Its w is cos(0.75 pi) ≈ -0.707, which is also its dot product with the identity.
const kmQuaternion kThreeQuarter = AboutZ(1.5f * kPi);

TEST(KmQuaternion, SlerpKeepsTheSignNlerpFlipsIt) {
    ASSERT_LT(kmQuaternionDot(&kIdentity, &kThreeQuarter), 0.0f);
    kmQuaternion q;
    // Slerp follows the long arc: half of a three-quarter turn.
    kmQuaternionSlerp(&q, &kIdentity, &kThreeQuarter, 0.5f);
    ExpectQuatNear(q, AboutZ(0.75f * kPi));
    // Nlerp negates the second key and takes the short arc: -pi/4 halved.
    kmQuaternionNlerp(&q, &kIdentity, &kThreeQuarter, 0.5f);
    ExpectQuatNear(q, AboutZ(-0.25f * kPi));
    // Nlerp also renormalises its result.
    EXPECT_NEAR(kmQuaternionLength(&q), 1.0f, 1e-6);

    // At the ends, slerp returns the keys themselves; the second key is not negated.
    for (float t : {0.0f, 1.0f}) {
        SCOPED_TRACE(t);
        kmQuaternionSlerp(&q, &kIdentity, &kThreeQuarter, t);
        ExpectQuatNear(q, t == 0 ? kIdentity : kThreeQuarter);
    }
}

TEST(KmQuaternion, SlerpOfEqualOrNearlyEqualKeys) {
    const kmQuaternion a = {0.5f, 0.5f, 0.5f, 0.5f};
    kmQuaternion q;
    kmQuaternionSlerp(&q, &a, &a, 0.3f);
    EXPECT_TRUE(kmQuaternionEqual(&q, &a));
    // Unnormalised equal keys come back unchanged too.
    const kmQuaternion big = {0, 0, 0, 3};
    // Exact equality holds even for a key of length 3, so equal keys must not be renormalised.
    kmQuaternionSlerp(&q, &big, &big, 0.7f);
    EXPECT_TRUE(kmQuaternionEqual(&q, &big));
    // A hair apart: finite and between the two.
    const kmQuaternion b = AboutZ(1e-6f);
    kmQuaternionSlerp(&q, &kIdentity, &b, 0.5f);
    ExpectQuatNear(q, AboutZ(0.5e-6f));
    // Opposite keys have no defined arc; the result must still be finite.
    const kmQuaternion minus = {0, 0, 0, -1};
    // The opposite keys have a dot product of -1, where the arc's sine is zero.
    kmQuaternionSlerp(&q, &kIdentity, &minus, 0.25f);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
}

TEST(KmQuaternion, SquadWeighsTheInnerPairByTwoTOneMinusT) {
    // Keys at the identity and both control points at a quarter turn: the
    // result turns by a quarter turn times 2t(1 - t).
    const kmQuaternion quarter = AboutZ(kPi / 2);
    kmQuaternion q;
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        kmQuaternionSquad(&q, &kIdentity, &quarter, &quarter, &kIdentity, t);
        // For example, t = 0.5 gives a weight of 2*0.5*0.5 = 0.5 and so a turn of pi/4. At t = 0
        // and t = 1 the weight is 0 and the result is the identity.
        ExpectQuatNear(q, AboutZ(kPi / 2 * 2 * t * (1 - t)));
    }
    // With the keys as their own control points squad is plain slerp.
    const kmQuaternion a = AboutZ(0.2f), b = AboutZ(1.4f);
    kmQuaternion slerp;
    kmQuaternionSlerp(&slerp, &a, &b, 0.3f);
    // Control points equal to their keys make the inner slerp repeat the outer one.
    kmQuaternionSquad(&q, &a, &a, &b, &b, 0.3f);
    ExpectQuatNear(q, slerp);
}

TEST(KmQuaternion, LogAndExpInvertEachOther) {
    const kmQuaternion cases[] = {
        AboutZ(1.0f), {0.3f, -0.2f, 0.5f, 0.7f}, {1, 2, 3, 4},  {0, 0, 0, 2},
        {0, 0, 0, 1}, {0, 0, 0, -1},              {0, 0, 0, -3}, {-0.1f, 0, 0, -0.9f},
    };
    for (const kmQuaternion& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.z << "," << c.w);
        kmQuaternion l, e;
        kmQuaternionLog(&l, &c);
        kmQuaternionExp(&e, &l);
        // The tolerance scales with the length, since non-unit inputs such as length 5.48 for
        // (1,2,3,4) come back at that size. The negative-scalar cases have no vector part to name
        // an axis, yet must still round-trip.
        ExpectQuatNear(e, c, 1e-5f * kmQuaternionLength(&c));
    }
    kmQuaternion l;
    const kmQuaternion minusOne = {0, 0, 0, -1};
    kmQuaternionLog(&l, &minusOne);
    // The log of -1 puts its angle pi on the x axis.
    ExpectQuatNear(l, {kPi, 0, 0, 0});
    const kmQuaternion zero = {0, 0, 0, 0};
    kmQuaternionExp(&l, &zero);
    // exp of zero is exactly the identity, with zero tolerance.
    ExpectQuatNear(l, kIdentity, 0);
}

TEST(KmQuaternion, InverseAndMultiply) {
    const kmQuaternion q = {1, -2, 0.5f, 3};  // not of unit length
    kmQuaternion inv, product;
    // The inverse divides by the squared length, so it undoes a non-unit quaternion from either
    // side.
    kmQuaternionInverse(&inv, &q);
    kmQuaternionMultiply(&product, &q, &inv);
    ExpectQuatNear(product, kIdentity);
    kmQuaternionMultiply(&product, &inv, &q);
    ExpectQuatNear(product, kIdentity);

    const kmQuaternion tiny = {0.001f, 0, 0, 0.001f};
    // The squared length here is 2e-6, and such a short quaternion inverts to exactly zero instead
    // of a huge value.
    kmQuaternionInverse(&inv, &tiny);
    ExpectQuatNear(inv, {0, 0, 0, 0}, 0);

    // q1 * q2 rotates by q2 first: a quarter turn about x, then about z,
    // takes y to z and then z stays.
    const kmVec3 xAxis = {1, 0, 0}, y = {0, 1, 0};
    kmQuaternion aboutX;
    kmQuaternionRotationAxis(&aboutX, &xAxis, kPi / 2);
    const kmQuaternion aboutZ = AboutZ(kPi / 2);
    // The product is aboutZ times aboutX, so aboutX acts first: y goes to z, which the turn about
    // z leaves in place.
    kmQuaternionMultiply(&product, &aboutZ, &aboutX);
    kmVec3 v;
    kmQuaternionMultiplyVec3(&v, &product, &y);
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, 0, 1e-6);
    EXPECT_NEAR(v.z, 1, 1e-6);
}

}  // namespace
}  // namespace kite
