/*
 * Four-component vectors with one transform. Each output component is the matching row of the
 * column-major kmMat4 dotted with (x, y, z, w). v is copied first, and unlike kmVec3Transform its
 * w takes part in the sums.
 */
#include "kite/kazmath/vec4.h"

#include "kite/kazmath/mat4.h"

namespace kite {

kmVec4* kmVec4Fill(kmVec4* pOut, kmScalar x, kmScalar y, kmScalar z, kmScalar w) {
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    pOut->w = w;
    return pOut;
}

kmVec4* kmVec4Transform(kmVec4* pOut, const kmVec4* pV, const kmMat4* pM) {
    const kmScalar* m = pM->mat;
    const kmVec4 v = *pV;
    return kmVec4Fill(pOut, v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12],
                      v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13],
                      v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14],
                      v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15]);
}

}  // namespace kite
