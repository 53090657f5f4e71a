// Pixels of the drawing reference scenes (tools/drawshot/draw_scene.h): every
// primitive once, and the draw node's dot, capped segment and rectangles,
// on the 64 x 64 view against reviewed golden images, with probe pixels that
// say which shape went wrong before the whole-image comparison does.
#include <gtest/gtest.h>

#include "kite/CCDirector.h"
#include "kite/draw_nodes/CCDrawingPrimitives.h"
#include "tests/support/gl_scene_test.h"
#include "tools/drawshot/draw_scene.h"

namespace kite {
namespace {

class DrawGolden : public test::GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        director->setContentScaleFactor(1.0f);
        ccDrawInit();
    }
    // The pixel holding world point (x, y): the view spans -32 .. 32 with
    // the origin in its middle; rows of the capture run top-down.
    static const uint8_t* At(const RGBAImage& image, float x, float y) {
        const int column = static_cast<int>(x + 32);
        const int row = image.height - 1 - static_cast<int>(y + 32);
        return &image.pixels[(static_cast<size_t>(row) * image.width + column) * 4];
    }
    static void ExpectPixel(const RGBAImage& image, float x, float y, int r, int g, int b, const char* what) {
        const uint8_t* p = At(image, x, y);
        EXPECT_EQ(p[0], r) << what;
        EXPECT_EQ(p[1], g) << what;
        EXPECT_EQ(p[2], b) << what;
    }
};

TEST_F(DrawGolden, EveryPrimitive) {
    Clear(0, 0, 0);
    drawshot::CreatePrimitivesScene()->visit();
    const RGBAImage image = Capture();
    ExpectPixel(image, -23.5f, 24.5f, 255, 0, 0, "point of size 3");
    ExpectPixel(image, -24, 8, 255, 0, 255, "solid rectangle");
    ExpectPixel(image, 24, 8, 128, 128, 255, "solid polygon");
    ExpectPixel(image, 24, 24, 0, 0, 0, "inside the outlined rectangle");
    ExpectPixel(image, -24, -8, 0, 0, 0, "circle is a ring, not a disc");
    ExpectPixel(image, -11, 8, 0, 0, 0, "open polygon lacks its closing side");
    EXPECT_MATCHES_GOLDEN(image, "draw_primitives");
}

TEST_F(DrawGolden, DrawNodeShapes) {
    Clear(0, 0, 0);
    drawshot::CreateDrawNodeScene()->visit();
    const RGBAImage image = Capture();
    ExpectPixel(image, -16, 16, 255, 127, 0, "dot's centre");
    ExpectPixel(image, -16 + 7.9f, 16 + 7.9f, 0, 0, 0, "square's corner, radius 11, cut away");
    ExpectPixel(image, -16 + 9, 16, 255, 127, 0, "inside the disc's edge");
    ExpectPixel(image, 14, 16, 0, 255, 255, "segment's body");
    ExpectPixel(image, -22, -22, 255, 0, 0, "bordered rectangle's fill");
    ExpectPixel(image, -2, -22, 255, 0, 0, "borderless rectangle's fill");
    ExpectPixel(image, 18, -22, 0, 0, 0, "transparent rectangle");
    ExpectPixel(image, 12, -28, 0, 0, 0, "transparent rectangle's border is not drawn");
    EXPECT_MATCHES_GOLDEN(image, "draw_node_shapes");
}

}  // namespace
}  // namespace kite
