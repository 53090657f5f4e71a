// Two-dimensional vectors of the maths kit, with the value-returning forms the
// script maths package uses and the distance and angle helpers of the map's
// path finder. Conventions: see utility.h.
#pragma once

#include "kite/kazmath/utility.h"

namespace kite {

struct kmVec2 {
    kmScalar x;
    kmScalar y;
};

kmVec2* kmVec2Fill(kmVec2* pOut, kmScalar x, kmScalar y);
kmScalar kmVec2Length(const kmVec2* pIn);
kmScalar kmVec2LengthSq(const kmVec2* pIn);
// pIn times 1 / length; the zero vector gives non-finite components.
kmVec2* kmVec2Normalize(kmVec2* pOut, const kmVec2* pIn);
kmVec2* kmVec2Add(kmVec2* pOut, const kmVec2* pV1, const kmVec2* pV2);
kmScalar kmVec2Dot(const kmVec2* pV1, const kmVec2* pV2);
kmVec2* kmVec2Subtract(kmVec2* pOut, const kmVec2* pV1, const kmVec2* pV2);
kmVec2* kmVec2Scale(kmVec2* pOut, const kmVec2* pIn, kmScalar s);

// Normalises in place when the length is above 0 (the zero vector stays as it
// is) and returns the length it had.
kmScalar kmVec2Normalize2(kmVec2* pInOut);
// The two distance functions keep the spelling every caller uses.
kmScalar kmVec2DiatanceSq(const kmVec2* pV1, const kmVec2* pV2);
kmScalar kmVec2Diatance(const kmVec2* pV1, const kmVec2* pV2);
// Unsigned angle in [0, pi]. The product of the lengths is kept at 0.001 or
// more, so a zero vector gives pi/2 instead of dividing by zero.
kmScalar kmVec2DAngleBetween(const kmVec2* pV1, const kmVec2* pV2);
// kmVec2DAngleBetween, replaced by 6.283184 minus it when
// a.x*b.x - a.y*b.y is negative (the test the path finder was tuned with).
kmScalar kmVec2DAngleTo(const kmVec2* pV1, const kmVec2* pV2);

kmVec2 kmVec2NormalizeEx(const kmVec2& v);
kmVec2 kmVec2AddEx(const kmVec2& a, const kmVec2& b);
kmVec2 kmVec2SubtractEx(const kmVec2& a, const kmVec2& b);
kmVec2 kmVec2MultEx(const kmVec2& a, const kmVec2& b);
// Component-wise a / b. A divisor closer to 0 than 0.001 is replaced by 0.001
// with its own sign (+0.001 for a zero), so scripts never divide by zero and
// a small negative divisor keeps the quotient's sign.
kmVec2 kmVec2DivEx(const kmVec2& a, const kmVec2& b);
kmVec2 kmVec2ScaleEx(const kmVec2& v, kmScalar s);
kmVec2 kmVec2MidPoint(const kmVec2& a, const kmVec2& b);

}  // namespace kite
