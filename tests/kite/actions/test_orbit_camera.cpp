// The orbit camera: the eye's spherical coordinates read from a node's
// camera, the swing of the eye over the sphere, the NaN arguments filled
// from the camera at start (finite ones kept, and kept again by a copy),
// the reverse; and the picture of a square orbited a quarter, half and
// whole way, which shows the camera looking at the node where its
// transform puts it and not collapsing when eye and centre lie within a
// unit of each other.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "kite/CCCamera.h"
#include "kite/actions/CCActionCamera.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "tests/support/gl_scene_test.h"

namespace kite {
namespace test {
namespace {

using OrbitCamera = GLSceneTest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kPi = 3.1415927f;

struct Spherical {
    float r, zenith, azimuth;
};

Spherical Read(CCOrbitCamera* orbit) {
    Spherical s;
    orbit->sphericalRadius(&s.r, &s.zenith, &s.azimuth);
    return s;
}

CCOrbitCamera* OnEye(float x, float y, float z) {
    CCNode* node = CCNode::create();
    node->getCamera()->setEyeXYZ(x, y, z);
    CCOrbitCamera* orbit = CCOrbitCamera::create(1, 1, 0, 0, 0, 0, 0);
    orbit->startWithTarget(node);
    return orbit;
}

TEST_F(OrbitCamera, SphericalCoordinatesOfTheEye) {
    const Spherical rest = Read(OnEye(0, 0, FLT_EPSILON));
    EXPECT_FLOAT_EQ(rest.r, 1.0f);
    EXPECT_EQ(rest.zenith, 0.0f);
    EXPECT_EQ(rest.azimuth, 0.0f);

    const Spherical above = Read(OnEye(0, 0, 7));
    EXPECT_EQ(above.azimuth, 0.0f) << "x = y = 0";
    const Spherical below = Read(OnEye(0, 0, -7));
    EXPECT_EQ(below.azimuth, 0.0f);
    EXPECT_FLOAT_EQ(below.zenith, kPi);

    for (float y : {-2.0f, 0.0f, 2.0f}) {
        const Spherical behind = Read(OnEye(-3, y, 1));
        EXPECT_GT(behind.azimuth, kPi / 2) << y;
        EXPECT_LT(behind.azimuth, 3 * kPi / 2) << y;
    }
    const Spherical side = Read(OnEye(3, 4, 0));
    EXPECT_FLOAT_EQ(side.r, 5.0f / FLT_EPSILON);
    EXPECT_FLOAT_EQ(side.zenith, kPi / 2);
    EXPECT_FLOAT_EQ(side.azimuth, asinf(0.8f));
}

TEST_F(OrbitCamera, SwingsTheEyeOverToTheOtherSideKeepingItsDistance) {
    CCNode* node = CCNode::create();
    CCOrbitCamera* orbit = CCOrbitCamera::create(1, 1, 0, 0, 180, 0, 0);
    orbit->startWithTarget(node);
    float x, y, z;
    const float tiny = FLT_EPSILON * 1e-5f;
    orbit->update(0.5f);
    node->getCamera()->getEyeXYZ(&x, &y, &z);
    EXPECT_NEAR(x, FLT_EPSILON, tiny);
    EXPECT_NEAR(y, 0, tiny);
    EXPECT_NEAR(z, 0, tiny);
    orbit->update(1.0f);
    node->getCamera()->getEyeXYZ(&x, &y, &z);
    EXPECT_NEAR(z, -FLT_EPSILON, tiny);
    float cx, cy, cz;
    node->getCamera()->getCenterXYZ(&cx, &cy, &cz);
    EXPECT_EQ(cx + cy + cz, 0.0f) << "the centre is never moved";

    // The reverse plays the same orbit backwards.
    CCNode* other = CCNode::create();
    CCActionInterval* back = CCOrbitCamera::create(1, 1, 0, 0, 180, 0, 0)->reverse();
    ASSERT_NE(back, nullptr);
    back->startWithTarget(other);
    for (float t : {0.0f, 0.25f, 1.0f}) {
        back->update(t);
        orbit->update(1 - t);
        float bx, by, bz;
        other->getCamera()->getEyeXYZ(&bx, &by, &bz);
        node->getCamera()->getEyeXYZ(&x, &y, &z);
        EXPECT_NEAR(bx, x, tiny) << t;
        EXPECT_NEAR(bz, z, tiny) << t;
    }
}

TEST_F(OrbitCamera, NaNArgumentsAreFilledFromTheCameraAtStartAndCopied) {
    struct Case {
        float radius, angleZ, angleX;
        float wantRadius, wantZ, wantX;
    } cases[] = {
        // Eye at (3, 4, 0): radius 5 / ε, zenith 90°, azimuth asin(0.8).
        {kNaN, kNaN, kNaN, 5.0f / FLT_EPSILON, 90.0f, asinf(0.8f) * 57.29578f},
        {2, kNaN, 40, 2, 90.0f, 40},
        {2, 30, 40, 2, 30, 40},
    };
    for (const Case& c : cases) {
        CCNode* node = CCNode::create();
        node->getCamera()->setEyeXYZ(3, 4, 0);
        CCOrbitCamera* orbit = CCOrbitCamera::create(1, c.radius, 0, c.angleZ, 0, c.angleX, 0);
        orbit->startWithTarget(node);
        CCOrbitCamera* copy = static_cast<CCOrbitCamera*>(orbit->copy());
        copy->autorelease();
        for (CCOrbitCamera* o : {orbit, copy}) {
            EXPECT_FLOAT_EQ(o->getRadius(), c.wantRadius);
            EXPECT_NEAR(o->getAngleZ(), c.wantZ, 1e-4);
            EXPECT_NEAR(o->getAngleX(), c.wantX, 1e-4);
        }
        // The copy starts on another camera with its values as they stand.
        CCNode* resting = CCNode::create();
        copy->startWithTarget(resting);
        EXPECT_FLOAT_EQ(copy->getRadius(), c.wantRadius);
    }
}

// A 16 × 16 square centred on (10, 5) of the 64 × 64 view.
class OrbitGolden : public GLSceneTest {
protected:
    struct Box {
        int left = 64, right = -1, top = 64, bottom = -1;
        int Width() const { return right - left + 1; }
        int Height() const { return bottom - top + 1; }
    };

