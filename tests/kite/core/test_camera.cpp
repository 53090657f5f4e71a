// The look-at camera: snapping to whole units (but for eye and centre that
// snap to one point), the dirty state, and the zoom it pushes onto the
// projection between begin and end.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "kite/CCCamera.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/vec3.h"

namespace kite {
namespace {

// Builds the reference matrix straight from kmMat4LookAt, so each expectation names the exact
// snapped vectors the camera is expected to have used.
kmMat4 LookAt(kmVec3 eye, kmVec3 center, kmVec3 up) {
    kmMat4 m;
    kmMat4LookAt(&m, &eye, &center, &up);
    return m;
}

// Copies the top of the chosen kazmath stack, so checks see what locate, begin and end left behind
// rather than the camera's own cached matrix.
kmMat4 Top(kmGLEnum mode) {
    kmMat4 m;
    kmGLGetMatrix(mode, &m);
    return m;
}

// Element by element, so that -0 and 0 (from multiplying by the identity)
// count as the same.
bool Same(const kmMat4& a, const kmMat4& b) {
    for (int i = 0; i < 16; ++i)
        if (a.mat[i] != b.mat[i]) return false;
    return true;
}

kmMat4 Identity() {
    kmMat4 m;
    kmMat4Identity(&m);
    return m;
}

// Every test starts and ends with all kazmath stacks freed, so pushes or loads from one test
// cannot leak into the next; teardown also purges the autorelease pools.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { kmGLFreeAll(); }
    void TearDown() override {
        kmGLFreeAll();
        CCPoolManager::purgePoolManager();
    }
};

// The expected vectors show the rule: the offset is added to x and y of eye and centre, then each
// component is rounded up to a whole unit unless it already lies within a tiny tolerance of one.
// So 10.4+0.3=10.7 gives 11, 0+0.3 gives 1, 3.2 gives 4, -0.5 gives 0 and -5.5 gives -5, while
// 20.00005 gives 20 and 4.99998 gives 5.
TEST_F(CameraTest, VectorsSnapToWholeUnitsBeforeTheMatrixIsBuilt) {
    struct Case {
        const char* name;
        kmVec3 eye, center, up;
        CCPoint offset;
        kmVec3 usedEye, usedCenter, usedUp;
    } cases[] = {
        {"offset added, then snapped", {10.4f, 20.00005f, 500}, {0, 0, 0}, {0, 1, 0}, CCPoint(0.3f, 0),
         {11, 20, 500}, {1, 0, 0}, {0, 1, 0}},
        {"centre up and down", {0, 0, 100}, {3.2f, -0.5f, 3.00005f}, {0, 1, 0}, CCPoint(0, 0),
         {0, 0, 100}, {4, 0, 3}, {0, 1, 0}},
        {"up snaps too", {0, 0, 100}, {0, 0, 0}, {0.00005f, 1.2f, -0.7f}, CCPoint(0, 0), {0, 0, 100}, {0, 0, 0},
         {0, 2, 0}},
        {"negative offset", {5, 5, 100}, {5, 5, 0}, {0, 1, 0}, CCPoint(-10.5f, -0.00002f), {-5, 5, 100},
         {-5, 5, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCCamera camera;
        camera.setOffset(c.offset);
        camera.setEyeXYZ(c.eye.x, c.eye.y, c.eye.z);
        camera.setCenterXYZ(c.center.x, c.center.y, c.center.z);
        camera.setUpXYZ(c.up.x, c.up.y, c.up.z);
        EXPECT_TRUE(Same(camera.getLookupMat(), LookAt(c.usedEye, c.usedCenter, c.usedUp)));

        // The getters return the values exactly as set, without offset or snapping; only the built
        // matrix uses the snapped ones.
        float x, y, z;
        camera.getEyeXYZ(&x, &y, &z);
        EXPECT_EQ(x, c.eye.x);
        EXPECT_EQ(y, c.eye.y);
        EXPECT_EQ(z, c.eye.z);
        camera.getCenterXYZ(&x, &y, &z);
        EXPECT_EQ(x, c.center.x);
        camera.getUpXYZ(&x, &y, &z);
        EXPECT_EQ(y, c.up.y);
    }
}

TEST_F(CameraTest, RebuildsOnlyAfterAChange) {
    CCCamera camera;
    EXPECT_FALSE(camera.isDirty());
    EXPECT_TRUE(Same(camera.getLookupMat(), Identity()));
    float x, y, z;
    camera.getEyeXYZ(&x, &y, &z);
    // A new camera's eye sits at z = FLT_EPSILON, and getZEye returns that same value written out.
    EXPECT_EQ(z, FLT_EPSILON);
    EXPECT_EQ(CCCamera::getZEye(), 1.1920929e-07f);

    // A restored camera leaves the model-view matrix as it was; a moved one
    // multiplies its look-at onto it.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    // Locate on a clean camera changes nothing, so the identity loaded just before stays on top.
    camera.locate();
    EXPECT_TRUE(Same(Top(KM_GL_MODELVIEW), Identity()));

    camera.setEyeXYZ(0, 0, 10);
    EXPECT_TRUE(camera.isDirty());
    kmGLTranslatef(3, 4, 5);
    camera.locate();
    EXPECT_FALSE(camera.isDirty());
    kmMat4 moved, expected;
    kmMat4Translation(&moved, 3, 4, 5);
    const kmMat4 look = LookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    // Translation times look-at: locate multiplies onto the current top, so the earlier translate
    // stays on the left.
    kmMat4Multiply(&expected, &moved, &look);
    EXPECT_TRUE(Same(Top(KM_GL_MODELVIEW), expected));
    kmGLLoadIdentity();

    camera.setOffset(CCPoint(0.001f, -0.0009f));  // within a thousandth: no change
    EXPECT_FALSE(camera.isDirty());
    // 0.0021 is beyond the thousandth tolerance, so this offset marks the camera dirty.
    camera.setOffset(CCPoint(0.0f, 0.0021f));
    EXPECT_TRUE(camera.isDirty());

    camera.setScale(3);
    camera.setOffset(CCPoint(7, 7));
    camera.restore();  // default view, clean, scale and offset kept
    EXPECT_FALSE(camera.isDirty());
    EXPECT_TRUE(Same(camera.getLookupMat(), Identity()));
    EXPECT_EQ(camera.getScale(), 3);
    EXPECT_EQ(camera.getOffset().x, 7);

    camera.setCenterXYZ(1.5f, 2.25f, -3);
    // The description prints the centre with two decimals per component.
    EXPECT_STREQ(camera.description(), "<CCCamera | center = (1.50,2.25,-3.00)>");
}

TEST_F(CameraTest, EyeAndCentreWithinOneUnitLookFromTheUnsnappedPoints) {
    // An orbit in eye units of a float epsilon: snapped, eye and centre would
    // be one point and the look-at a division by zero.
    struct Case {
        kmVec3 eye;
        CCPoint offset;
    } cases[] = {
        {{FLT_EPSILON, 0, 0}, CCPoint(0, 0)},
        {{0.7f * FLT_EPSILON, 0, 0.7f * FLT_EPSILON}, CCPoint(0, 0)},
        {{-0.5f, -0.25f, -0.5f}, CCPoint(4, 4)},
    };
    for (const Case& c : cases) {
        CCCamera camera;
        camera.setOffset(c.offset);
        camera.setEyeXYZ(c.eye.x, c.eye.y, c.eye.z);
        const kmMat4& m = camera.getLookupMat();
        // Every entry must be finite; a look-at from a point to itself would fill the matrix with
        // NaN or infinity.
        for (float v : m.mat) EXPECT_TRUE(std::isfinite(v));
        // Expected from the raw eye plus offset looking at the offset. In the third case the eye
        // is (3.5, 3.75, -0.5) and the centre is (4, 4, 0); snapped, both would become (4, 4, 0).
        const kmMat4 want = LookAt({c.eye.x + c.offset.x, c.eye.y + c.offset.y, c.eye.z},
                                   {c.offset.x, c.offset.y, 0}, {0, 1, 0});
        EXPECT_TRUE(Same(m, want));
    }
}

// Scales within 0.0005 of 1 leave the projection alone; 2 and 0.5 multiply it on the right by a
// scaling of 1/scale in x and y.
TEST_F(CameraTest, ZoomScalesTheProjectionBetweenBeginAndEnd) {
    struct Case {
        float scale;
        bool zoomed;
    } cases[] = {{1.0f, false}, {1.0005f, false}, {0.9995f, false}, {2.0f, true}, {0.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        kmGLFreeAll();
        kmGLMatrixMode(KM_GL_PROJECTION);
        // A non-identity projection lets the test tell a multiplication onto it from a replacement
        // of it.
        kmGLTranslatef(1, 2, 0);
        const kmMat4 projection = Top(KM_GL_PROJECTION);
        kmGLMatrixMode(KM_GL_MODELVIEW);

        CCCamera camera;
        camera.setScale(c.scale);
        camera.setEyeXYZ(0, 0, 10);
        camera.begin();
        kmMat4 expected = projection;
        if (c.zoomed) {
            kmMat4 zoom;
            kmMat4Scaling(&zoom, 1 / c.scale, 1 / c.scale, 1);
            kmMat4Multiply(&expected, &projection, &zoom);
        }
        EXPECT_TRUE(Same(Top(KM_GL_PROJECTION), expected));
        EXPECT_TRUE(Same(Top(KM_GL_MODELVIEW), LookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0})));
        // The model-view stack stays selected for the drawing in between.
        kmGLLoadIdentity();
        EXPECT_TRUE(Same(Top(KM_GL_MODELVIEW), Identity()));
        EXPECT_TRUE(Same(Top(KM_GL_PROJECTION), expected));
        camera.end();
        // After end, the projection must equal exactly what it was before begin.
        EXPECT_TRUE(Same(Top(KM_GL_PROJECTION), projection));
    }
}

}  // namespace
}  // namespace kite
