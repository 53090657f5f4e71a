// Four-dimensional vectors of the maths kit (the spline's power basis).
// Conventions: see utility.h.
#pragma once

#include "kite/kazmath/utility.h"

namespace kite {

struct kmMat4;

struct kmVec4 {
    kmScalar x;
    kmScalar y;
    kmScalar z;
    kmScalar w;
};

kmVec4* kmVec4Fill(kmVec4* pOut, kmScalar x, kmScalar y, kmScalar z, kmScalar w);
// The matrix times the column vector: out[i] = x*m[i] + y*m[i+4] + z*m[i+8] + w*m[i+12].
kmVec4* kmVec4Transform(kmVec4* pOut, const kmVec4* pV, const kmMat4* pM);

}  // namespace kite
