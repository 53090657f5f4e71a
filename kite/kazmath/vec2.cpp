/*
 * Two-component vector maths for the kit and its scripts. The pointer functions write through
 * kmVec2Fill, whose arguments are computed before it writes, so the output may alias an input; the
 * Ex forms return values. The angle and divide helpers floor small divisors, so degenerate input
 * gives a finite number instead of a division by zero.
 */
#include "kite/kazmath/vec2.h"

#include <algorithm>
#include <cmath>

namespace kite {

kmVec2* kmVec2Fill(kmVec2* pOut, kmScalar x, kmScalar y) {
    pOut->x = x;
    pOut->y = y;
    return pOut;
}

kmScalar kmVec2Length(const kmVec2* pIn) { return std::sqrt(kmVec2LengthSq(pIn)); }

kmScalar kmVec2LengthSq(const kmVec2* pIn) { return pIn->x * pIn->x + pIn->y * pIn->y; }

kmVec2* kmVec2Normalize(kmVec2* pOut, const kmVec2* pIn) {
    const kmScalar inv = 1.0f / kmVec2Length(pIn);
    return kmVec2Fill(pOut, pIn->x * inv, pIn->y * inv);
}

kmVec2* kmVec2Add(kmVec2* pOut, const kmVec2* pV1, const kmVec2* pV2) {
    return kmVec2Fill(pOut, pV1->x + pV2->x, pV1->y + pV2->y);
}

kmScalar kmVec2Dot(const kmVec2* pV1, const kmVec2* pV2) {
    return pV1->x * pV2->x + pV1->y * pV2->y;
}

kmVec2* kmVec2Subtract(kmVec2* pOut, const kmVec2* pV1, const kmVec2* pV2) {
    return kmVec2Fill(pOut, pV1->x - pV2->x, pV1->y - pV2->y);
}

kmVec2* kmVec2Scale(kmVec2* pOut, const kmVec2* pIn, kmScalar s) {
    return kmVec2Fill(pOut, pIn->x * s, pIn->y * s);
}

kmScalar kmVec2Normalize2(kmVec2* pInOut) {
    const kmScalar length = kmVec2Length(pInOut);
    // A NaN length also fails this test, which leaves the vector unchanged.
    if (length > 0.0f) kmVec2Scale(pInOut, pInOut, 1.0f / length);
    return length;
}

kmScalar kmVec2DiatanceSq(const kmVec2* pV1, const kmVec2* pV2) {
    const kmScalar dx = pV1->x - pV2->x;
    const kmScalar dy = pV1->y - pV2->y;
    return dx * dx + dy * dy;
}

kmScalar kmVec2Diatance(const kmVec2* pV1, const kmVec2* pV2) {
    // The square root is taken in double and rounded back to float.
    return static_cast<kmScalar>(std::sqrt(static_cast<double>(kmVec2DiatanceSq(pV1, pV2))));
}

kmScalar kmVec2DAngleBetween(const kmVec2* pV1, const kmVec2* pV2) {
    const kmScalar lengths = std::max(kmVec2Length(pV1) * kmVec2Length(pV2), 0.001f);
    kmScalar c = kmVec2Dot(pV1, pV2) / lengths;
    // The ratio is clamped because rounding can push it just past 1 or -1, where acos gives NaN.
    // Example: (1, 0) and (0, 1) give c = 0 and an angle of pi/2.
    c = std::max(std::min(c, 1.0f), -1.0f);
    return std::acos(c);
}

kmScalar kmVec2DAngleTo(const kmVec2* pV1, const kmVec2* pV2) {
    const kmScalar angle = kmVec2DAngleBetween(pV1, pV2);
    // Example: for (0, 1) and (1, 1), the test is 0*1 - 1*1 = -1, so the angle pi/4 becomes
    // 6.283184 - 0.785398 = 5.497786.
    if (pV1->x * pV2->x - pV1->y * pV2->y < 0.0f) return 6.283184f - angle;
    return angle;
}

// This goes through kmVec2Normalize, so the zero vector gives non-finite components here too.
kmVec2 kmVec2NormalizeEx(const kmVec2& v) {
    kmVec2 out;
    kmVec2Normalize(&out, &v);
    return out;
}

kmVec2 kmVec2AddEx(const kmVec2& a, const kmVec2& b) { return {a.x + b.x, a.y + b.y}; }

kmVec2 kmVec2SubtractEx(const kmVec2& a, const kmVec2& b) { return {a.x - b.x, a.y - b.y}; }

kmVec2 kmVec2MultEx(const kmVec2& a, const kmVec2& b) { return {a.x * b.x, a.y * b.y}; }

namespace {
kmScalar GuardDivisor(kmScalar d) {
    const kmScalar kMin = 0.001f;
    // A NaN divisor fails the test and passes through unchanged. Example: b.x = -0.0005 becomes
    // -0.001, so a.x = 1 gives -1000. Both 0 and -0 fail d < 0 and become +0.001.
    if (std::fabs(d) < kMin) return d < 0.0f ? -kMin : kMin;
    return d;
}
}  // namespace

kmVec2 kmVec2DivEx(const kmVec2& a, const kmVec2& b) {
    return {a.x / GuardDivisor(b.x), a.y / GuardDivisor(b.y)};
}

kmVec2 kmVec2ScaleEx(const kmVec2& v, kmScalar s) { return {v.x * s, v.y * s}; }

kmVec2 kmVec2MidPoint(const kmVec2& a, const kmVec2& b) {
    // This is the component-wise average of the two points.
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
}

}  // namespace kite
