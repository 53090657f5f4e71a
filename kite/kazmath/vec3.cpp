/*
 * Three-component vector maths: component-wise fill, add, subtract, scale, dot and cross, plus
 * transforms by a column-major kmMat4. In that matrix, row r and column c sit at mat[c*4 + r].
 * Each function computes all components as kmVec3Fill's arguments before writing, so pOut may be
 * one of the inputs.
 */
#include "kite/kazmath/vec3.h"

#include <cmath>

#include "kite/kazmath/mat4.h"

namespace kite {

kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z) {
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    return pOut;
}

kmVec3* kmVec3Assign(kmVec3* pOut, const kmVec3* pIn) {
    return kmVec3Fill(pOut, pIn->x, pIn->y, pIn->z);
}

kmVec3* kmVec3Zero(kmVec3* pOut) { return kmVec3Fill(pOut, 0.0f, 0.0f, 0.0f); }

kmScalar kmVec3Length(const kmVec3* pIn) { return std::sqrt(kmVec3LengthSq(pIn)); }

kmScalar kmVec3LengthSq(const kmVec3* pIn) {
    return pIn->x * pIn->x + pIn->y * pIn->y + pIn->z * pIn->z;
}

kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn) {
    return kmVec3Scale(pOut, pIn, 1.0f / kmVec3Length(pIn));
}

kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2) {
    // The cross product is right-handed: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1).
    return kmVec3Fill(pOut, pV1->y * pV2->z - pV1->z * pV2->y,
                      pV1->z * pV2->x - pV1->x * pV2->z,
                      pV1->x * pV2->y - pV1->y * pV2->x);
}

kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2) {
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}

kmVec3* kmVec3Add(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2) {
    return kmVec3Fill(pOut, pV1->x + pV2->x, pV1->y + pV2->y, pV1->z + pV2->z);
}

kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2) {
    return kmVec3Fill(pOut, pV1->x - pV2->x, pV1->y - pV2->y, pV1->z - pV2->z);
}

kmVec3* kmVec3Scale(kmVec3* pOut, const kmVec3* pIn, kmScalar s) {
    return kmVec3Fill(pOut, pIn->x * s, pIn->y * s, pIn->z * s);
}

kmVec3* kmVec3Transform(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM) {
    const kmScalar* m = pM->mat;
    // m[12], m[13] and m[14] hold the translation. Example: a pure translation by (5, 0, 0) takes
    // the point (1, 2, 3) to (6, 2, 3).
    return kmVec3Fill(pOut, pV->x * m[0] + pV->y * m[4] + pV->z * m[8] + m[12],
                      pV->x * m[1] + pV->y * m[5] + pV->z * m[9] + m[13],
                      pV->x * m[2] + pV->y * m[6] + pV->z * m[10] + m[14]);
}

kmVec3* kmVec3TransformNormal(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM) {
    const kmScalar* m = pM->mat;
    // This is the same sum without m[12..14], so that translation leaves the direction (1, 2, 3)
    // unchanged.
    return kmVec3Fill(pOut, pV->x * m[0] + pV->y * m[4] + pV->z * m[8],
                      pV->x * m[1] + pV->y * m[5] + pV->z * m[9],
                      pV->x * m[2] + pV->y * m[6] + pV->z * m[10]);
}

bool kmVec3AreEqual(const kmVec3* pV1, const kmVec3* pV2) {
    // The comparison is strict, so a difference of exactly 1/64 counts as unequal. A NaN
    // coordinate makes its comparison false, and so the vectors count as unequal.
    return std::fabs(pV1->x - pV2->x) < kmEpsilon && std::fabs(pV1->y - pV2->y) < kmEpsilon &&
           std::fabs(pV1->z - pV2->z) < kmEpsilon;
}

}  // namespace kite
