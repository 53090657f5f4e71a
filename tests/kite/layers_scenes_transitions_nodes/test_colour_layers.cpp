// Colour and gradient layers: the corners and colours they hand to GL, the
// draw itself, and pixels against reviewed golden images.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kite/CCDirector.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/shaders/ccGLStateCache.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_scene_test.h"

namespace kite {
namespace {

// Two floats per vertex, in the order the layer handed them to the position attribute.
struct Corner {
    float x, y;
};
// One vertex colour as four floats in 0..1, as read from the colour attribute.
struct Rgba {
    float r, g, b, a;
};

// The call counts are zeroed at set-up, so a test that never calls DrawAndRead still sees only its
// own GL calls.
class ColourLayerTest : public test::GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        test::ResetGLCallCounts();
    }

    // Draws the layer and reads back what it gave GL: the four corners and
    // their colours.
    void DrawAndRead(CCLayerColor* layer, Corner corners[4], Rgba colours[4]) {
        // Zeroed again so LastAttribPointer and LastDrawArrays describe this draw only and not one
        // made earlier in the test.
        test::ResetGLCallCounts();
        layer->draw();
        const test::AttribPointerCall& position = test::LastAttribPointer(kCCVertexAttrib_Position);
        const test::AttribPointerCall& colour = test::LastAttribPointer(kCCVertexAttrib_Color);
        // The loop below reads p[2 * i] and c[4 * i], so these sizes must hold first; with any
        // other size it would pair the wrong floats with each vertex.
        ASSERT_EQ(position.size, 2);
        ASSERT_EQ(colour.size, 4);
        for (const test::AttribPointerCall* a : {&position, &colour}) {
            EXPECT_EQ(a->type, static_cast<GLenum>(GL_FLOAT));
            EXPECT_EQ(a->normalized, GL_FALSE);
            EXPECT_EQ(a->stride, 0) << "tightly packed";
        }
        const float* p = static_cast<const float*>(position.pointer);
        const float* c = static_cast<const float*>(colour.pointer);
        for (int i = 0; i < 4; ++i) {
            corners[i] = {p[2 * i], p[2 * i + 1]};
            colours[i] = {c[4 * i], c[4 * i + 1], c[4 * i + 2], c[4 * i + 3]};
        }
        // Four vertices as a strip, in the order (0, 0), (w, 0), (0, h), (w, h), make two
        // triangles over the whole rectangle; every expected array below uses that order.
        EXPECT_EQ(test::LastDrawArrays().mode, static_cast<GLenum>(GL_TRIANGLE_STRIP));
        EXPECT_EQ(test::LastDrawArrays().first, 0);
        EXPECT_EQ(test::LastDrawArrays().count, 4);
    }

    static void ExpectCorners(const Corner got[4], const Corner want[4]) {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "vertex " << i);
            EXPECT_FLOAT_EQ(got[i].x, want[i].x);
            EXPECT_FLOAT_EQ(got[i].y, want[i].y);
        }
    }
    static void ExpectColours(const Rgba got[4], const Rgba want[4]) {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "corner " << i);
            // A byte colour arrives as byte / 255, so 1e-4 lets 128 / 255 = 0.501960... match the
            // 0.50196 written in the tests.
            EXPECT_NEAR(got[i].r, want[i].r, 1e-4);
            EXPECT_NEAR(got[i].g, want[i].g, 1e-4);
            EXPECT_NEAR(got[i].b, want[i].b, 1e-4);
            EXPECT_NEAR(got[i].a, want[i].a, 1e-4);
        }
    }
};

// With no size given, both layers take the 64 x 64 view; a colour layer made without a colour
// reports the type name "CCLayer" and opacity 0.
TEST_F(ColourLayerTest, LayerCoversTheWindowFromItsCorner) {
    CCLayer* layer = CCLayer::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->getTypeName(), "CCLayer");
    EXPECT_FLOAT_EQ(layer->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(layer->getAnchorPoint().y, 0.5f);
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_FLOAT_EQ(layer->getContentSize().width, 64.0f);
    EXPECT_FLOAT_EQ(layer->getContentSize().height, 64.0f);

    CCLayerColor* colour = CCLayerColor::create();
    ASSERT_NE(colour, nullptr);
    EXPECT_STREQ(colour->getTypeName(), "CCLayer");
    EXPECT_FLOAT_EQ(colour->getContentSize().width, 64.0f);
    EXPECT_EQ(colour->getOpacity(), 0);
}

