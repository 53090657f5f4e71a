// The process-wide matrix stacks: creation on first use, mode selection,
// multiplication order and the guard on the base matrix.
#include <gtest/gtest.h>

#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/vec3.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

class MatrixStack : public ::testing::Test {
protected:
    void SetUp() override { kmGLFreeAll(); }
    void TearDown() override { kmGLFreeAll(); }

    static kmMat4 Get(kmGLEnum mode) {
        kmMat4 m;
        kmGLGetMatrix(mode, &m);
        return m;
    }
    // Where the mode's top takes the point p.
    static kmVec3 Apply(kmGLEnum mode, kmVec3 p) {
        const kmMat4 m = Get(mode);
        kmVec3Transform(&p, &p, &m);
        return p;
    }
};

void ExpectVec3Near(const kmVec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5);
    EXPECT_NEAR(v.y, y, 1e-5);
    EXPECT_NEAR(v.z, z, 1e-5);
}

const kmGLEnum kModes[] = {KM_GL_MODELVIEW, KM_GL_PROJECTION, KM_GL_TEXTURE};

TEST_F(MatrixStack, CreatedWithIdentitiesAndModelViewSelected) {
    for (kmGLEnum mode : kModes) {
        const kmMat4 m = Get(mode);
        EXPECT_TRUE(kmMat4IsIdentity(&m)) << mode;
    }
    kmGLTranslatef(1, 2, 3);
    ExpectVec3Near(Apply(KM_GL_MODELVIEW, {0, 0, 0}), 1, 2, 3);
    ExpectVec3Near(Apply(KM_GL_PROJECTION, {0, 0, 0}), 0, 0, 0);
}

TEST_F(MatrixStack, EveryOperationAfterFreeAllStartsFromFreshStacks) {
    // Each operation runs on stacks dirtied and freed before it; it must find
    // one identity per stack with model-view selected.
    struct Case {
        const char* name;
        void (*op)();
        kmVec3 origin;  // where the model-view top then takes the origin
    } cases[] = {
        {"translate", [] { kmGLTranslatef(5, 0, 0); }, {5, 0, 0}},
        {"rotate", [] { kmGLRotatef(90, 0, 0, 1); }, {0, 0, 0}},
        {"scale", [] { kmGLScalef(2, 2, 2); }, {0, 0, 0}},
        {"pop", [] { kmGLPopMatrix(); }, {0, 0, 0}},
        {"push", [] { kmGLPushMatrix(); }, {0, 0, 0}},
        {"load identity", [] { kmGLLoadIdentity(); }, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLPushMatrix();
        kmGLTranslatef(7, 7, 7);
        kmGLFreeAll();
        c.op();
        ExpectVec3Near(Apply(KM_GL_MODELVIEW, {0, 0, 0}), c.origin.x, c.origin.y, c.origin.z);
        kmGLTranslatef(0, 1, 0);  // lands on model-view, not on projection
        const kmMat4 projection = Get(KM_GL_PROJECTION);
        EXPECT_TRUE(kmMat4IsIdentity(&projection));
        kmGLFreeAll();
    }
}

TEST_F(MatrixStack, ModeSelectsAStackAndOtherValuesChangeNothing) {
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLMatrixMode(0);
    kmGLMatrixMode(0x1703);
    kmGLTranslatef(0, 0, 9);
    ExpectVec3Near(Apply(KM_GL_PROJECTION, {0, 0, 0}), 0, 0, 9);
    ExpectVec3Near(Apply(KM_GL_MODELVIEW, {0, 0, 0}), 0, 0, 0);

    kmMat4 untouched;
    for (float& e : untouched.mat) e = 42;
    kmGLGetMatrix(0, &untouched);
    for (float e : untouched.mat) EXPECT_EQ(e, 42);
}

TEST_F(MatrixStack, OperationsMultiplyOnTheRight) {
    // top = top x T x S: the scale acts on the point first.
    kmGLTranslatef(10, 0, 0);
    kmGLScalef(2, 3, 4);
    ExpectVec3Near(Apply(KM_GL_MODELVIEW, {1, 1, 1}), 12, 3, 4);

    kmGLLoadIdentity();
    kmGLRotatef(90, 0, 0, 5);  // degrees; the axis need not be of unit length
    kmGLTranslatef(1, 0, 0);
    ExpectVec3Near(Apply(KM_GL_MODELVIEW, {0, 0, 0}), 0, 1, 0);

    kmMat4 m;
    kmMat4Translation(&m, 0, 0, -1);
    kmGLMultMatrix(&m);
    ExpectVec3Near(Apply(KM_GL_MODELVIEW, {0, 0, 0}), 0, 1, -1);
    kmMat4Scaling(&m, 3, 3, 3);
    kmGLLoadMatrix(&m);
    ExpectVec3Near(Apply(KM_GL_MODELVIEW, {1, 1, 1}), 3, 3, 3);
}

TEST_F(MatrixStack, PushAndPopNestPerStack) {
    kmGLTranslatef(1, 0, 0);
    kmGLPushMatrix();
    kmGLTranslatef(1, 0, 0);
    kmGLMatrixMode(KM_GL_TEXTURE);
    kmGLPushMatrix();
    kmGLScalef(0.5f, 0.5f, 1);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLTranslatef(1, 0, 0);
    ExpectVec3Near(Apply(KM_GL_MODELVIEW, {0, 0, 0}), 3, 0, 0);
    kmGLPopMatrix();
    ExpectVec3Near(Apply(KM_GL_MODELVIEW, {0, 0, 0}), 2, 0, 0);
    kmGLPopMatrix();
    ExpectVec3Near(Apply(KM_GL_MODELVIEW, {0, 0, 0}), 1, 0, 0);
    // The texture stack kept its own push.
    ExpectVec3Near(Apply(KM_GL_TEXTURE, {1, 1, 1}), 0.5f, 0.5f, 1);
}

TEST_F(MatrixStack, PoppingTheBaseMatrixIsReportedAndIgnored) {
    kmGLTranslatef(4, 0, 0);
    kmGLPushMatrix();
    kmGLPopMatrix();
    test::LogCapture capture;
    kmGLPopMatrix();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Lines()[0].level, kLogError);
    EXPECT_TRUE(capture.Contains("kmGLPopMatrix"));
    // The base matrix survived and still takes operations.
    ExpectVec3Near(Apply(KM_GL_MODELVIEW, {0, 0, 0}), 4, 0, 0);
    kmGLTranslatef(1, 0, 0);
    ExpectVec3Near(Apply(KM_GL_MODELVIEW, {0, 0, 0}), 5, 0, 0);
}

TEST_F(MatrixStack, BadArgumentsAreReportedAndLeaveTheTop) {
    kmGLTranslatef(1, 2, 3);
    test::LogCapture capture;
    kmGLRotatef(45, 0, 0, 0);
    kmGLLoadMatrix(nullptr);
    kmGLMultMatrix(nullptr);
    kmGLGetMatrix(KM_GL_MODELVIEW, nullptr);
    EXPECT_EQ(capture.Count(), 4u);
    ExpectVec3Near(Apply(KM_GL_MODELVIEW, {0, 0, 0}), 1, 2, 3);
}

}  // namespace
}  // namespace kite
