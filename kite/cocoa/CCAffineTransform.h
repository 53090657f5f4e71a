// Two-dimensional affine transforms: the parent and world transforms of the
// scene-graph node, and their conversion to and from the 4x4 matrices the
// shaders take.
//
// A transform (a, b, c, d, tx, ty) is the matrix
//
//     | a  c  tx |
//     | b  d  ty |      (x, y) -> (a*x + c*y + tx, b*x + d*y + ty)
//     | 0  0  1  |
//
// All single-precision; the point and size mappings and the sine and cosine
// of a rotation are worked in double precision and stored as floats. Pure
// functions, callable from any thread.
#pragma once

#include "kite/cocoa/CCGeometry.h"

namespace kite {

struct CCAffineTransform {
    float a, b, c, d;
    float tx, ty;
};

inline constexpr CCAffineTransform CCAffineTransformIdentity = {1, 0, 0, 1, 0, 0};

CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
inline CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return __CCAffineTransformMake(a, b, c, d, tx, ty);
}
CCAffineTransform CCAffineTransformMakeIdentity();

CCPoint __CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t);
inline CCPoint CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t) {
    return __CCPointApplyAffineTransform(point, t);
}
// The linear part only: a size is a difference of points, so no translation.
CCSize __CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t);
inline CCSize CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t) {
    return __CCSizeApplyAffineTransform(size, t);
}
// The axis-aligned bounds of the four transformed corners.
CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& t);

// The translation applied before t.
CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty);
// The scale applied before t.
CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy);
// The counter-clockwise rotation by `anAngle` radians applied before t.
CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& t, float anAngle);
// t1 followed by t2.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2);
// Exact equality of all six values.
bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2);
// A singular transform (a*d == b*c) has no inverse: the result is then
// non-finite.
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t);

// The transform as a column-major 4x4 matrix (see kite/kazmath/mat4.h):
// a, b in the first column, c, d in the second, tx, ty in the fourth, 1 on
// the z and w diagonal.
void CGAffineToGL(const CCAffineTransform* t, float* m);
// Reads a, b, c, d, tx, ty back from such a matrix; the other ten are ignored.
void GLToCGAffine(const float* m, CCAffineTransform* t);

}  // namespace kite
