// The maths kit: vectors, 4x4 matrices, quaternions, axis-aligned boxes and an
// OpenGL-style matrix stack, all in single-precision floats.
//
// Conventions shared by every kit function:
//   - the output pointer comes first and is returned, so calls can nest;
//     output and input may be the same object;
//   - functions whose names end in Ex return their result by value instead;
//   - angles are radians, except the field of view of the perspective matrix
//     and the angle of kmGLRotatef, which are degrees as in the GL calls;
//   - matrices are column-major (see mat4.h).
// The functions are pure maths on their arguments, keep no state (the matrix
// stack of GL/matrix.h aside) and never check for null pointers.
#pragma once

namespace kite {

using kmScalar = float;

// Tolerance of the kit's approximate comparisons (kmVec3AreEqual) and of its
// degenerate-input tests (a quaternion's vector part, a quaternion's length).
constexpr kmScalar kmEpsilon = 1.0f / 64.0f;

constexpr kmScalar kmPI = 3.14159265358979323846f;
constexpr kmScalar kmPIOver180 = kmPI / 180.0f;
constexpr kmScalar kmPIUnder180 = 180.0f / kmPI;

inline kmScalar kmSQR(kmScalar s) { return s * s; }
inline kmScalar kmDegreesToRadians(kmScalar degrees) { return degrees * kmPIOver180; }
inline kmScalar kmRadiansToDegrees(kmScalar radians) { return radians * kmPIUnder180; }

}  // namespace kite
