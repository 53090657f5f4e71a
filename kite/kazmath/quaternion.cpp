/*
 * Quaternion arithmetic on four-float records: component-wise fill, scale, add and subtract
 * underlie the products, inverse, rotation conversions, interpolations, logarithm and exponential.
 * Every pointer function writes its result through kmQuaternionFill or a whole-struct copy and
 * returns pOut. Fill's arguments are all evaluated before it writes, and Multiply, Slerp and Nlerp
 * copy their inputs first, so pOut may alias an input. Slerp, Log and Exp compute in double and
 * round back to float at the end. The Ex forms at the end return values and use the same component
 * formulas.
 */
#include "kite/kazmath/quaternion.h"

#include <algorithm>
#include <cmath>

#include "kite/kazmath/vec3.h"

namespace kite {

kmQuaternion* kmQuaternionFill(kmQuaternion* pOut, kmScalar x, kmScalar y, kmScalar z, kmScalar w) {
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    pOut->w = w;
    return pOut;
}

kmQuaternion* kmQuaternionIdentity(kmQuaternion* pOut) {
    return kmQuaternionFill(pOut, 0.0f, 0.0f, 0.0f, 1.0f);
}

kmScalar kmQuaternionLength(const kmQuaternion* pIn) { return std::sqrt(kmQuaternionLengthSq(pIn)); }

kmScalar kmQuaternionLengthSq(const kmQuaternion* pIn) { return kmQuaternionDot(pIn, pIn); }

kmScalar kmQuaternionDot(const kmQuaternion* q1, const kmQuaternion* q2) {
    return q1->x * q2->x + q1->y * q2->y + q1->z * q2->z + q1->w * q2->w;
}

kmQuaternion* kmQuaternionNormalize(kmQuaternion* pOut, const kmQuaternion* pIn) {
    return kmQuaternionScale(pOut, pIn, 1.0f / kmQuaternionLength(pIn));
}

kmQuaternion* kmQuaternionConjugate(kmQuaternion* pOut, const kmQuaternion* pIn) {
    return kmQuaternionFill(pOut, -pIn->x, -pIn->y, -pIn->z, pIn->w);
}

kmQuaternion* kmQuaternionMultiply(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2) {
    // The copies are taken before any write, so pOut may be q1 or q2. Example: (1, 0, 0, 0) times
    // (0, 1, 0, 0) gives (0, 0, 1, 0).
    const kmQuaternion a = *q1;
    const kmQuaternion b = *q2;
    return kmQuaternionFill(pOut, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

kmQuaternion* kmQuaternionInverse(kmQuaternion* pOut, const kmQuaternion* pIn) {
    const kmScalar lengthSq = kmQuaternionLengthSq(pIn);
    // The threshold is kmEpsilon squared (1/4096) on the squared length, which matches a length of
    // 1/64. The negated form also sends a NaN length to the zero result, since every comparison
    // with NaN is false.
    if (!(lengthSq >= kmEpsilon * kmEpsilon)) return kmQuaternionFill(pOut, 0.0f, 0.0f, 0.0f, 0.0f);
    // pIn is not read again after lengthSq, so writing the conjugate into pOut first works even
    // when pOut is pIn. Example: (0, 0, 0, 2) has lengthSq 4 and inverse (0, 0, 0, 0.5).
    kmQuaternionConjugate(pOut, pIn);
    return kmQuaternionScale(pOut, pOut, 1.0f / lengthSq);
}

kmVec3* kmQuaternionMultiplyVec3(kmVec3* pOut, const kmQuaternion* q, const kmVec3* v) {
    // With u the vector part: v + 2w (u x v) + 2 u x (u x v).
    const kmVec3 u = {q->x, q->y, q->z};
    // uv and uuv are both computed before pOut is written, so pOut may be v. Example: the
    // 90-degree turn about z is q = (0, 0, s, s) with s = 0.7071. For v = (1, 0, 0), u x v = (0,
    // s, 0) and u x (u x v) = (-0.5, 0, 0), so the result is v + (0, 1, 0) + (-1, 0, 0) = (0, 1,
    // 0).
    kmVec3 uv, uuv;
    kmVec3Cross(&uv, &u, v);
    kmVec3Cross(&uuv, &u, &uv);
    kmVec3Scale(&uv, &uv, 2.0f * q->w);
    kmVec3Scale(&uuv, &uuv, 2.0f);
    kmVec3Add(pOut, v, &uv);
    return kmVec3Add(pOut, pOut, &uuv);
}

kmQuaternion* kmQuaternionRotationAxis(kmQuaternion* pOut, const kmVec3* pV, kmScalar angle) {
    // pV is used as given, so only a unit axis gives a unit quaternion. Example: pi/2 about (0, 0,
    // 1) gives (0, 0, 0.7071, 0.7071).
    const kmScalar half = angle * 0.5f;
    const kmScalar s = std::sin(half);
    return kmQuaternionFill(pOut, pV->x * s, pV->y * s, pV->z * s, std::cos(half));
}

void kmQuaternionToAxisAngle(const kmQuaternion* pIn, kmVec3* pAxis, kmScalar* pAngle) {
    const kmVec3 v = {pIn->x, pIn->y, pIn->z};
    const kmScalar length = kmVec3Length(&v);
    // The negated test also sends a NaN length to the fallback.
    if (!(length >= kmEpsilon)) {
        kmVec3Fill(pAxis, 0.0f, 0.0f, 1.0f);
        *pAngle = 0.0f;
        return;
    }
    // w of a unit quaternion can land a rounding step outside [-1, 1].
    const kmScalar w = std::max(-1.0f, std::min(pIn->w, 1.0f));
    *pAngle = 2.0f * std::acos(w);
    // The angle lies in [0, 2pi], and the axis keeps the sign of the vector part. Example: (0, 0,
    // 0.7071, 0.7071) has a vector length of 0.7071, so the angle is 2 * acos(0.7071) = pi/2 about
    // (0, 0, 1).
    kmVec3Scale(pAxis, &v, 1.0f / length);
}

bool kmQuaternionEqual(const kmQuaternion* q1, const kmQuaternion* q2) {
    return q1->x == q2->x && q1->y == q2->y && q1->z == q2->z && q1->w == q2->w;
}

kmQuaternion* kmQuaternionSlerp(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2,
                                kmScalar t) {
    const kmQuaternion a = *q1;
    const kmQuaternion b = *q2;
    // This is exact equality only; near-equal inputs go on to the small-sine test below.
    if (kmQuaternionEqual(&a, &b)) {
        *pOut = a;
        return pOut;
    }
    // This is in double and clamped, because a float dot of two unit quaternions can round past 1,
    // where acos would give NaN. theta is then in [0, pi], so sinTheta is never negative.
    const double cosTheta = std::max(-1.0, std::min(static_cast<double>(kmQuaternionDot(&a, &b)), 1.0));
    const double theta = std::acos(cosTheta);
    const double sinTheta = std::sin(theta);
    double wa, wb;
    if (sinTheta < 1e-4) {
        // Nearly (anti)parallel: the sine ratios tend to 1 - t and t, and
        // dividing by the vanishing sine would only add noise.
        wa = 1.0 - t;
        wb = t;
    } else {
        // Example: a dot of 0 gives theta = pi/2, and at t = 0.5 both weights are sin(pi/4) / 1 =
        // 0.7071.
        wa = std::sin((1.0 - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    return kmQuaternionFill(pOut, static_cast<kmScalar>(a.x * wa + b.x * wb),
                            static_cast<kmScalar>(a.y * wa + b.y * wb),
                            static_cast<kmScalar>(a.z * wa + b.z * wb),
                            static_cast<kmScalar>(a.w * wa + b.w * wb));
}

kmQuaternion* kmQuaternionNlerp(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2,
                                kmScalar t) {
    const kmQuaternion a = *q1;
    kmQuaternion b = *q2;
    // Negating b keeps the same rotation but brings it into the half-space of a, so the blend
    // takes the short way.
    if (kmQuaternionDot(&a, &b) < 0.0f) kmQuaternionScale(&b, &b, -1.0f);
    kmQuaternion r;
    // The code computes r = a + (b - a) * t and then normalises it; t outside [0, 1] extrapolates
    // before normalising. Example: the identity and (0, 0, 1, 0) at t = 0.5 give (0, 0, 0.5, 0.5),
    // which normalises to (0, 0, 0.7071, 0.7071).
    kmQuaternionSub(&r, &b, &a);
    kmQuaternionScale(&r, &r, t);
    kmQuaternionAdd(&r, &a, &r);
    return kmQuaternionNormalize(pOut, &r);
}

kmQuaternion* kmQuaternionSquad(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* s1,
                                const kmQuaternion* s2, const kmQuaternion* q2, kmScalar t) {
    kmQuaternion keys, inner;
    // Neither slerp flips signs (see kmQuaternionSlerp). The outer weight 2t(1 - t) is 0 at both
    // ends and peaks at 0.5 for t = 0.5, so the curve starts at q1 and ends at q2.
    kmQuaternionSlerp(&keys, q1, q2, t);
    kmQuaternionSlerp(&inner, s1, s2, t);
    return kmQuaternionSlerp(pOut, &keys, &inner, 2.0f * t * (1.0f - t));
}

kmQuaternion* kmQuaternionLog(kmQuaternion* pOut, const kmQuaternion* pIn) {
    const double x = pIn->x, y = pIn->y, z = pIn->z, w = pIn->w;
    // This is computed in double. atan2 takes |v| >= 0, so the angle lies in [0, pi]. Example: (0,
    // 0, 0.7071, 0.7071) has |v| = 0.7071 and |q| = 1, so k = (pi/4) / 0.7071 and the result is
    // (0, 0, pi/4, 0).
    const double vLength = std::sqrt(x * x + y * y + z * z);
    const double qLength = std::sqrt(vLength * vLength + w * w);
    // A zero quaternion gives ln 0, which is negative infinity in w.
    const double lnLength = std::log(qLength);
    if (vLength == 0.0) {
        // Only an exactly zero vector part takes this branch; a tiny nonzero |v| goes through
        // atan2 instead.
        const double angle = (w < 0.0) ? 3.14159265358979323846 : 0.0;
        return kmQuaternionFill(pOut, static_cast<kmScalar>(angle), 0.0f, 0.0f,
                                static_cast<kmScalar>(lnLength));
    }
    const double k = std::atan2(vLength, w) / vLength;
    return kmQuaternionFill(pOut, static_cast<kmScalar>(x * k), static_cast<kmScalar>(y * k),
                            static_cast<kmScalar>(z * k), static_cast<kmScalar>(lnLength));
}

kmQuaternion* kmQuaternionExp(kmQuaternion* pOut, const kmQuaternion* pIn) {
    const double x = pIn->x, y = pIn->y, z = pIn->z;
    const double vLength = std::sqrt(x * x + y * y + z * z);
    // This undoes the log example above. (0, 0, pi/4, 0) gives scale 1, |v| = pi/4 and k =
    // sin(pi/4) / (pi/4), so z = 0.7071 and w = cos(pi/4) = 0.7071.
    const double scale = std::exp(static_cast<double>(pIn->w));
    // sin(a) / a tends to 1 as a vanishes.
    const double k = (vLength == 0.0) ? scale : scale * std::sin(vLength) / vLength;
    return kmQuaternionFill(pOut, static_cast<kmScalar>(x * k), static_cast<kmScalar>(y * k),
                            static_cast<kmScalar>(z * k),
                            static_cast<kmScalar>(scale * std::cos(vLength)));
}

kmQuaternion* kmQuaternionScale(kmQuaternion* pOut, const kmQuaternion* pIn, kmScalar s) {
    return kmQuaternionFill(pOut, pIn->x * s, pIn->y * s, pIn->z * s, pIn->w * s);
}

kmQuaternion* kmQuaternionAdd(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2) {
    return kmQuaternionFill(pOut, q1->x + q2->x, q1->y + q2->y, q1->z + q2->z, q1->w + q2->w);
}

kmQuaternion* kmQuaternionSub(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2) {
    return kmQuaternionFill(pOut, q1->x - q2->x, q1->y - q2->y, q1->z - q2->z, q1->w - q2->w);
}

// NormalizeEx multiplies by this factor, so the two share its behaviour on every input.
kmScalar kmQuaternionNormalizeFactor(const kmQuaternion& q) { return 1.0f / kmQuaternionLength(&q); }

kmQuaternion kmQuaternionNormalizeEx(const kmQuaternion& q) {
    return kmQuaternionScaleEx(q, kmQuaternionNormalizeFactor(q));
}

kmQuaternion kmQuaternionScaleEx(const kmQuaternion& q, kmScalar s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}

kmQuaternion kmQuaternionAddEx(const kmQuaternion& q1, const kmQuaternion& q2) {
    return {q1.x + q2.x, q1.y + q2.y, q1.z + q2.z, q1.w + q2.w};
}

kmQuaternion kmQuaternionSubEx(const kmQuaternion& q1, const kmQuaternion& q2) {
    return {q1.x - q2.x, q1.y - q2.y, q1.z - q2.z, q1.w - q2.w};
}

}  // namespace kite