TEST_F(ColourLayerTest, ColourLayerHandsGLItsRectangleAndColour) {
    CCLayerColor* layer = CCLayerColor::create(ccc4(255, 0, 0, 128), 100, 50);
    ASSERT_NE(layer, nullptr);
    Corner corners[4];
    Rgba colours[4];
    DrawAndRead(layer, corners, colours);

    // The corners start at the layer's own origin: neither position nor anchor is baked into the
    // vertices.
    const Corner rectangle[4] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}};
    ExpectCorners(corners, rectangle);
    // Alpha 128 becomes 128 / 255 ≈ 0.50196 while red stays 1, so the colour is not multiplied by
    // its alpha.
    const Rgba red[4] = {{1, 0, 0, 0.50196f}, {1, 0, 0, 0.50196f}, {1, 0, 0, 0.50196f}, {1, 0, 0, 0.50196f}};
    ExpectColours(colours, red);
    EXPECT_EQ(layer->getBlendFunc().src, static_cast<uint32_t>(GL_SRC_ALPHA));
    EXPECT_EQ(layer->getBlendFunc().dst, static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
    // The GL state is read as well as the getter, so the draw itself must have set the blend
    // function.
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

    // A new content size shows in the very next draw: a 10 x 20 rectangle.
    layer->setContentSize(CCSize(10, 20));
    DrawAndRead(layer, corners, colours);
    const Corner resized[4] = {{0, 0}, {10, 0}, {0, 20}, {10, 20}};
    ExpectCorners(corners, resized);

    // changeHeight keeps the width of 10 and sets only the height; opacity 255 gives alpha 1.
    layer->changeHeight(30);
    layer->setColor(ccc3(0, 255, 0));
    layer->setOpacity(255);
    DrawAndRead(layer, corners, colours);
    const Corner taller[4] = {{0, 0}, {10, 0}, {0, 30}, {10, 30}};
    ExpectCorners(corners, taller);
    const Rgba green[4] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
    ExpectColours(colours, green);
}

TEST_F(ColourLayerTest, EachDrawCountsOnce) {
    CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 255, 255));
    // The counters are global and only grow, so the test compares them with their values just
    // before the draw.
    const unsigned draws = g_uNumberOfDraws, childDraws = g_uNumberOfChildDraws;
    layer->draw();
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);
    EXPECT_EQ(g_uNumberOfChildDraws, childDraws + 1);
    EXPECT_EQ(test::GLCallCount(test::kGLDrawArrays), 1u);
}

// Without a program the draw logs the assertion and returns before any GL draw and before either
// counter moves.
TEST_F(ColourLayerTest, WithoutProgramNothingIsDrawn) {
    CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 255, 255));
    layer->setShaderProgram(nullptr);
    const unsigned draws = g_uNumberOfDraws;
    layer->draw();
    EXPECT_TRUE(log.Contains("assertion failed:(getShaderProgram()) No shader program set for this node"));
    EXPECT_EQ(test::GLCallCount(test::kGLDrawArrays), 0u);
    EXPECT_EQ(g_uNumberOfDraws, draws);
}

