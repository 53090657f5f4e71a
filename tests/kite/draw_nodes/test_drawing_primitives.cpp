// The immediate drawing primitives: what each hands GL (mode, vertex count,
// vertices, "u_color" and "u_pointSize"), the draw counters, colour state
// that persists across calls and is left alone by the solid shapes, the
// shader looked up again after ccDrawInit, and bad counts from scripts
// reported and drawn as nothing. Values are read back through the GL call
// counter and glGetUniformfv, pixels only where binding state matters.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionCatmullRom.h"
#include "kite/draw_nodes/CCDrawNode.h"
#include "kite/draw_nodes/CCDrawingPrimitives.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_scene_test.h"

namespace kite {
namespace {

struct Xy {
    float x, y;
};

class DrawPrimitivesTest : public test::GLSceneTest {
protected:
    // Each test starts from the same drawing state: content scale 1, the primitives initialised,
    // opaque white, point size 1 and zeroed GL call counts.
    void SetUp() override {
        GLSceneTest::SetUp();
        // The rest of the set-up calls into the director and GL, so it runs only when the base
        // set-up neither skipped nor failed.
        if (IsSkipped() || HasFatalFailure()) return;
        director->setContentScaleFactor(1.0f);
        ccDrawInit();
        ccDrawColor4F(1, 1, 1, 1);
        ccPointSize(1);
        // Counts are reset last so that the set-up's own GL calls are not counted against any
        // test.
        test::ResetGLCallCounts();
    }

    // Looked up again on every call, so after the shader cache is purged and reloaded this gives
    // the new program rather than one remembered from before.
    static GLuint Program() {
        return CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor)->getProgram();
    }
    // Four floats are read because u_color is a vec4, then cut to n, so Uniform("u_pointSize", 1)
    // gives one value; the -1 fill stays in any slot GL did not write.
    static std::vector<float> Uniform(const char* name, int n) {
        std::vector<float> v(4, -1.0f);
        glGetUniformfv(Program(), glGetUniformLocation(Program(), name), v.data());
        v.resize(n);
        return v;
    }
    // The vertices of the last draw, from the client array it pointed at.
    static std::vector<Xy> LastVertices() {
        // Each recorded vertex must be two tightly packed floats. The count is taken from the last
        // glDrawArrays call, so the pointer and the count must come from the same draw.
        const test::AttribPointerCall& p = test::LastAttribPointer(kCCVertexAttrib_Position);
        EXPECT_EQ(p.size, 2);
        EXPECT_EQ(p.type, static_cast<GLenum>(GL_FLOAT));
        EXPECT_EQ(p.stride, 0);
        const float* f = static_cast<const float*>(p.pointer);
        std::vector<Xy> out;
        for (GLsizei i = 0; i < test::LastDrawArrays().count; ++i) out.push_back({f[2 * i], f[2 * i + 1]});
        return out;
    }
    // Counts only error-level lines; tests compare the count before and after one call, so earlier
    // lines do not matter.
    static int ErrorLines(const test::LogCapture& log) {
        int n = 0;
        for (const auto& line : log.Lines()) n += line.level == kLogError;
        return n;
    }
};

void ExpectColour(const std::vector<float>& got, float r, float g, float b, float a) {
    // ASSERT leaves only this helper on a wrong size, so the indexing below never reads past the
    // vector and the calling test goes on.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_FLOAT_EQ(got[0], r);
    EXPECT_FLOAT_EQ(got[1], g);
    EXPECT_FLOAT_EQ(got[2], b);
    EXPECT_FLOAT_EQ(got[3], a);
}

// ccDrawColor4B maps bytes to floats over 255, so red at alpha 128 is read back as (1, 0, 0,
// 0.502). Solid shapes load their own green into u_color for their draw.
TEST_F(DrawPrimitivesTest, ColourPersistsAndSolidShapesSendTheirOwn) {
    ccDrawColor4B(255, 0, 0, 128);
    const CCPoint tri[3] = {CCPoint(0, 0), CCPoint(4, 0), CCPoint(0, 4)};
    struct Step {
        const char* name;
        std::function<void()> draw;
        bool solid;
    } steps[] = {
        {"line", [] { ccDrawLine(CCPoint(0, 0), CCPoint(5, 5)); }, false},
        {"solid poly", [&] { ccDrawSolidPoly(tri, 3, ccc4f(0, 1, 0, 1)); }, true},
        {"rect", [] { ccDrawRect(CCPoint(0, 0), CCPoint(5, 5)); }, false},
        {"solid rect", [] { ccDrawSolidRect(CCPoint(0, 0), CCPoint(5, 5), ccc4f(0, 1, 0, 1)); }, true},
        {"point", [] { ccDrawPoint(CCPoint(1, 1)); }, false},
        {"circle", [] { ccDrawCircle(CCPoint(0, 0), 4, 0, 8, false); }, false},
    };
    // Each solid step is followed by a non-solid one. The red expected after it fails if a solid
    // shape replaced the colour kept between calls.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.draw();
        if (s.solid)
            ExpectColour(Uniform("u_color", 4), 0, 1, 0, 1);
        else
            ExpectColour(Uniform("u_color", 4), 1, 0, 0, 128 / 255.0f);
    }
}

