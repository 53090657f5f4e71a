// What a grid effect costs a frame. BM_GridFrame draws a full-window colour
// layer under CCWaves3D (40 × 30 cells) on a 960 × 640 headless context: the
// effect's vertex update, the grab pass into the grid's texture and the blit
// of the mesh. In the same run a raw GLES2 reference does the same work by
// hand: one quad into a framebuffer texture, then the same mesh (positions,
// texture coordinates, indices copied from the grid) from client arrays.
// Both end with glFinish. Counters: frame_ms (engine), raw_ms (reference),
// ratio (engine ÷ reference) and update_us (the vertex update alone).
// BM_PlainFrame draws the layer without grid, for the grid's own cost.
#include <benchmark/benchmark.h>

#include "bench/grid_stage.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionGrid3D.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/effects/CCGrid.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/shaders/ccGLStateCache.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 960;
constexpr int kHeight = 640;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

using Stage = bench::GridStage;

GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

GLuint Program(const char* vertex, const char* fragment) {
    GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fragment));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texCoord");
    glLinkProgram(program);
    return program;
}

// The reference: the layer's quad into a texture, then the grid's mesh.
struct RawFrame {
    GLuint fbo = 0, texture = 0, colourProgram = 0, meshProgram = 0;
    GLint mvp = -1;
    std::vector<GLfloat> positions, texCoords;
    std::vector<GLushort> indices;

    explicit RawFrame(CCGrid3D* grid) {
        const ccGridSize size = grid->getGridSize();
        const int vertices = (size.x + 1) * (size.y + 1);
        for (int i = 0; i <= size.x; ++i) {
            for (int j = 0; j <= size.y; ++j) {
                ccVertex3F v = grid->vertex(ccg(i, j));
                positions.insert(positions.end(), {v.x, v.y, v.z});
            }
        }
        texCoords.assign(&grid->texCoordinates()[0].x, &grid->texCoordinates()[0].x + vertices * 2);
        indices.assign(grid->indices(), grid->indices() + size.x * size.y * 6);

        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        colourProgram = Program("attribute vec4 a_position; void main() { gl_Position = a_position; }",
                                "precision mediump float; void main() { gl_FragColor = vec4(0.2, 0.4, 0.8, 1.0); }");
        meshProgram = Program(
            "attribute vec4 a_position; attribute vec2 a_texCoord; uniform mat4 u_mvp; varying vec2 v_tc;"
            " void main() { gl_Position = u_mvp * a_position; v_tc = a_texCoord; }",
            "precision mediump float; varying vec2 v_tc; uniform sampler2D u_tex;"
            " void main() { gl_FragColor = texture2D(u_tex, v_tc); }");
        mvp = glGetUniformLocation(meshProgram, "u_mvp");
    }
    ~RawFrame() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &texture);
        glDeleteProgram(colourProgram);
        glDeleteProgram(meshProgram);
    }

    void Draw() {
        GLint outer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &outer);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glUseProgram(colourProgram);
        glEnableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outer));

        // World 0 .. W, 0 .. H centred on the view, as the director's 2D
        // projection places the mesh.
        const GLfloat sx = 2.0f / kWidth, sy = 2.0f / kHeight;
        const GLfloat matrix[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, -1.0f / 1024, 0, 0, 0, 0, 1};
        glUseProgram(meshProgram);
        glUniformMatrix4fv(mvp, 1, GL_FALSE, matrix);
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, positions.data());
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texCoords.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
        glFinish();
    }
};

void BM_GridFrame(benchmark::State& state, int columns, int rows) {
    Stage stage;
    if (!stage.Start(state)) return;
    const ccGridSize size = ccg(columns, rows);
    CCLayerColor* layer = CCLayerColor::create(ccc4(50, 100, 200, 255), kWidth, kHeight);
    layer->retain();
    CCWaves3D* waves = CCWaves3D::create(4, 20, size, 1);
    waves->retain();
    waves->startWithTarget(layer);
    waves->update(0.3f);
    CCGrid3D* grid = static_cast<CCGrid3D*>(waves->getActionGrid());
    RawFrame raw(grid);
    // The state cache believes what the engine set; the reference changes
    // GL behind its back, so it is reset before each engine frame.
    layer->visit();
    glFinish();

    double engine = 0, reference = 0, update = 0;
    float t = 0;
    for (auto _ : state) {
        t = t >= 1 ? 0 : t + 0.01f;
        ccGLInvalidateStateCache();
        Clock::time_point start = Clock::now();
        waves->update(t);
        update += Since(start);
        layer->visit();
        glFinish();
        engine += Since(start);

        start = Clock::now();
        raw.Draw();
        reference += Since(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = engine / n * 1e3;
    state.counters["raw_ms"] = reference / n * 1e3;
    state.counters["ratio"] = reference > 0 ? engine / reference : 0;
    state.counters["update_us"] = update / n * 1e6;
    waves->stop();
    waves->release();
    layer->release();
}
BENCHMARK_CAPTURE(BM_GridFrame, 40x30, 40, 30)->Unit(benchmark::kMillisecond);

void BM_PlainFrame(benchmark::State& state) {
    Stage stage;
    if (!stage.Start(state)) return;
    CCLayerColor* layer = CCLayerColor::create(ccc4(50, 100, 200, 255), kWidth, kHeight);
    layer->retain();
    double engine = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        layer->visit();
        glFinish();
        engine += Since(start);
    }
    state.counters["frame_ms"] = engine / static_cast<double>(state.iterations()) * 1e3;
    layer->release();
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond);

}  // namespace