    RGBAImage Draw(float t, Box* box) {
        CCNode* root = CCNode::create();
        CCLayerColor* square = CCLayerColor::create(ccColor4B{250, 200, 20, 255}, 16, 16);
        square->ignoreAnchorPointForPosition(false);
        square->setAnchorPoint(CCPoint(0.5f, 0.5f));
        square->setPosition(10, 5);
        // A half-bright left half shows a mirrored picture.
        square->addChild(CCLayerColor::create(ccColor4B{40, 120, 250, 255}, 8, 16));
        root->addChild(square);
        CCOrbitCamera* orbit = CCOrbitCamera::create(1, 1, 0, 0, 180, 0, 0);
        orbit->startWithTarget(square);
        orbit->update(t);
        Clear(0, 0, 0);
        root->visit();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        RGBAImage image = Capture();
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
                if (p[0] + p[1] + p[2] == 0) continue;
                box->left = std::min(box->left, x);
                box->right = std::max(box->right, x);
                box->top = std::min(box->top, y);
                box->bottom = std::max(box->bottom, y);
            }
        return image;
    }
};

TEST_F(OrbitGolden, Quarter) {
    Box flat, quarter, half, whole;
    Draw(0, &flat);
    ASSERT_EQ(flat.Width(), 16) << "an unturned square";
    const float centreX = (flat.left + flat.right + 1) / 2.0f;
    const float centreY = (flat.top + flat.bottom + 1) / 2.0f;

    const RGBAImage q = Draw(0.25f, &quarter);
    EXPECT_MATCHES_GOLDEN(q, "orbit_quarter");
    EXPECT_NEAR(quarter.Width(), 11, 1);
    EXPECT_NEAR(quarter.Height(), 16, 1);
    EXPECT_NEAR((quarter.left + quarter.right + 1) / 2.0f, centreX, 1);
    EXPECT_NEAR((quarter.top + quarter.bottom + 1) / 2.0f, centreY, 1);

    Draw(0.5f, &half);
    EXPECT_LE(half.Width(), 1) << "seen edge-on";

    const RGBAImage w = Draw(1.0f, &whole);
    EXPECT_EQ(whole.Width(), 16);
    // Mirrored: the blue half is now on the right.
    const int row = (whole.top + whole.bottom) / 2;
    const uint8_t* leftPixel = &w.pixels[(static_cast<size_t>(row) * w.width + whole.left + 1) * 4];
    const uint8_t* rightPixel = &w.pixels[(static_cast<size_t>(row) * w.width + whole.right - 1) * 4];
    EXPECT_GT(leftPixel[0], 200);
    EXPECT_GT(rightPixel[2], 200);
    EXPECT_LT(rightPixel[0], 100);
}

}  // namespace
}  // namespace test
}  // namespace kite