// Vertex counts are segments + 1 for curves: a 32-segment circle gives 33, or 34 with the line to
// the centre; Bezier 7 → 8 and 9 → 10; spline 4 → 5 and 6 → 7. A rect is four separate two-vertex
// GL_LINES draws.
TEST_F(DrawPrimitivesTest, ModesCountsAndDrawCounters) {
    const CCPoint three[3] = {CCPoint(0, 0), CCPoint(10, 0), CCPoint(5, 8)};
    CCPointArray* spline = CCPointArray::create(2);
    spline->addControlPoint(CCPoint(0, 0));
    spline->addControlPoint(CCPoint(10, 0));
    struct Case {
        const char* name;
        std::function<void()> draw;
        GLenum mode;
        GLsizei count;
        unsigned draws;
    } cases[] = {
        {"point", [] { ccDrawPoint(CCPoint(1, 2)); }, GL_POINTS, 1, 1},
        {"points", [&] { ccDrawPoints(three, 3); }, GL_POINTS, 3, 1},
        {"line", [] { ccDrawLine(CCPoint(0, 0), CCPoint(1, 1)); }, GL_LINES, 2, 1},
        {"rect is four lines", [] { ccDrawRect(CCPoint(0, 0), CCPoint(4, 4)); }, GL_LINES, 2, 4},
        {"solid rect", [] { ccDrawSolidRect(CCPoint(0, 0), CCPoint(4, 4), ccc4f(1, 1, 1, 1)); }, GL_TRIANGLE_FAN,
         4, 1},
        {"open poly", [&] { ccDrawPoly(three, 3, false); }, GL_LINE_STRIP, 3, 1},
        {"closed poly", [&] { ccDrawPoly(three, 3, true); }, GL_LINE_LOOP, 3, 1},
        {"solid poly", [&] { ccDrawSolidPoly(three, 3, ccc4f(1, 1, 1, 1)); }, GL_TRIANGLE_FAN, 3, 1},
        {"circle", [] { ccDrawCircle(CCPoint(0, 0), 5, 0, 32, false); }, GL_LINE_STRIP, 33, 1},
        {"circle to centre", [] { ccDrawCircle(CCPoint(0, 0), 5, 0, 32, true); }, GL_LINE_STRIP, 34, 1},
        {"quad bezier", [] { ccDrawQuadBezier(CCPoint(0, 0), CCPoint(1, 5), CCPoint(2, 0), 7); }, GL_LINE_STRIP, 8, 1},
        {"cubic bezier", [] { ccDrawCubicBezier(CCPoint(0, 0), CCPoint(1, 5), CCPoint(2, 5), CCPoint(3, 0), 9); },
         GL_LINE_STRIP, 10, 1},
        {"cardinal", [&] { ccDrawCardinalSpline(spline, 0.2f, 4); }, GL_LINE_STRIP, 5, 1},
        {"catmull-rom", [&] { ccDrawCatmullRom(spline, 6); }, GL_LINE_STRIP, 7, 1},
        {"colour and size set nothing", [] {
             ccDrawColor4F(1, 1, 1, 1);
             ccDrawColor4B(1, 2, 3, 4);
             ccPointSize(2);
             ccDrawInit();
         },
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetGLCallCounts();
        // Both global counters add up across the whole run, so they are sampled here. Each must
        // rise by exactly the number of glDrawArrays calls.
        const unsigned draws = g_uNumberOfDraws, child = g_uNumberOfChildDraws;
        c.draw();
        EXPECT_EQ(test::GLCallCount(test::kGLDrawArrays), c.draws);
        EXPECT_EQ(g_uNumberOfDraws - draws, c.draws);
        EXPECT_EQ(g_uNumberOfChildDraws - child, c.draws);
        // The last case draws nothing, so there is no last draw to inspect.
        if (c.draws == 0) continue;
        EXPECT_EQ(test::LastDrawArrays().mode, c.mode);
        EXPECT_EQ(test::LastDrawArrays().count, c.count);
    }
}

TEST_F(DrawPrimitivesTest, CurveVertices) {
    // Circle: vertex 0 at the start angle, vertex 32 back on it, 33 the centre.
    ccDrawCircle(CCPoint(3, 4), 5, 0.5f, 32, true);
    std::vector<Xy> v = LastVertices();
    ASSERT_EQ(v.size(), 34u);
    // The start vertex is 3 + 5·cos 0.5 ≈ 7.388. Vertex 32 is checked with a looser tolerance
    // because its angle has gone a full turn further in float.
    EXPECT_NEAR(v[0].x, 3 + 5 * std::cos(0.5f), 1e-5);
    EXPECT_NEAR(v[0].y, 4 + 5 * std::sin(0.5f), 1e-5);
    EXPECT_NEAR(v[32].x, v[0].x, 1e-4);
    EXPECT_NEAR(v[32].y, v[0].y, 1e-4);
    EXPECT_EQ(v[33].x, 3.0f);
    EXPECT_EQ(v[33].y, 4.0f);

    // Ellipse 2:1: twice as wide as high.
    ccDrawCircle(CCPoint(0, 0), 5, 0, 4, false, 2, 1);
    v = LastVertices();
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[0].x, 10, 1e-5);
    EXPECT_NEAR(v[1].y, 5, 1e-5);
    EXPECT_NEAR(v[2].x, -10, 1e-4);

    // One Bezier segment: exactly origin and destination.
    ccDrawQuadBezier(CCPoint(1, 2), CCPoint(50, 50), CCPoint(7, 9), 1);
    v = LastVertices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].x, 1.0f);
    EXPECT_EQ(v[0].y, 2.0f);
    EXPECT_EQ(v[1].x, 7.0f);
    EXPECT_EQ(v[1].y, 9.0f);
    // Many segments still end exactly on the destination.
    ccDrawCubicBezier(CCPoint(0, 0), CCPoint(1, 3), CCPoint(2, 3), CCPoint(3.3f, 0.7f), 7);
    v = LastVertices();
    // Exact equality: a last vertex carrying rounding error from seven steps of the formula would
    // fail here.
    EXPECT_EQ(v.back().x, 3.3f);
    EXPECT_EQ(v.back().y, 0.7f);

    // Two-point spline, 4 segments: the time runs over two pieces, so the
    // curve reaches the last point at half time, swings past it (the point
    // before it still pulls) and comes back; before the first point the
    // index wraps and the array gives its last point.
    CCPointArray* spline = CCPointArray::create(2);
    spline->addControlPoint(CCPoint(0, 0));
    spline->addControlPoint(CCPoint(8, 4));
    // With tension 0.5, the 5 vertices sit at times 0, 0.25, 0.5, 0.75 and 1 of the curve.
    ccDrawCardinalSpline(spline, 0.5f, 4);
    v = LastVertices();
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[0].x, 0, 1e-5);
    EXPECT_NEAR(v[0].y, 0, 1e-5);
    for (int i : {2, 4}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, 8, 1e-5);
        EXPECT_NEAR(v[i].y, 4, 1e-5);
    }
    EXPECT_GT(v[3].x, 8.0f);
    EXPECT_GT(v[1].x, 0.0f);
    EXPECT_LT(v[1].x, 8.0f);
    // The log is searched for any message naming CCPointArray.
    EXPECT_FALSE(log.Contains("CCPointArray")) << "the wrapped index is clamped quietly";
}

