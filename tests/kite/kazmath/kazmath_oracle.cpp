// The kit's standard operations against an independent maths library,
// worked in double precision from the same float inputs, over 10,000 seeded
// random inputs each. A result passes when it lies within 1e-5 of the
// oracle's relative to the oracle's largest element (elements near 0 of a
// matrix whose others are large cannot be asked for more than the float
// arithmetic gives).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#define GLM_FORCE_SILENT_WARNINGS
#include <glm/ext/quaternion_exponential.hpp>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "kite/kazmath/kazmath.h"

namespace kite {
namespace {

// Each test draws this many fresh cases from the fixture's generator, and Repeat stops at the
// first failing one.
constexpr int kRounds = 10000;
// This is a fraction of the oracle result's largest absolute element, which Close turns into one
// absolute bound. For example, a largest element of 200 allows every element an error of 2e-3.
constexpr double kRelative = 1e-5;

class KazmathOracle : public ::testing::Test {
protected:
    // The seed is fixed, so every run draws the same inputs and a reported round number can be
    // replayed. Each TEST_F gets a new fixture, so each test starts from this seed.
    std::mt19937 rng{20240611u};

    // A new distribution is built on every call, drawing from the shared engine. The order of
    // calls within a test therefore fixes which values each input gets.
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    kmVec3 Vec3(float lo, float hi) { return {Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)}; }
    // Rejection sampling: a point of the cube [-1,1]^3 is kept only when its length lies in (0.1,
    // 1], then scaled to unit length. The 0.1 floor keeps the 1/length factor from growing large.
    kmVec3 UnitVec3() {
        for (;;) {
            kmVec3 v = Vec3(-1, 1);
            const float length = kmVec3Length(&v);
            if (length > 0.1f && length <= 1.0f) return *kmVec3Scale(&v, &v, 1.0f / length);
        }
    }
    // Same rejection as UnitVec3, but in four dimensions, giving unit quaternions.
    kmQuaternion UnitQuat() {
        for (;;) {
            kmQuaternion q = {Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
            const float length = kmQuaternionLength(&q);
            if (length > 0.1f && length <= 1.0f) return *kmQuaternionScale(&q, &q, 1.0f / length);
        }
    }
    kmMat4 Mat4(float lo, float hi) {
        kmMat4 m;
        // Sixteen independent uniform elements, filled in storage order; nothing forces the result
        // to be invertible.
        for (float& e : m.mat) e = Uniform(lo, hi);
        return m;
    }
    // The kind of matrix the engine inverts: projection x view x model.
    kmMat4 Transform() {
        kmMat4 projection, view, model;
        const kmQuaternion q = UnitQuat();
        // Model scale stays positive here, between a quarter and four, unlike the MakeMat4 test,
        // which also draws negative scales.
        const kmVec3 t = Vec3(-100, 100), s = Vec3(0.25f, 4);
        kmMat4MakeMat4(&model, &q, &t, &s);
        const kmVec3 eye = Vec3(-50, 50), centre = Vec3(-5, 5), up = UnitVec3();
        kmMat4LookAt(&view, &eye, &centre, &up);
        // Half the rounds use a perspective projection with a field of view drawn in degrees (the
        // Perspective test converts degrees to radians for the oracle); the rest use a fixed
        // orthographic box.
        if (Uniform(0, 1) < 0.5f)
            kmMat4PerspectiveProjection(&projection, Uniform(20, 120), Uniform(0.5f, 2), 0.1f, 1000);
        else
            kmMat4OrthographicProjection(&projection, -480, 480, -320, 320, -1024, 1024);
        // Both products are formed in place, so view becomes view*model and the result
        // projection*view*model. These calls depend on kmMat4Multiply accepting its output as an
        // operand.
        kmMat4Multiply(&view, &view, &model);
        return *kmMat4Multiply(&projection, &projection, &view);
    }
};

glm::dvec3 G(const kmVec3& v) { return {v.x, v.y, v.z}; }
// Components are copied by name, so the argument order of glm's quaternion constructor never has
// to be matched.
glm::dquat G(const kmQuaternion& q) {
    glm::dquat g;
    g.x = q.x;
    g.y = q.y;
    g.z = q.z;
    g.w = q.w;
    return g;
}
// Both sides index column first: kit element col*4+row goes to g[col][row]. For example, element
// 13 is column 3, row 1.
glm::dmat4 G(const kmMat4& m) {
    glm::dmat4 g;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) g[col][row] = m.mat[col * 4 + row];
    return g;
}

::testing::AssertionResult Close(const float* actual, const double* expected, int n) {
    double scale = 0;
    for (int i = 0; i < n; ++i) scale = std::max(scale, std::fabs(expected[i]));
    // The 1e-30 floor keeps the bound above zero when every expected element is 0; such a result
    // must then be matched almost exactly.
    const double tolerance = kRelative * std::max(scale, 1e-30);
    for (int i = 0; i < n; ++i) {
        // Written as a negated <= so that a NaN on either side fails; a plain > test would let NaN
        // through.
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << actual[i] << " vs oracle " << expected[i]
                   << " (tolerance " << tolerance << ")";
        }
    }
    return ::testing::AssertionSuccess();
}
::testing::AssertionResult Close(const kmMat4& a, const glm::dmat4& e) {
    // Flattens the oracle back into the kit's storage order, so a failure message's element index
    // matches kmMat4::mat.
    double flat[16];
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) flat[col * 4 + row] = e[col][row];
    return Close(a.mat, flat, 16);
}
::testing::AssertionResult Close(const kmVec3& a, const glm::dvec3& e) {
    const float actual[3] = {a.x, a.y, a.z};
    const double expected[3] = {e.x, e.y, e.z};
    return Close(actual, expected, 3);
}
::testing::AssertionResult Close(const kmQuaternion& a, const glm::dquat& e) {
    const float actual[4] = {a.x, a.y, a.z, a.w};
    const double expected[4] = {e.x, e.y, e.z, e.w};
    return Close(actual, expected, 4);
}

