// Maths on points, polylines and sizes: the ccp point family, clamping, the
// next power of two for texture and buffer sizes, and the conversion of a
// polyline into a triangle strip for the motion streak.
//
// Angles are radians. Everything is single precision and pure (apart from the
// out-parameters named below), so any thread may call it.
#pragma once

#include <cstdint>

namespace kite {

// `value` held to [lo, hi]; the bounds are swapped first when lo > hi.
float clampf(float value, float lo, float hi);

// The smallest power of two not below x; powers of two map to themselves and
// 0 maps to 0.
uint32_t ccNextPOT(uint32_t x);

// Where segment A-B crosses the line through C and D, as a fraction T of A-B
// (0 at A, 1 at B; outside [0, 1] when the crossing lies beyond an end).
// False, with T untouched, when A equals B, C equals D, or the two are
// parallel.
bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx,
                           float Dy, float* T);

}  // namespace kite
