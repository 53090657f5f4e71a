// Frames of the draw node and the drawing primitives on the headless context
// against a raw GLES2 reference doing the same drawing in the same run.
//
//   BM_DrawNodeDots/N  clear, N dots, one visit (as the performance graph
//                      draws). Reference: the same 6N vertices written into
//                      one reused buffer, the used part uploaded, one draw.
//   BM_Circles/1000    1,000 circles of 32 segments with ccDrawCircle.
//                      Reference: one draw per circle from a reused buffer.
//
// Each iteration times one engine frame and one reference frame, both ended
// by glFinish; the iteration's own time is the engine frame. Counters, per
// frame: frame_ms, raw_ms, ratio (frame_ms / raw_ms), draws (engine draw
// calls) and upload_bytes (bytes the engine handed to glBufferData: the
// draw node uploads its whole capacity, not only what the dots use).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/gl_stage.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/draw_nodes/CCDrawNode.h"
#include "kite/draw_nodes/CCDrawingPrimitives.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "linux/gl/GLContext.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr int kView = 256;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A headless context and a director with the 2D projection, for one run.
class Stage {
public:
    bool Open(benchmark::State& state) {
        m_context = bench::OpenDirectorStage(state, kView, kView, &m_director);
        if (!m_context) return false;
        ccDrawInit();
        return true;
    }
    ~Stage() {
        if (!m_director) return;
        CCPoolManager::purgePoolManager();
        m_director->end();
        m_director->mainLoop();
    }

private:
    std::unique_ptr<GLContext> m_context;
    CCDirector* m_director = nullptr;
};

struct Totals {
    double frameMs = 0;
    double rawMs = 0;
    double draws = 0;
    double uploadBytes = 0;

    void Report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        if (n == 0) return;
        state.counters["frame_ms"] = frameMs / n;
        state.counters["raw_ms"] = rawMs / n;
        state.counters["ratio"] = rawMs > 0 ? frameMs / rawMs : 0;
        state.counters["draws"] = draws / n;
        state.counters["upload_bytes"] = uploadBytes / n;
    }
};

float DotX(int i) { return static_cast<float>(i % 200 - 100); }
float DotY(int i) { return static_cast<float>(i / 200 % 200 - 100); }

void BM_DrawNodeDots(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    const int n = static_cast<int>(state.range(0));
    const ccColor4F colour = ccc4f(0.2f, 0.6f, 1.0f, 1.0f);
    CCDrawNode* node = CCDrawNode::create();
    node->retain();

    // Reference: the draw node's program and vertex layout, driven by hand.
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionLengthTexureColor);
    std::vector<ccV2F_C4B_T2F> vertices;
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    const ccColor4B bytes = {51, 153, 255, 255};
    auto rawFrame = [&] {
        vertices.resize(static_cast<size_t>(n) * 6);
        ccV2F_C4B_T2F* out = vertices.data();
        for (int i = 0; i < n; ++i) {
            const float x = DotX(i), y = DotY(i), r = 2;
            const ccV2F_C4B_T2F a = {{x - r, y - r}, bytes, {-1, -1}};
            const ccV2F_C4B_T2F b = {{x - r, y + r}, bytes, {-1, 1}};
            const ccV2F_C4B_T2F c = {{x + r, y + r}, bytes, {1, 1}};
            const ccV2F_C4B_T2F d = {{x + r, y - r}, bytes, {1, -1}};
            *out++ = a;
            *out++ = b;
            *out++ = c;
            *out++ = a;
            *out++ = c;
            *out++ = d;
        }
        ccGLBindVAO(0);
        glUseProgram(program->getProgram());
        program->setUniformsForBuiltins();
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(ccV2F_C4B_T2F)),
                     vertices.data(), GL_STREAM_DRAW);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        const GLsizei stride = sizeof(ccV2F_C4B_T2F);
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(8));
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(12));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
    };
    auto engineFrame = [&] {
        node->clear();
        for (int i = 0; i < n; ++i) node->drawDot(CCPoint(DotX(i), DotY(i)), 2, colour);
        node->visit();
        glFinish();
    };
    engineFrame();  // the first frames grow the buffers
    rawFrame();

    Totals totals;
    for (auto _ : state) {
        test::ResetGLCallCounts();
        const unsigned draws = g_uNumberOfDraws;
        const Clock::time_point t0 = Clock::now();
        engineFrame();
        const Clock::time_point t1 = Clock::now();
        totals.draws += g_uNumberOfDraws - draws;
        totals.uploadBytes += static_cast<double>(test::GLBufferBytes());
        rawFrame();
        const Clock::time_point t2 = Clock::now();
        totals.frameMs += Ms(t1 - t0);
        totals.rawMs += Ms(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    totals.Report(state);
    glDeleteBuffers(1, &vbo);
    node->release();
}
BENCHMARK(BM_DrawNodeDots)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Circles(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    const int n = static_cast<int>(state.range(0));
    constexpr unsigned kSegments = 32;
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    const GLint colourAt = glGetUniformLocation(program->getProgram(), "u_color");
    std::vector<ccVertex2F> ring(kSegments + 2);

    auto rawFrame = [&] {
        glUseProgram(program->getProgram());
        program->setUniformsForBuiltins();
        const GLfloat colour[4] = {1, 1, 1, 1};
        glUniform4fv(colourAt, 1, colour);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        const float coef = 6.2831855f / kSegments;
        for (int c = 0; c < n; ++c) {
            const float cx = DotX(c), cy = DotY(c);
            for (unsigned i = 0; i <= kSegments; ++i) {
                const float rads = static_cast<float>(i) * coef;
                ring[i] = ccVertex2F{3 * std::cos(rads) + cx, 3 * std::sin(rads) + cy};
            }
            glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, ring.data());
            glDrawArrays(GL_LINE_STRIP, 0, kSegments + 1);
        }
        glFinish();
    };
    auto engineFrame = [&] {
        ccDrawColor4F(1, 1, 1, 1);
        for (int c = 0; c < n; ++c) ccDrawCircle(CCPoint(DotX(c), DotY(c)), 3, 0, kSegments, false);
        glFinish();
    };
    engineFrame();
    rawFrame();

    Totals totals;
    for (auto _ : state) {
        test::ResetGLCallCounts();
        const unsigned draws = g_uNumberOfDraws;
        const Clock::time_point t0 = Clock::now();
        engineFrame();
        const Clock::time_point t1 = Clock::now();
        totals.draws += g_uNumberOfDraws - draws;
        totals.uploadBytes += static_cast<double>(test::GLBufferBytes());
        rawFrame();
        const Clock::time_point t2 = Clock::now();
        totals.frameMs += Ms(t1 - t0);
        totals.rawMs += Ms(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    totals.Report(state);
}
BENCHMARK(BM_Circles)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
