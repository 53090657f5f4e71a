// Quaternions of the maths kit: (x, y, z) is the vector part, w the scalar
// part; a rotation by angle a about the unit axis u is
// (u * sin(a/2), cos(a/2)). Products are Hamilton products, so q1 * q2
// rotates by q2 first. Conventions: see utility.h.
#pragma once

#include "kite/kazmath/utility.h"

namespace kite {

struct kmVec3;

struct kmQuaternion {
    kmScalar x;
    kmScalar y;
    kmScalar z;
    kmScalar w;
};

kmQuaternion* kmQuaternionFill(kmQuaternion* pOut, kmScalar x, kmScalar y, kmScalar z, kmScalar w);
kmQuaternion* kmQuaternionIdentity(kmQuaternion* pOut);
kmScalar kmQuaternionLength(const kmQuaternion* pIn);
kmScalar kmQuaternionLengthSq(const kmQuaternion* pIn);
kmScalar kmQuaternionDot(const kmQuaternion* q1, const kmQuaternion* q2);
// pIn times 1 / length; the zero quaternion gives non-finite components.
kmQuaternion* kmQuaternionNormalize(kmQuaternion* pOut, const kmQuaternion* pIn);
kmQuaternion* kmQuaternionConjugate(kmQuaternion* pOut, const kmQuaternion* pIn);
kmQuaternion* kmQuaternionMultiply(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2);
// The conjugate divided by the squared length, so q * inverse(q) is the
// identity for any q. A quaternion shorter than kmEpsilon has no usable
// inverse and gives (0, 0, 0, 0).
kmQuaternion* kmQuaternionInverse(kmQuaternion* pOut, const kmQuaternion* pIn);
// v rotated by the unit quaternion q (q * v * conjugate(q)).
kmVec3* kmQuaternionMultiplyVec3(kmVec3* pOut, const kmQuaternion* q, const kmVec3* v);
// The rotation by `angle` radians about the unit axis pV.
kmQuaternion* kmQuaternionRotationAxis(kmQuaternion* pOut, const kmVec3* pV, kmScalar angle);
// Angle 2 * acos(w) and the normalised vector part as the axis. A vector part
// shorter than kmEpsilon is no usable axis: angle 0 about (0, 0, 1).
void kmQuaternionToAxisAngle(const kmQuaternion* pIn, kmVec3* pAxis, kmScalar* pAngle);
// Exact equality of all four components.
bool kmQuaternionEqual(const kmQuaternion* q1, const kmQuaternion* q2);

// Spherical interpolation from q1 (t = 0) to q2 (t = 1). Equal inputs give
// q1. The sign of q2 is kept, so the arc is the long one when the dot product
// is negative; callers that want the short arc negate q2 first.
kmQuaternion* kmQuaternionSlerp(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2,
                                kmScalar t);
// Normalised linear interpolation along the short arc: q2 is negated when the
// dot product is negative, then q1 + (q2 - q1) * t is normalised.
kmQuaternion* kmQuaternionNlerp(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2,
                                kmScalar t);
// Spherical quadrangle interpolation between the keys q1 and q2 with the
// inner control points s1 and s2:
// slerp(slerp(q1, q2, t), slerp(s1, s2, t), 2t(1 - t)).
kmQuaternion* kmQuaternionSquad(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* s1,
                                const kmQuaternion* s2, const kmQuaternion* q2, kmScalar t);
// The quaternion logarithm: (v / |v| * atan2(|v|, w), ln |q|). A vector part
// of length 0 gives (0, 0, 0, ln w) for w > 0 and, with no axis to take, the
// x axis for w < 0: (pi, 0, 0, ln |w|).
kmQuaternion* kmQuaternionLog(kmQuaternion* pOut, const kmQuaternion* pIn);
// The quaternion exponential: e^w * (v / |v| * sin |v|, cos |v|).
kmQuaternion* kmQuaternionExp(kmQuaternion* pOut, const kmQuaternion* pIn);
kmQuaternion* kmQuaternionScale(kmQuaternion* pOut, const kmQuaternion* pIn, kmScalar s);
kmQuaternion* kmQuaternionAdd(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2);
kmQuaternion* kmQuaternionSub(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2);

// Value-returning forms for the script maths package. The normalising ones
// give non-finite components for the zero quaternion.
kmScalar kmQuaternionNormalizeFactor(const kmQuaternion& q);
kmQuaternion kmQuaternionNormalizeEx(const kmQuaternion& q);
kmQuaternion kmQuaternionScaleEx(const kmQuaternion& q, kmScalar s);
kmQuaternion kmQuaternionAddEx(const kmQuaternion& q1, const kmQuaternion& q2);
kmQuaternion kmQuaternionSubEx(const kmQuaternion& q1, const kmQuaternion& q2);

}  // namespace kite