// Runs `round` kRounds times and stops at the first failure it reports.
template <typename Round>
void Repeat(Round round) {
    for (int i = 0; i < kRounds; ++i) {
        const ::testing::AssertionResult r = round();
        if (!r) {
            ADD_FAILURE() << "round " << i << ": " << r.message();
            return;
        }
    }
}

TEST_F(KazmathOracle, LookAt) {
    Repeat([&] {
        const kmVec3 eye = Vec3(-100, 100), up = UnitVec3();
        kmVec3 centre;
        // Redraws until centre differs from eye by kmVec3AreEqual's measure, since a look-at needs
        // a nonzero view direction.
        do {
            centre = Vec3(-100, 100);
        } while (kmVec3AreEqual(&eye, &centre));
        kmVec3 dir, side;
        kmVec3Subtract(&dir, &centre, &eye);
        kmVec3Normalize(&dir, &dir);
        // When up lies nearly along the view direction, their cross product is shorter than 0.1
        // and the basis is ill conditioned. Such rounds pass without a comparison.
        if (kmVec3Length(kmVec3Cross(&side, &dir, &up)) < 0.1f) return ::testing::AssertionSuccess();
        kmMat4 m;
        kmMat4LookAt(&m, &eye, &centre, &up);
        return Close(m, glm::lookAt(G(eye), G(centre), G(up)));
    });
}

TEST_F(KazmathOracle, Orthographic) {
    Repeat([&] {
        const float l = Uniform(-1000, 1000), b = Uniform(-1000, 1000), n = Uniform(-1000, 1000);
        // Each extent is at least 1 wide, so no width in the projection is zero.
        const float r = l + Uniform(1, 2000), t = b + Uniform(1, 2000), f = n + Uniform(1, 2000);
        kmMat4 m;
        kmMat4OrthographicProjection(&m, l, r, b, t, n, f);
        return Close(m, glm::ortho<double>(l, r, b, t, n, f));
    });
}

TEST_F(KazmathOracle, Perspective) {
    Repeat([&] {
        const float fov = Uniform(10, 170), aspect = Uniform(0.25f, 4), n = Uniform(0.01f, 10);
        // Far lies at least 1 beyond near, and near is always positive.
        const float f = n + Uniform(1, 1000);
        kmMat4 m;
        kmMat4PerspectiveProjection(&m, fov, aspect, n, f);
        return Close(m, glm::perspective<double>(glm::radians(static_cast<double>(fov)), aspect, n, f));
    });
}

TEST_F(KazmathOracle, Multiply) {
    Repeat([&] {
        const kmMat4 a = Mat4(-10, 10), b = Mat4(-10, 10);
        kmMat4 m;
        kmMat4Multiply(&m, &a, &b);
        // glm's operator* is the standard matrix product, so this holds kmMat4Multiply(out, a, b)
        // to mean a times b.
        return Close(m, G(a) * G(b));
    });
}

TEST_F(KazmathOracle, Inverse) {
    Repeat([&] {
        // Half the rounds invert a projection-view-model product, half a matrix of random
        // elements.
        const kmMat4 a = (Uniform(0, 1) < 0.5f) ? Transform() : Mat4(-10, 10);
        kmMat4 m;
        kmMat4Inverse(&m, &a);
        return Close(m, glm::inverse(G(a)));
    });
}

