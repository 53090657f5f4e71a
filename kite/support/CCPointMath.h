// Maths on points, polylines and sizes: the ccp point family, clamping, the
// next power of two for texture and buffer sizes, and the conversion of a
// polyline into a triangle strip for the motion streak.
//
// Angles are radians. Everything is single precision and pure (apart from the
// out-parameters named below), so any thread may call it.
#pragma once

#include <cstdint>

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

// ---- the point family ---------------------------------------------------------

inline CCPoint ccpNeg(const CCPoint& v) { return CCPoint(-v.x, -v.y); }
inline CCPoint ccpAdd(const CCPoint& v1, const CCPoint& v2) { return CCPoint(v1.x + v2.x, v1.y + v2.y); }
inline CCPoint ccpSub(const CCPoint& v1, const CCPoint& v2) { return CCPoint(v1.x - v2.x, v1.y - v2.y); }
inline CCPoint ccpMult(const CCPoint& v, float s) { return CCPoint(v.x * s, v.y * s); }
inline CCPoint ccpMidpoint(const CCPoint& v1, const CCPoint& v2) { return ccpMult(ccpAdd(v1, v2), 0.5f); }
inline float ccpDot(const CCPoint& v1, const CCPoint& v2) { return v1.x * v2.x + v1.y * v2.y; }
inline float ccpCross(const CCPoint& v1, const CCPoint& v2) { return v1.x * v2.y - v1.y * v2.x; }
// A quarter turn counter-clockwise, and clockwise.
inline CCPoint ccpPerp(const CCPoint& v) { return CCPoint(-v.y, v.x); }
inline CCPoint ccpRPerp(const CCPoint& v) { return CCPoint(v.y, -v.x); }
// v1 projected onto v2; a zero v2 gives non-finite components.
inline CCPoint ccpProject(const CCPoint& v1, const CCPoint& v2) {
    return ccpMult(v2, ccpDot(v1, v2) / ccpDot(v2, v2));
}
// v1 turned by the direction of v2 (and scaled by its length), and back.
inline CCPoint ccpRotate(const CCPoint& v1, const CCPoint& v2) {
    return CCPoint(v1.x * v2.x - v1.y * v2.y, v1.x * v2.y + v1.y * v2.x);
}
inline CCPoint ccpUnrotate(const CCPoint& v1, const CCPoint& v2) {
    return CCPoint(v1.x * v2.x + v1.y * v2.y, v1.y * v2.x - v1.x * v2.y);
}
inline float ccpLengthSQ(const CCPoint& v) { return ccpDot(v, v); }
inline float ccpDistanceSQ(const CCPoint p1, const CCPoint p2) { return ccpLengthSQ(ccpSub(p1, p2)); }

float ccpLength(const CCPoint& v);
float ccpDistance(const CCPoint& v1, const CCPoint& v2);
// v over its length; a zero vector gives non-finite components.
CCPoint ccpNormalize(const CCPoint& v);
CCPoint ccpForAngle(float a);
float ccpToAngle(const CCPoint& v);
// clampf on each component.
CCPoint ccpClamp(const CCPoint& p, const CCPoint& from, const CCPoint& to);
CCPoint ccpFromSize(const CCSize& s);
CCPoint ccpCompOp(const CCPoint& p, float (*opFunc)(float));
// a at alpha 0, b at alpha 1.
CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha);
// Each coordinate of b within `variance` of a's, ends included.
bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float variance);
CCPoint ccpCompMult(const CCPoint& a, const CCPoint& b);
// The angle from a to b, positive counter-clockwise, in [-pi, pi]; 0 when
// its magnitude is below 2^-23.
float ccpAngleSigned(const CCPoint& a, const CCPoint& b);
// The unsigned angle between a and b in [0, pi]; 0 below 2^-23.
float ccpAngle(const CCPoint& a, const CCPoint& b);
// v turned counter-clockwise about the pivot by `angle`.
CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle);

// The lines A-B and C-D meet at A + S (B - A) = C + T (D - C). False, with S
// and T untouched, when A equals B or C equals D. Parallel lines: true only
// when they coincide, and then S and T are the raw (undivided) numerators.
// No tolerance anywhere.
bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S,
                      float* T);
// The lines meet within both segments, ends included. Collinear segments
// count as meeting, overlapping or not.
bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);
// Where the lines meet (A for coinciding lines), or CCPointZero.
CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);

// A critically damped step from `from` towards `to`: returns the new value
// and updates the velocity in place. With dt 0 it returns `from` and leaves
// the velocity unchanged.
CCPoint ccpSmooth(const CCPoint& from, const CCPoint& to, CCPoint& velocity, float smoothTime, float dt);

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

// Turns points[offset .. offset + count - 1] of a polyline into a triangle
// strip `stroke` wide: point i becomes vertices[2i] (to its left) and
// vertices[2i + 1] (to its right), with mitred joins below 170 degrees.
// Afterwards each pair, from the one before `offset` on, is swapped where the
// strip would twist. Fewer than two points in all (offset + count <= 1)
// writes nothing. `vertices` holds 2 * (offset + count) entries.
void ccVertexLineToPolygon(const CCPoint* points, float stroke, ccVertex2F* vertices, unsigned int offset,
                           unsigned int count);

}  // namespace kite