// The scale in force when ccPointSize is called is applied then: 3 × 2 = 6. Setting the scale back
// to 1 afterwards does not change it. The later size 4 at scale 1 stays 4, and ccDrawPoints
// uploads it too.
TEST_F(DrawPrimitivesTest, PointSizeFollowsTheContentScaleFactorWhenSet) {
    director->setContentScaleFactor(2.0f);
    ccPointSize(3);
    director->setContentScaleFactor(1.0f);
    ccDrawPoint(CCPoint(0, 0));
    EXPECT_FLOAT_EQ(Uniform("u_pointSize", 1)[0], 6.0f);
    const CCPoint two[2] = {CCPoint(0, 0), CCPoint(1, 1)};
    ccPointSize(4);
    ccDrawPoints(two, 2);
    EXPECT_FLOAT_EQ(Uniform("u_pointSize", 1)[0], 4.0f);
}

// Purging and reloading replaces the cached program. ccDrawInit must take up the new one, and the
// colour set afterwards must land in that program's u_color.
TEST_F(DrawPrimitivesTest, LooksTheProgramUpAgainAfterDrawInit) {
    ccDrawColor4F(0, 0, 1, 1);
    ccDrawLine(CCPoint(0, 0), CCPoint(1, 1));
    const GLuint before = Program();
    CCShaderCache::purgeSharedShaderCache();
    CCShaderCache::sharedShaderCache()->loadDefaultShaders();
    ccDrawInit();
    ccDrawColor4F(0, 1, 0, 1);
    ccDrawLine(CCPoint(0, 0), CCPoint(1, 1));
    EXPECT_NE(Program(), before);
    ExpectColour(Uniform("u_color", 4), 0, 1, 0, 1);
}