TEST_F(KazmathOracle, Vec3Transform) {
    Repeat([&] {
        const kmMat4 a = Transform();
        const kmVec3 v = Vec3(-100, 100);
        kmVec3 out;
        kmVec3Transform(&out, &v, &a);
        // The point is taken with w = 1, and only x, y, z of the product are compared, with no
        // division by w. This holds kmVec3Transform to the same form.
        const glm::dvec4 e = G(a) * glm::dvec4(G(v), 1.0);
        return Close(out, glm::dvec3(e));
    });
}

TEST_F(KazmathOracle, RotationAxis) {
    Repeat([&] {
        const kmVec3 axis = UnitVec3();
        // The angle may exceed a full turn in either direction.
        const float angle = Uniform(-10, 10);
        kmQuaternion q;
        kmQuaternionRotationAxis(&q, &axis, angle);
        if (auto r = Close(q, glm::angleAxis(static_cast<double>(angle), G(axis))); !r) return r;
        // The matrix forms of the same rotation.
        kmMat4 fromAxis, fromQuat;
        // One oracle matrix serves both the axis-angle and the quaternion route to the same
        // rotation.
        const glm::dmat4 expected = glm::rotate(glm::dmat4(1.0), static_cast<double>(angle), G(axis));
        kmMat4RotationAxisAngle(&fromAxis, &axis, angle);
        if (auto r = Close(fromAxis, expected); !r) return r << " (axis-angle matrix)";
        kmMat4RotationQuaternion(&fromQuat, &q);
        return Close(fromQuat, expected) << " (quaternion matrix)";
    });
}

TEST_F(KazmathOracle, MakeMat4) {
    Repeat([&] {
        const kmQuaternion q = UnitQuat();
        const kmVec3 t = Vec3(-100, 100), s = Vec3(-4, 4);
        kmMat4 m;
        kmMat4MakeMat4(&m, &q, &t, &s);
        // Applied to a point, the expected matrix rotates, then scales, then translates; negative
        // scale components are included here.
        const glm::dmat4 e = glm::translate(glm::dmat4(1.0), G(t)) * glm::scale(glm::dmat4(1.0), G(s)) *
                             glm::mat4_cast(G(q));
        return Close(m, e);
    });
}

TEST_F(KazmathOracle, MultiplyVec3) {
    Repeat([&] {
        const kmQuaternion q = UnitQuat();
        const kmVec3 v = Vec3(-100, 100);
        kmVec3 out;
        kmQuaternionMultiplyVec3(&out, &q, &v);
        // glm's quaternion times vector rotates the vector by the quaternion.
        return Close(out, G(q) * G(v));
    });
}

TEST_F(KazmathOracle, QuaternionMultiply) {
    Repeat([&] {
        const kmQuaternion a = UnitQuat(), b = UnitQuat();
        kmQuaternion out;
        kmQuaternionMultiply(&out, &a, &b);
        return Close(out, G(a) * G(b));
    });
}

TEST_F(KazmathOracle, Slerp) {
    // The oracle's mix interpolates without flipping signs, as the kit does.
    Repeat([&] {
        const kmQuaternion a = UnitQuat(), b = UnitQuat();
        const float t = Uniform(0, 1);
        kmQuaternion out;
        kmQuaternionSlerp(&out, &a, &b, t);
        return Close(out, glm::mix(G(a), G(b), static_cast<double>(t)));
    });
}

TEST_F(KazmathOracle, Exp) {
    // The oracle's exp takes the vector part only; e^w scales the result.
    Repeat([&] {
        // Neither unit length nor a zero scalar part is required here.
        const kmQuaternion q = {Uniform(-3, 3), Uniform(-3, 3), Uniform(-3, 3), Uniform(-2, 2)};
        kmQuaternion out;
        kmQuaternionExp(&out, &q);
        glm::dquat pure = G(q);
        // Because the scalar part commutes with the vector part, exp(w + v) = e^w * exp(v). The
        // oracle is therefore given v alone, and its result is scaled.
        pure.w = 0;
        return Close(out, glm::exp(pure) * std::exp(static_cast<double>(q.w)));
    });
}

TEST_F(KazmathOracle, Log) {
    Repeat([&] {
        kmQuaternion q = UnitQuat();
        // In half the rounds the quaternion is scaled off unit length, so the scalar part of the
        // log, the log of the length, is not zero.
        if (Uniform(0, 1) < 0.5f) kmQuaternionScale(&q, &q, Uniform(0.1f, 10));
        kmQuaternion out;
        kmQuaternionLog(&out, &q);
        return Close(out, glm::log(G(q)));
    });
}

}  // namespace
}  // namespace kite
