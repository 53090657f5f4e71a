// The draw node: vertex counts and growth of its buffer, the exact vertices
// of dots, segments and the three kinds of rectangle, one whole-capacity
// upload only when shapes changed, one draw a frame, bad polygons and a
// failed growth reported without touching the buffer, and the performance
// graph's moving dots. Buffers are read through the node's accessors, GL
// traffic through the GL call counter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/draw_nodes/CCDrawNode.h"
#include "kite/draw_nodes/PerformanceUI.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_scene_test.h"

namespace kite {
namespace {

// Expected position and texture coordinates of one vertex; colour is checked separately, once per
// table.
struct Expect {
    float x, y, u, v;
};
// Expected colour bytes, 0 to 255, shared by every vertex in a table.
struct Rgba {
    int r, g, b, a;
};

class DrawNodeTest : public test::GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        node = CCDrawNode::create();
        ASSERT_NE(node, nullptr);
        // Counting starts after the scene and node are set up, so each test sees only its own GL
        // calls.
        test::ResetGLCallCounts();
    }
    void TearDown() override {
        // Restores the default allocator so a test that failed before its own reset does not pass
        // the null-returning one on to the next test.
        CCDrawNode::setReallocFunction(nullptr);
        GLSceneTest::TearDown();
    }

    // Vertices [first, first + n) against a table of positions and texture
    // coordinates, all in one colour.
    void ExpectVertices(int first, const std::vector<Expect>& want, Rgba colour, float tolerance = 1e-5f) {
        // The whole range must lie within the vertex count; ASSERT ends the helper before anything
        // past it is read.
        ASSERT_LE(first + static_cast<int>(want.size()), node->getVertexCount());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "vertex " << first + i);
            const ccV2F_C4B_T2F& v = node->getVertices()[first + i];
            EXPECT_NEAR(v.vertices.x, want[i].x, tolerance);
            EXPECT_NEAR(v.vertices.y, want[i].y, tolerance);
            // Texture coordinates always use 1e-5; only positions take `tolerance`.
            EXPECT_NEAR(v.texCoords.u, want[i].u, 1e-5);
            EXPECT_NEAR(v.texCoords.v, want[i].v, 1e-5);
            EXPECT_EQ(v.colors.r, colour.r);
            EXPECT_EQ(v.colors.g, colour.g);
            EXPECT_EQ(v.colors.b, colour.b);
            EXPECT_EQ(v.colors.a, colour.a);
        }
    }
    // Counts error-level lines captured so far; tests compare the count before and after a call.
    int ErrorLines() const {
        int n = 0;
        for (const auto& line : log.Lines()) n += line.level == kLogError;
        return n;
    }

    CCDrawNode* node = nullptr;
};

TEST_F(DrawNodeTest, ShapesAppendTheirVertexCounts) {
    // A new node starts empty, with room for 512 vertices.
    EXPECT_EQ(node->getCapacity(), 512u);
    EXPECT_EQ(node->getVertexCount(), 0);
    const ccColor4F c = ccc4f(1, 1, 1, 1);
    node->drawDot(CCPoint(0, 0), 1, c);
    EXPECT_EQ(node->getVertexCount(), 6);
    node->drawSegment(CCPoint(0, 0), CCPoint(1, 0), 1, c);
    // A segment adds 18 vertices, a rectangle 30, and this five-point polygon with border width 0
    // adds 39.
    EXPECT_EQ(node->getVertexCount(), 6 + 18);
    node->drawRectangle(CCRect(0, 0, 1, 1), c, 1, c);
    EXPECT_EQ(node->getVertexCount(), 6 + 18 + 30);
    const CCPoint pentagon[5] = {CCPoint(0, 0), CCPoint(2, 0), CCPoint(3, 2), CCPoint(1, 3), CCPoint(-1, 2)};
    node->drawPolygon(pentagon, 5, c, 0, c);
    EXPECT_EQ(node->getVertexCount(), 6 + 18 + 30 + 39);
}