TEST_F(ColourLayerTest, GradientCorners) {
    // With c = √2 the two fractions are about 2.414 / 2.828 ≈ 0.854 and 0.414 / 2.828 ≈ 0.146, so
    // no corner gets a pure colour.
    const float k = std::sqrt(2.0f);
    // Uncompressed along x the corners stop short of both colours:
    // (c ± 1) / 2c of the way.
    const float nearStart = (k + 1) / (2 * k), nearEnd = (k - 1) / (2 * k);
    struct Case {
        const char* what;
        ccColor4B start, end;
        CCPoint vector;
        bool compressed;
        GLubyte opacity;
        Rgba corners[4];  // (0, 0), (w, 0), (0, h), (w, h)
    };
    // Vector (0, -1) puts the start colour on the top corners and the end colour on the bottom
    // ones, and (0, 1) the other way round. In the last case opacity 102 is 0.4 of 255, so start
    // alpha 255 gives 0.4 and end alpha 0 gives 0. With no direction the start alpha of 10 is
    // dropped, and each corner takes the layer's 128 / 255.
    const Case cases[] = {
        {"white to black downwards", ccc4(255, 255, 255, 255), ccc4(0, 0, 0, 255), CCPoint(0, -1), true, 255,
         {{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
        {"no direction: the plain start colour", ccc4(255, 0, 0, 10), ccc4(0, 0, 255, 255), CCPoint(0, 0), true, 128,
         {{1, 0, 0, 128 / 255.f}, {1, 0, 0, 128 / 255.f}, {1, 0, 0, 128 / 255.f}, {1, 0, 0, 128 / 255.f}}},
        {"left to right, compressed", ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255), CCPoint(1, 0), true, 255,
         {{1, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}}},
        {"left to right, uncompressed", ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255), CCPoint(2, 0), false, 255,
         {{nearStart, 0, nearEnd, 1}, {nearEnd, 0, nearStart, 1}, {nearStart, 0, nearEnd, 1}, {nearEnd, 0, nearStart, 1}}},
        {"start and end opacity under the layer's", ccc4(0, 0, 0, 255), ccc4(0, 0, 0, 0), CCPoint(0, 1), true, 102,
         {{0, 0, 0, 0.4f}, {0, 0, 0, 0.4f}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCLayerGradient* layer = CCLayerGradient::create(c.start, c.end, c.vector);
        ASSERT_NE(layer, nullptr);
        // Both setters run before the draw, so the colours read back already reflect them.
        layer->setCompressedInterpolation(c.compressed);
        layer->setOpacity(c.opacity);
        Corner corners[4];
        Rgba colours[4];
        DrawAndRead(layer, corners, colours);
        ExpectColours(colours, c.corners);
    }
}

TEST_F(ColourLayerTest, GradientDefaults) {
    CCLayerGradient* layer = CCLayerGradient::create(ccc4(10, 20, 30, 40), ccc4(50, 60, 70, 80));
    ASSERT_NE(layer, nullptr);
    EXPECT_FLOAT_EQ(layer->getVector().x, 0.0f);
    EXPECT_FLOAT_EQ(layer->getVector().y, -1.0f);
    EXPECT_TRUE(layer->isCompressedInterpolation());
    EXPECT_EQ(layer->getOpacity(), 255) << "the start opacity is kept apart";
    EXPECT_EQ(layer->getStartOpacity(), 40);
    EXPECT_EQ(layer->getEndColor().g, 60);
    EXPECT_EQ(layer->getStartColor().b, 30);
    EXPECT_FLOAT_EQ(layer->getContentSize().height, 64.0f);
}

// ------------------------------------------------------------ pixels

class ColourLayerGolden : public ColourLayerTest {
protected:
    // Rows are stored top-down as RGBA bytes, so pixel (10, row 60) in the 64-wide image starts at
    // byte (60 × 64 + 10) × 4 = 15400.
    static int Channel(const RGBAImage& image, int x, int row, int c) {
        return image.pixels[(static_cast<size_t>(row) * image.width + x) * 4 + c];
    }
    // Mean of one channel over a whole row (rows top-down).
    static double RowMean(const RGBAImage& image, int row, int c) {
        double sum = 0;
        for (int x = 0; x < image.width; ++x) sum += Channel(image, x, row, c);
        return sum / image.width;
    }
};

// The world origin is the middle of the 64 x 64 view, so position (-32, -32) puts the layer's
// corner on the view's lower-left pixel.
TEST_F(ColourLayerGolden, HalfTransparentRedOverBlack) {
    Clear(0, 0, 0);
    // 40 x 24 in the lower-left corner of the view, so a flip or a wrong
    // size shows.
    CCLayerColor* layer = CCLayerColor::create(ccc4(255, 0, 0, 128), 40, 24);
    layer->setPosition(CCPoint(-32, -32));
    layer->visit();
    const RGBAImage image = Capture();

    // The layer covers the bottom 24 rows, 40 to 63, and columns 0 to 39; row 30 is above it and
    // column 50 to its right. Red 255 at alpha 128 over black gives 255 × 128 / 255 ≈ 128, with ±1
    // for rounding.
    EXPECT_NEAR(Channel(image, 10, 60, 0), 128, 1) << "inside, near the bottom";
    EXPECT_EQ(Channel(image, 10, 60, 1), 0);
    EXPECT_EQ(Channel(image, 10, 60, 2), 0);
    EXPECT_EQ(Channel(image, 50, 60, 0), 0) << "right of the layer";
    EXPECT_EQ(Channel(image, 10, 30, 0), 0) << "above the layer";
    EXPECT_MATCHES_GOLDEN(image, "colour_layer_red_half");
}

TEST_F(ColourLayerGolden, WhiteToBlackGradient) {
    Clear(0, 0, 0);
    // With the default view size the gradient fills the whole frame, white at the top and black at
    // the bottom.
    CCLayerGradient* layer = CCLayerGradient::create(ccc4(255, 255, 255, 255), ccc4(0, 0, 0, 255), CCPoint(0, -1));
    layer->setPosition(CCPoint(-32, -32));
    layer->visit();
    const RGBAImage image = Capture();

    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_GE(RowMean(image, 0, c), 252.0) << "top row white";
        EXPECT_LE(RowMean(image, 63, c), 3.0) << "bottom row black";
        // Rows 31 and 32 sit either side of the middle, so their mean should be about half of 255.
        EXPECT_NEAR((RowMean(image, 31, c) + RowMean(image, 32, c)) / 2, 128.0, 2.0) << "middle";
    }
    EXPECT_MATCHES_GOLDEN(image, "colour_layer_gradient");
}

}  // namespace
}  // namespace kite
