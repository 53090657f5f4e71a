// Point, polyline and size maths.
#include <gtest/gtest.h>

#include "kite/support/CCPointMath.h"

namespace kite {
namespace {

TEST(PointMath, NextPowerOfTwo) {
    const struct {
        uint32_t in, out;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1024, 1024}, {1025, 2048}, {0x80000000u, 0x80000000u}};
    for (const auto& c : cases) EXPECT_EQ(ccNextPOT(c.in), c.out) << c.in;
}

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
        float t = -7;
        EXPECT_EQ(ccVertexLineIntersect(c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy, &t), c.hit);
        EXPECT_NEAR(t, c.t, 1e-6);
    }
}

}  // namespace
}  // namespace kite