TEST_F(DrawNodeTest, GrowsByTheLargerOfCapacityAndRequestKeepingContents) {
    // 85 dots at 6 vertices each make 510, which still fits in 512.
    for (int i = 0; i < 85; ++i) node->drawDot(CCPoint(static_cast<float>(i), 0), 1, ccc4f(1, 0, 0, 1));
    ASSERT_EQ(node->getVertexCount(), 510);
    EXPECT_EQ(node->getCapacity(), 512u);
    node->drawDot(CCPoint(0, 0), 1, ccc4f(1, 1, 1, 1));
    // The 86th dot needs 516, so capacity grows by the larger of the current 512 and the 6
    // requested, to 1024.
    EXPECT_EQ(node->getCapacity(), 1024u);
    EXPECT_EQ(node->getVertexCount(), 516);
    // Vertex 6 × 84 = 504 is corner a of the dot at x = 84 with radius 1, so its x is 83.
    EXPECT_FLOAT_EQ(node->getVertices()[6 * 84].vertices.x, 83.0f) << "old shapes kept";

    CCDrawNode* other = CCDrawNode::create();
    ASSERT_TRUE(other->ensureCapacity(2000));
    // On a fresh node, 2000 beats 512, so capacity becomes 512 + 2000 = 2512.
    EXPECT_EQ(other->getCapacity(), 2512u);
    ASSERT_TRUE(other->ensureCapacity(2512));
    EXPECT_EQ(other->getCapacity(), 2512u) << "a request that fits changes nothing";
}

TEST_F(DrawNodeTest, UploadsWholeCapacityOnlyWhenChangedAndDrawsOnce) {
    node->drawDot(CCPoint(0, 0), 1, ccc4f(1, 1, 1, 1));
    struct Frame {
        const char* name;
        bool clearFirst;
        unsigned uploads;
        GLsizei drawn;
    } frames[] = {
        {"first frame", false, 1, 6},
        {"unchanged", false, 0, 6},
        {"cleared", true, 1, 0},
        {"unchanged after clear", false, 0, 0},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        if (f.clearFirst) node->clear();
        test::ResetGLCallCounts();
        // The global draw counters are read before visit, so the difference is this frame's count.
        const unsigned draws = g_uNumberOfDraws, child = g_uNumberOfChildDraws;
        node->visit();
        // Only the first frame and the frame after clear upload, each with one glBufferData of the
        // whole capacity: 512 vertices × 20 bytes, with no partial update.
        EXPECT_EQ(test::GLCallCount(test::kGLBufferData), f.uploads);
        EXPECT_EQ(test::GLCallCount(test::kGLBufferSubData), 0u);
        EXPECT_EQ(test::GLBufferBytes(), f.uploads * 512u * 20u);
        EXPECT_EQ(test::GLCallCount(test::kGLDrawArrays), 1u);
        EXPECT_EQ(test::LastDrawArrays().mode, static_cast<GLenum>(GL_TRIANGLES));
        // After clear, the draw call still happens, with a count of 0.
        EXPECT_EQ(test::LastDrawArrays().count, f.drawn);
        EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
        EXPECT_EQ(g_uNumberOfChildDraws - child, 1u);
    }
    EXPECT_EQ(node->getCapacity(), 512u) << "clear keeps the buffer";
    GLint bound = -1;
    // visit leaves no array buffer bound.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(DrawNodeTest, DotCornersAndColourBytes) {
    // 0.5 x 255 = 127.5 truncates to 127; out-of-range channels saturate.
    node->drawDot(CCPoint(3, 4), 2, ccc4f(0.5f, 1, 0.999f, 7));
    // Centre (3, 4) with radius 2 puts the corners at (1, 2) to (5, 6), with texture coordinates
    // of −1 or 1 on each axis, in triangles a b c and a c d.
    ExpectVertices(0,
                   {{1, 2, -1, -1}, {1, 6, -1, 1}, {5, 6, 1, 1},  // a b c
                    {1, 2, -1, -1}, {5, 6, 1, 1}, {5, 2, 1, -1}},  // a c d
                   {127, 255, 254, 255});
}

TEST_F(DrawNodeTest, SegmentVertices) {
    // (0, 0) -> (10, 0), radius 2: n = (0, 1), t = (-1, 0).
    node->drawSegment(CCPoint(0, 0), CCPoint(10, 0), 2, ccc4f(0, 0, 1, 1));
    // The caps reach one radius past each end, to x = 12 and x = −2, with u = ±1 there and 0 along
    // the body; v is −1 on the y = −2 side and 1 on the y = 2 side.
    ExpectVertices(0,
                   {
                       {12, -2, 1, -1}, {12, 2, 1, 1},  {10, -2, 0, -1},   // end cap
                       {10, 2, 0, 1},   {12, 2, 1, 1},  {10, -2, 0, -1},   // end cap
                       {10, 2, 0, 1},   {0, -2, 0, -1}, {10, -2, 0, -1},   // body
                       {10, 2, 0, 1},   {0, -2, 0, -1}, {0, 2, 0, 1},      // body
                       {-2, -2, -1, -1}, {0, -2, 0, -1}, {0, 2, 0, 1},     // start cap
                       {-2, -2, -1, -1}, {-2, 2, -1, 1}, {0, 2, 0, 1},     // start cap
                   },
                   {0, 0, 255, 255});
}

