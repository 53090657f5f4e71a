/*
 * Builds and combines column-major 4x4 matrices. Every function writes into pOut and returns it,
 * so calls can nest, as the matrix stack does with kmMat4Translation inside MultiplyTop. Element
 * access outside the fill and identity helpers goes through At, which turns (row, col) into col·4
 * + row.
 */
#include "kite/kazmath/mat4.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "kite/kazmath/quaternion.h"
#include "kite/kazmath/vec3.h"

namespace kite {

namespace {
// (row, col) of a column-major matrix.
inline kmScalar& At(kmMat4* m, int row, int col) { return m->mat[col * 4 + row]; }
inline kmScalar At(const kmMat4* m, int row, int col) { return m->mat[col * 4 + row]; }
}  // namespace

kmMat4* kmMat4Fill(kmMat4* pOut, const kmScalar* pMat) {
    // memmove rather than memcpy, so pMat may overlap pOut, as when a matrix is assigned to
    // itself.
    std::memmove(pOut->mat, pMat, sizeof pOut->mat);
    return pOut;
}

kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn) { return kmMat4Fill(pOut, pIn->mat); }

kmMat4* kmMat4Identity(kmMat4* pOut) {
    std::memset(pOut->mat, 0, sizeof pOut->mat);
    pOut->mat[0] = pOut->mat[5] = pOut->mat[10] = pOut->mat[15] = 1.0f;
    return pOut;
}

bool kmMat4IsIdentity(const kmMat4* pIn) {
    for (int i = 0; i < 16; ++i) {
        // i % 5 == 0 picks 0, 5, 10 and 15, the diagonal. The compare is exact, so any rounding
        // error counts as not identity.
        if (pIn->mat[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
    }
    return true;
}

kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2) {
    // The sum goes into a local r and is copied out at the end, so pOut may be pM1 or pM2 without
    // reading half-written elements.
    kmMat4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            At(&r, row, col) = At(pM1, row, 0) * At(pM2, 0, col) + At(pM1, row, 1) * At(pM2, 1, col) +
                               At(pM1, row, 2) * At(pM2, 2, col) + At(pM1, row, 3) * At(pM2, 3, col);
        }
    }
    *pOut = r;
    return pOut;
}

kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM) {
    // Gauss-Jordan elimination with partial pivoting on [M | I].
    double a[4][8];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            a[row][col] = At(pM, row, col);
            a[row][col + 4] = (row == col) ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        // Partial pivoting: the row with the largest magnitude in this column becomes the pivot,
        // which keeps the division well conditioned.
        int pivot = col;
        for (int row = col + 1; row < 4; ++row) {
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        }
        // A largest entry of zero means the whole column from here down is zero, so the matrix is
        // singular.
        if (a[pivot][col] == 0.0) {
            for (kmScalar& e : pOut->mat) e = std::numeric_limits<kmScalar>::quiet_NaN();
            return pOut;
        }
        if (pivot != col) std::swap(a[pivot], a[col]);
        const double inv = 1.0 / a[col][col];
        for (double& e : a[col]) e *= inv;
        for (int row = 0; row < 4; ++row) {
            if (row == col) continue;
            const double f = a[row][col];
            if (f == 0.0) continue;
            for (int k = 0; k < 8; ++k) a[row][k] -= f * a[col][k];
        }
    }
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) At(pOut, row, col) = static_cast<kmScalar>(a[row][col + 4]);
    }
    return pOut;
}

kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z) {
    kmMat4Identity(pOut);
    pOut->mat[12] = x;
    pOut->mat[13] = y;
    pOut->mat[14] = z;
    return pOut;
}

kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z) {
    kmMat4Identity(pOut);
    pOut->mat[0] = x;
    pOut->mat[5] = y;
    pOut->mat[10] = z;
    return pOut;
}

kmMat4* kmMat4RotationAxisAngle(kmMat4* pOut, const kmVec3* axis, kmScalar radians) {
    kmVec3 u;
    kmVec3Normalize(&u, axis);
    const kmScalar c = std::cos(radians);
    const kmScalar s = std::sin(radians);
    // t = 1 − cos feeds the axis-angle formula. About z by 90 degrees, c = 0 and s = 1, so (0,1) =
    // −1 and (1,0) = 1, which sends the x axis to the y axis.
    const kmScalar t = 1.0f - c;
    kmMat4Identity(pOut);
    At(pOut, 0, 0) = t * u.x * u.x + c;
    At(pOut, 0, 1) = t * u.x * u.y - s * u.z;
    At(pOut, 0, 2) = t * u.x * u.z + s * u.y;
    At(pOut, 1, 0) = t * u.x * u.y + s * u.z;
    At(pOut, 1, 1) = t * u.y * u.y + c;
    At(pOut, 1, 2) = t * u.y * u.z - s * u.x;
    At(pOut, 2, 0) = t * u.x * u.z - s * u.y;
    At(pOut, 2, 1) = t * u.y * u.z + s * u.x;
    At(pOut, 2, 2) = t * u.z * u.z + c;
    return pOut;
}