// Client-side vertices must not be read as an offset into whatever buffer
// or vertex array a node left bound.
TEST_F(DrawPrimitivesTest, DrawsFromClientMemoryWhateverIsBound) {
    CCDrawNode* node = CCDrawNode::create();
    ASSERT_NE(node, nullptr);
    node->drawDot(CCPoint(20, 20), 2, ccc4f(1, 1, 1, 1));
    Clear(0, 0, 0);
    node->visit();  // leaves its vertex array bound
    GLuint other = 0;
    glGenBuffers(1, &other);
    glBindBuffer(GL_ARRAY_BUFFER, other);
    const float junk[8] = {100, 100, 100, 100, 100, 100, 100, 100};
    glBufferData(GL_ARRAY_BUFFER, sizeof(junk), junk, GL_STATIC_DRAW);

    ccDrawSolidRect(CCPoint(-10, -10), CCPoint(10, 10), ccc4f(0, 1, 0, 1));
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    // The primitive leaves no array buffer bound after it draws.
    EXPECT_EQ(bound, 0);
    const RGBAImage image = Capture();
    // Four bytes per pixel: column 32 of row 32 of the 64-wide capture.
    const uint8_t* centre = &image.pixels[(32 * image.width + 32) * 4];
    EXPECT_EQ(centre[0], 0);
    EXPECT_EQ(centre[1], 255) << "the rectangle was drawn from its own points";
    glDeleteBuffers(1, &other);
}

// UINT_MAX stands for -1 arriving from a script. For the cubic Bezier, segments + 1 wraps to 0.
TEST_F(DrawPrimitivesTest, BadCountsAreReportedAndDrawNothing) {
    const CCPoint one[1] = {CCPoint(0, 0)};
    CCPointArray* empty = CCPointArray::create(0);
    struct Case {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"circle of 0", [] { ccDrawCircle(CCPoint(0, 0), 5, 0, 0, true); }},
        {"circle of 65537", [] { ccDrawCircle(CCPoint(0, 0), 5, 0, kMaxDrawSegments + 1, true); }},
        {"circle of -1 from a script", [] { ccDrawCircle(CCPoint(0, 0), 5, 0, UINT_MAX, true, 1, 1); }},
        {"quad bezier of 0", [] { ccDrawQuadBezier(CCPoint(0, 0), CCPoint(1, 1), CCPoint(2, 0), 0); }},
        {"cubic bezier wrapping", [] {
             ccDrawCubicBezier(CCPoint(0, 0), CCPoint(1, 1), CCPoint(2, 1), CCPoint(3, 0), UINT_MAX);
         }},
        {"spline of 0", [&] {
             CCPointArray* a = CCPointArray::create(1);
             a->addControlPoint(CCPoint(1, 1));
             ccDrawCardinalSpline(a, 0.5f, 0);
         }},
        {"null spline", [] { ccDrawCatmullRom(nullptr, 8); }},
        {"empty spline", [&] { ccDrawCatmullRom(empty, 8); }},
        {"null points", [] { ccDrawPoints(nullptr, 3); }},
        {"no points", [&] { ccDrawPoints(one, 0); }},
        {"null poly", [] { ccDrawPoly(nullptr, 3, true); }},
        {"empty solid poly", [&] { ccDrawSolidPoly(one, 0, ccc4f(1, 1, 1, 1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetGLCallCounts();
        const int errors = ErrorLines(log);
        const unsigned draws = g_uNumberOfDraws;
        c.draw();
        // Exactly one error each: a refusal must be reported, and reported only once.
        EXPECT_EQ(ErrorLines(log) - errors, 1);
        EXPECT_EQ(test::GLCallCount(test::kGLDrawArrays), 0u);
        EXPECT_EQ(g_uNumberOfDraws, draws);
    }
    // One point is a fine polygon of one vertex.
    test::ResetGLCallCounts();
    // A single vertex is accepted by ccDrawPoly and drawn as one vertex.
    ccDrawPoly(one, 1, false);
    EXPECT_EQ(test::LastDrawArrays().count, 1);
}

}  // namespace
}  // namespace kite