TEST_F(DrawNodeTest, RectangleWithBorderFillsToTheCornersAndBandsEachEdge) {
    node->drawRectangle(CCRect(0, 0, 10, 10), ccc4f(1, 0, 0, 1), 1, ccc4f(1, 1, 1, 1));
    ASSERT_EQ(node->getVertexCount(), 30);
    // The fill reaches exactly the rectangle's corners, in the fill colour, with zero texture
    // coordinates.
    ExpectVertices(0, {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}},
                   {255, 0, 0, 255});
    // Bottom edge: from one unit outside (y = -1) to one inside (y = 1), and
    // one unit along each axis at the corners.
    ExpectVertices(6,
                   {{-1, -1, 0, -1}, {11, -1, 0, -1}, {9, 1, 0, 1}, {-1, -1, 0, -1}, {1, 1, 0, 1}, {9, 1, 0, 1}},
                   {255, 255, 255, 255});
    // Left edge (the last), from (0, 10) back to (0, 0): normal (1, 0).
    ExpectVertices(24,
                   {{-1, 11, -1, 0}, {-1, -1, -1, 0}, {1, 1, 1, 0}, {-1, 11, -1, 0}, {1, 9, 1, 0}, {1, 1, 1, 0}},
                   {255, 255, 255, 255});
}

TEST_F(DrawNodeTest, RectangleWithoutBorderGrowsByHalfAUnit) {
    node->drawRectangle(CCRect(0, 0, 10, 10), ccc4f(0, 1, 0, 1), 0, ccc4f(1, 1, 1, 1));
    ASSERT_EQ(node->getVertexCount(), 30);
    const Rgba green = {0, 255, 0, 255};
    // Without a border, the fill spreads 0.5 beyond each side, from −0.5 to 10.5.
    ExpectVertices(0,
                   {{-0.5f, -0.5f, 0, 0}, {10.5f, -0.5f, 0, 0}, {10.5f, 10.5f, 0, 0},
                    {-0.5f, -0.5f, 0, 0}, {10.5f, 10.5f, 0, 0}, {-0.5f, 10.5f, 0, 0}},
                   green);
    // The first band runs from the grown edge, where v is 0, to 0.5 inside the rectangle, where v
    // is 1, in the fill colour.
    ExpectVertices(6,
                   {{-0.5f, -0.5f, 0, 0}, {10.5f, -0.5f, 0, 0}, {9.5f, 0.5f, 0, 1},
                    {-0.5f, -0.5f, 0, 0}, {0.5f, 0.5f, 0, 1}, {9.5f, 0.5f, 0, 1}},
                   green);
}

TEST_F(DrawNodeTest, TransparentFillHidesTheBorderToo) {
    // The border only counts when the fill is visible: everything comes out
    // in the transparent fill colour.
    node->drawRectangle(CCRect(0, 0, 10, 10), ccc4f(0, 0, 0, 0), 2, ccc4f(1, 1, 1, 1));
    ASSERT_EQ(node->getVertexCount(), 30);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const ccColor4B& c = node->getVertices()[i].colors;
        // Every channel of all 30 vertices is zero.
        EXPECT_EQ(c.r + c.g + c.b + c.a, 0);
    }
    EXPECT_FLOAT_EQ(node->getVertices()[0].vertices.x, -0.5f) << "grown as a fill without border";
}