kmMat4* kmMat4RotationQuaternion(kmMat4* pOut, const kmQuaternion* pQ) {
    const kmScalar x = pQ->x, y = pQ->y, z = pQ->z, w = pQ->w;
    kmMat4Identity(pOut);
    At(pOut, 0, 0) = 1.0f - 2.0f * (y * y + z * z);
    At(pOut, 0, 1) = 2.0f * (x * y - z * w);
    At(pOut, 0, 2) = 2.0f * (x * z + y * w);
    At(pOut, 1, 0) = 2.0f * (x * y + z * w);
    At(pOut, 1, 1) = 1.0f - 2.0f * (x * x + z * z);
    At(pOut, 1, 2) = 2.0f * (y * z - x * w);
    At(pOut, 2, 0) = 2.0f * (x * z - y * w);
    At(pOut, 2, 1) = 2.0f * (y * z + x * w);
    At(pOut, 2, 2) = 1.0f - 2.0f * (x * x + y * y);
    return pOut;
}

kmMat4* kmMat4MakeMat4(kmMat4* pOut, const kmQuaternion* pRotation, const kmVec3* pTranslation,
                       const kmVec3* pScale) {
    // The translation is copied before pOut is overwritten.
    const kmVec3 t = *pTranslation;
    const kmScalar scale[3] = {pScale->x, pScale->y, pScale->z};
    kmMat4RotationQuaternion(pOut, pRotation);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) At(pOut, row, col) *= scale[row];
    }
    pOut->mat[12] = t.x;
    pOut->mat[13] = t.y;
    pOut->mat[14] = t.z;
    return pOut;
}

kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp) {
    kmVec3 f, s, u;
    kmVec3Subtract(&f, pCenter, pEye);
    kmVec3Normalize(&f, &f);
    kmVec3Cross(&s, &f, pUp);
    kmVec3Normalize(&s, &s);
    kmVec3Cross(&u, &s, &f);
    const kmVec3 eye = *pEye;

    // Rows: the camera's right, up and backward axes; then the eye moved to
    // the origin.
    kmMat4Identity(pOut);
    At(pOut, 0, 0) = s.x;
    At(pOut, 0, 1) = s.y;
    At(pOut, 0, 2) = s.z;
    At(pOut, 1, 0) = u.x;
    At(pOut, 1, 1) = u.y;
    At(pOut, 1, 2) = u.z;
    At(pOut, 2, 0) = -f.x;
    At(pOut, 2, 1) = -f.y;
    At(pOut, 2, 2) = -f.z;
    // The third row is −f, so its dot with the eye is negated twice and enters with a plus sign.
    // An eye at (0, 0, 5) looking at the origin gives mat[14] = −5.
    pOut->mat[12] = -kmVec3Dot(&s, &eye);
    pOut->mat[13] = -kmVec3Dot(&u, &eye);
    pOut->mat[14] = kmVec3Dot(&f, &eye);
    return pOut;
}

kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom,
                                     kmScalar top, kmScalar nearVal, kmScalar farVal) {
    kmMat4Identity(pOut);
    // With left 0 and right 480, mat[0] is 2/480 and mat[12] is −1, so x = 0 lands on −1 and x =
    // 480 on 1.
    pOut->mat[0] = 2.0f / (right - left);
    pOut->mat[5] = 2.0f / (top - bottom);
    pOut->mat[10] = -2.0f / (farVal - nearVal);
    pOut->mat[12] = -(right + left) / (right - left);
    pOut->mat[13] = -(top + bottom) / (top - bottom);
    pOut->mat[14] = -(farVal + nearVal) / (farVal - nearVal);
    return pOut;
}

kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear,
                                    kmScalar zFar) {
    // f is the cotangent of half the field of view; fovY 90 gives f = 1.
    const kmScalar f = 1.0f / std::tan(kmDegreesToRadians(fovY) / 2.0f);
    const kmScalar depth = zNear - zFar;
    kmMat4Identity(pOut);
    pOut->mat[0] = f / aspect;
    pOut->mat[5] = f;
    pOut->mat[10] = (zFar + zNear) / depth;
    // mat[11] = −1 together with mat[15] = 0 makes clip w equal −z, the divide that produces
    // perspective.
    pOut->mat[11] = -1.0f;
    pOut->mat[14] = 2.0f * zFar * zNear / depth;
    pOut->mat[15] = 0.0f;
    return pOut;
}

}  // namespace kite
