// 4x4 matrices of the maths kit. Conventions: see utility.h.
//
// A kmMat4 holds sixteen floats in column-major order, the order OpenGL reads
// them in. Element m[col * 4 + row] sits at (row, col) of the matrix that
// multiplies column vectors:
//
//     | m[0]  m[4]  m[8]   m[12] |     | Xx  Yx  Zx  Tx |
//     | m[1]  m[5]  m[9]   m[13] |  =  | Xy  Yy  Zy  Ty |
//     | m[2]  m[6]  m[10]  m[14] |     | Xz  Yz  Zz  Tz |
//     | m[3]  m[7]  m[11]  m[15] |     | 0   0   0   1  |
//
// so the translation of an affine matrix is m[12], m[13], m[14].
#pragma once

#include "kite/kazmath/utility.h"

namespace kite {

struct kmVec3;
struct kmQuaternion;

struct kmMat4 {
    kmScalar mat[16];
};

kmMat4* kmMat4Fill(kmMat4* pOut, const kmScalar* pMat);
kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn);
kmMat4* kmMat4Identity(kmMat4* pOut);
bool kmMat4IsIdentity(const kmMat4* pIn);
// pM1 x pM2: applied to a vector, pM2 acts first.
kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2);
// The inverse, worked in double precision. A singular matrix has none: every
// element of the result is then NaN.
kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM);

kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z);
kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z);
// Counter-clockwise rotation by `radians` about the axis (normalised here,
// as glRotate does); a zero axis gives non-finite elements.
kmMat4* kmMat4RotationAxisAngle(kmMat4* pOut, const kmVec3* axis, kmScalar radians);
// The rotation of a unit quaternion.
kmMat4* kmMat4RotationQuaternion(kmMat4* pOut, const kmQuaternion* pQ);
// translation x scale x rotation: the rotation matrix of the quaternion with
// its first, second and third rows multiplied by scale x, y and z, and the
// translation in the fourth column. The particle nodes build their local
// matrices with it.
kmMat4* kmMat4MakeMat4(kmMat4* pOut, const kmQuaternion* pRotation, const kmVec3* pTranslation,
                       const kmVec3* pScale);

// The view matrix of an eye at pEye looking at pCenter with pUp roughly up
// (right-handed, the camera looks down its -z). Eye equal to centre, or up
// parallel to the view direction, gives non-finite elements.
kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp);
// The orthographic projection of the box [left, right] x [bottom, top] x
// [-nearVal, -farVal] onto the clip cube [-1, 1]^3, as glOrtho.
kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom,
                                     kmScalar top, kmScalar nearVal, kmScalar farVal);
// The perspective projection with a vertical field of view in degrees, as
// gluPerspective; depth maps to [-1, 1] between the near and far planes.
kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear,
                                    kmScalar zFar);

}  // namespace kite