TEST_F(DrawNodeTest, BadPolygonsAndFailedGrowthChangeNothing) {
    node->drawDot(CCPoint(1, 1), 1, ccc4f(1, 1, 1, 1));
    const CCPoint two[2] = {CCPoint(0, 0), CCPoint(5, 5)};
    const ccV2F_C4B_T2F* buffer = node->getVertices();
    struct Case {
        const char* name;
        const CCPoint* points;
        unsigned count;
    } cases[] = {{"null", nullptr, 4}, {"none", two, 0}, {"one", two, 1}, {"two", two, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int errors = ErrorLines();
        node->drawPolygon(c.points, c.count, ccc4f(1, 1, 1, 1), 1, ccc4f(1, 1, 1, 1));
        // A null pointer with count 4, and inputs of 0, 1 or 2 points, each log exactly one error.
        EXPECT_EQ(ErrorLines() - errors, 1);
        EXPECT_EQ(node->getVertexCount(), 6);
        EXPECT_EQ(node->getCapacity(), 512u);
    }

    // Fill to 510 of 512, then every kind of append needs a growth that fails.
    for (int i = 1; i < 85; ++i) node->drawDot(CCPoint(0, 0), 1, ccc4f(1, 1, 1, 1));
    ASSERT_EQ(node->getVertexCount(), 510);
    // From here every growth fails: the dot would need 516, the segment 528 and the rectangle 540,
    // all past 512.
    CCDrawNode::setReallocFunction([](void*, size_t) -> void* { return nullptr; });
    int errors = ErrorLines();
    node->drawDot(CCPoint(0, 0), 1, ccc4f(1, 1, 1, 1));
    node->drawSegment(CCPoint(0, 0), CCPoint(3, 0), 1, ccc4f(1, 1, 1, 1));
    node->drawRectangle(CCRect(0, 0, 3, 3), ccc4f(1, 1, 1, 1), 1, ccc4f(1, 1, 1, 1));
    EXPECT_EQ(ErrorLines() - errors, 3);
    EXPECT_EQ(node->getVertexCount(), 510);
    EXPECT_EQ(node->getCapacity(), 512u);
    // The buffer pointer is still the one read before any failure.
    EXPECT_EQ(node->getVertices(), buffer);
    EXPECT_FLOAT_EQ(node->getVertices()[0].vertices.x, 0.0f) << "first dot at (1, 1), radius 1";
    CCDrawNode::setReallocFunction(nullptr);
    // With the default allocator back, the same dot that failed now grows the node.
    node->drawDot(CCPoint(0, 0), 1, ccc4f(1, 1, 1, 1));
    EXPECT_EQ(node->getVertexCount(), 516) << "grows again once memory is back";
    node->visit();
}

TEST_F(DrawNodeTest, ZeroLengthSegmentAppendsHarmlessVertices) {
    node->drawSegment(CCPoint(4, 4), CCPoint(4, 4), 2, ccc4f(1, 1, 1, 1));
    // A zero-length segment still appends its 18 vertices, the first with a NaN x.
    EXPECT_EQ(node->getVertexCount(), 18);
    EXPECT_TRUE(std::isnan(node->getVertices()[0].vertices.x));
    Clear(0, 0, 0);
    node->visit();
    const RGBAImage image = Capture();
    // Every fourth byte, the red channel of each pixel, is checked; the cleared view stays black,
    // so the NaN vertices cover no pixel.
    for (size_t i = 0; i < image.pixels.size(); i += 4) ASSERT_EQ(image.pixels[i], 0) << "pixel " << i / 4;
}

TEST_F(DrawNodeTest, PerformanceGraphStepsItsSharedCounterAndMovesTwoDots) {
    // The step counter is shared by all graphs, so it is reset before this one is created.
    PerformanceUI::setStep(0);
    PerformanceUI* graph = PerformanceUI::create();
    ASSERT_NE(graph, nullptr);
    for (int i = 0; i < 502; ++i) graph->update(1 / 60.0f);
    EXPECT_EQ(PerformanceUI::getStep(), 1) << "501 passes 500 and starts over";
    // Two dots of six vertices each.
    ASSERT_EQ(graph->getVertexCount(), 12) << "cleared before every step";
    const ccV2F_C4B_T2F* v = graph->getVertices();
    // Corner a of each dot: centre minus the radius 5.
    EXPECT_FLOAT_EQ(v[0].vertices.x, 1 - 5.0f);
    EXPECT_FLOAT_EQ(v[0].vertices.y, 1 - 5.0f);
    EXPECT_EQ(v[0].colors.b, 255);
    EXPECT_EQ(v[0].colors.r + v[0].colors.g, 0);
    // The second dot's corner at (1 − 10, 0) puts its centre at (−4, 5); it is magenta.
    EXPECT_FLOAT_EQ(v[6].vertices.x, 1 - 5 - 5.0f);
    EXPECT_FLOAT_EQ(v[6].vertices.y, 5 - 5.0f);
    EXPECT_EQ(v[6].colors.r, 255);
    EXPECT_EQ(v[6].colors.g, 0);
    EXPECT_EQ(v[6].colors.b, 255);

    PerformanceUI* second = PerformanceUI::create();
    // One update of the second graph moves the shared step to 2, and its first dot follows,
    // centred at x = 2.
    second->update(0);
    EXPECT_EQ(PerformanceUI::getStep(), 2) << "one counter for every graph";
    EXPECT_FLOAT_EQ(second->getVertices()[0].vertices.x, 2 - 5.0f);
}

}  // namespace
}  // namespace kite
