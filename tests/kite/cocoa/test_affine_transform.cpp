// Affine transforms: the order in which the builders apply, inversion, and the
// conversion to and from the shaders' 4x4 matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "kite/cocoa/CCAffineTransform.h"

namespace kite {
namespace {

constexpr float kPi = 3.14159265358979f;

// Each of the six fields is compared separately with the same absolute tolerance.
void ExpectNear(const CCAffineTransform& t, const CCAffineTransform& e, float tolerance = 1e-5f) {
    EXPECT_NEAR(t.a, e.a, tolerance);
    EXPECT_NEAR(t.b, e.b, tolerance);
    EXPECT_NEAR(t.c, e.c, tolerance);
    EXPECT_NEAR(t.d, e.d, tolerance);
    EXPECT_NEAR(t.tx, e.tx, tolerance);
    EXPECT_NEAR(t.ty, e.ty, tolerance);
}

// Where t takes (x, y), worked by hand from the six values.
std::pair<float, float> Map(const CCAffineTransform& t, float x, float y) {
    // Column convention: x' = a*x + c*y + tx and y' = b*x + d*y + ty.
    return {t.a * x + t.c * y + t.tx, t.b * x + t.d * y + t.ty};
}

// Identity, scale with a translation, a general matrix, and one with a negative a.
const CCAffineTransform kSamples[] = {
    {1, 0, 0, 1, 0, 0},
    {2, 0, 0, 3, 10, -20},
    {0.5f, 0.8f, -1.2f, 0.3f, 7, 9},
    {-1, 0.25f, 4, 2, -100, 0.5f},
};

TEST(AffineTransform, BuildersApplyBeforeTheGivenTransform) {
    for (const CCAffineTransform& t : kSamples) {
        SCOPED_TRACE(::testing::Message() << t.a << " " << t.b << " " << t.c << " " << t.d);
        // Each builder equals concatenating the plain step first and then t. For example,
        // Translate(t, 3, -4) moves the point by (3, -4) before t maps it.
        ExpectNear(CCAffineTransformTranslate(t, 3, -4),
                   CCAffineTransformConcat(CCAffineTransformMake(1, 0, 0, 1, 3, -4), t));
        ExpectNear(CCAffineTransformScale(t, 2, -0.5f),
                   CCAffineTransformConcat(CCAffineTransformMake(2, 0, 0, -0.5f, 0, 0), t));
        // With this layout, rotating by angle r puts sin r in b and -sin r in c.
        const float s = std::sin(0.3f), k = std::cos(0.3f);
        ExpectNear(CCAffineTransformRotate(t, 0.3f),
                   CCAffineTransformConcat(CCAffineTransformMake(k, s, -s, k, 0, 0), t));
    }
    // Counter-clockwise: a quarter turn takes (1, 0) to (0, 1).
    const auto p = Map(CCAffineTransformRotate(CCAffineTransformIdentity, kPi / 2), 1, 0);
    EXPECT_NEAR(p.first, 0, 1e-6);
    EXPECT_NEAR(p.second, 1, 1e-6);
}

TEST(AffineTransform, ConcatAppliesTheFirstThenTheSecond) {
    const CCAffineTransform t1 = kSamples[2], t2 = kSamples[3];
    const auto viaBoth = Map(t2, Map(t1, 1.5f, -2).first, Map(t1, 1.5f, -2).second);
    const auto viaConcat = Map(CCAffineTransformConcat(t1, t2), 1.5f, -2);
    EXPECT_NEAR(viaConcat.first, viaBoth.first, 1e-4);
    EXPECT_NEAR(viaConcat.second, viaBoth.second, 1e-4);
}

TEST(AffineTransform, InvertUndoesAndSingularIsNotFinite) {
    for (const CCAffineTransform& t : kSamples) {
        SCOPED_TRACE(::testing::Message() << t.a << " " << t.b << " " << t.c << " " << t.d);
        // Inverting t times its inverse must give back the identity, and the inverse applied
        // before t must be the identity too.
        ExpectNear(CCAffineTransformInvert(CCAffineTransformConcat(t, CCAffineTransformInvert(t))),
                   CCAffineTransformIdentity);
        ExpectNear(CCAffineTransformConcat(CCAffineTransformInvert(t), t), CCAffineTransformIdentity);
    }
    // The determinants a*d - b*c are 0, 1*4 - 2*2 = 0 and 1*0 - 0*0 = 0.
    const CCAffineTransform singular[] = {{0, 0, 0, 0, 1, 1}, {1, 2, 2, 4, 0, 0}, {1, 0, 0, 0, 5, 5}};
    for (const CCAffineTransform& t : singular) {
        const CCAffineTransform inv = CCAffineTransformInvert(t);
        for (float v : {inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty}) EXPECT_FALSE(std::isfinite(v));
    }
}

TEST(AffineTransform, EqualityIsExact) {
    const CCAffineTransform t = kSamples[2];
    EXPECT_TRUE(CCAffineTransformEqualToTransform(t, t));
    EXPECT_TRUE(CCAffineTransformEqualToTransform(CCAffineTransformMakeIdentity(), CCAffineTransformIdentity));
    // Each field in turn is moved by one float step toward 1000, and that single step alone must
    // break equality.
    float CCAffineTransform::*fields[] = {&CCAffineTransform::a, &CCAffineTransform::b, &CCAffineTransform::c,
                                          &CCAffineTransform::d, &CCAffineTransform::tx, &CCAffineTransform::ty};
    for (auto field : fields) {
        CCAffineTransform u = t;
        u.*field = std::nextafter(u.*field, 1000.0f);
        EXPECT_FALSE(CCAffineTransformEqualToTransform(t, u));
    }
}

TEST(AffineTransform, MatrixConversion) {
    const CCAffineTransform t = {1, 2, 3, 4, 5, 6};
    float m[16];
    for (float& e : m) e = -99;
    CGAffineToGL(&t, m);
    // Column-major layout: a and b fill the first column, c and d the second, and tx and ty open
    // the fourth; the rest is identity.
    const float expected[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << i;

    // Back again, whatever the ten unused elements hold.
    for (int i : {2, 3, 6, 7, 8, 9, 10, 11, 14, 15}) m[i] = 77;
    CCAffineTransform back = CCAffineTransformIdentity;
    GLToCGAffine(m, &back);
    EXPECT_TRUE(CCAffineTransformEqualToTransform(back, t));
}

}  // namespace
}  // namespace kite
