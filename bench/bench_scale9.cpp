// Frames of nine-slice sprites on the headless context against a raw GLES2
// reference doing the same drawing in the same run.
//
//   BM_Scale9/N        N nine-slice sprites of one 90 x 60 texture (each its
//                      own batch node of nine pieces: N draws), every one
//                      resized every frame, so each frame lays all of them
//                      out again, rewrites their quads and draws.
//   BM_Scale9Static/N  the same N sprites, never changed after the first
//                      frames: visit and draw only.
//   Reference          its own shader over the same texture and blend; the
//                      9 N quads of the same layout (sizes computed the same
//                      way each frame) written into one vertex buffer each
//                      frame, then N glDrawElements of nine quads each.
//
// An engine frame is the resizing (setContentSize on every sprite, or
// nothing) and one director main loop (clear, scheduler, visit with the
// layouts, draw, pool drain); both frames end with glFinish and are timed on
// the steady clock, and the iteration's own time is the engine frame.
// Counters, per frame: frame_ms, raw_ms, ratio (frame_ms / raw_ms), draws
// (the engine's GL draw calls: N) and layout_us, the thread CPU time spent
// in the sprites' layouts.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/gl_stage.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/textures/CCTexture2D.h"
#include "tests/support/gl_call_counter.h"

namespace {

using namespace kite;
using extension::CCScale9Sprite;
using Clock = std::chrono::steady_clock;

constexpr int kViewWidth = 960;
constexpr int kViewHeight = 640;
constexpr int kImageWidth = 90;
constexpr int kImageHeight = 60;
// The default cut of a 90 x 60 image: corners of 30 x 20.
constexpr float kCapWidth = 30;
constexpr float kCapHeight = 20;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long long ThreadCpuNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The layouts' CPU time, summed by the sprites below.
long long g_layoutNs = 0;

// A nine-slice sprite whose layout is timed: it runs the layout itself
// before the sprite's visit, which then finds nothing to lay out.
class TimedScale9 : public CCScale9Sprite {
public:
    void visit() override {
        if (m_positionsDirty) {
            const long long t0 = ThreadCpuNs();
            updatePositions();
            m_positionsDirty = false;
            g_layoutNs += ThreadCpuNs() - t0;
        }
        CCScale9Sprite::visit();
    }
};

// Where sprite i sits and what size it has in frame f: a grid over the
// view, sizes cycling between a little above the caps and twice that.
CCPoint Place(int i) {
    return CCPoint(-kViewWidth / 2.0f + 10 + 38.0f * float(i % 25), -kViewHeight / 2.0f + 10 + 31.0f * float(i / 25));
}
CCSize SizeAt(int i, int frame) {
    return CCSize(70.0f + float((frame + i) % 40), 45.0f + float((frame + 2 * i) % 24));
}

GLuint Compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The reference: a program of its own; each frame the nine quads of every
// sprite from its size, one buffer upload, one draw a sprite.
class RawScale9 {
public:
    RawScale9(CCTexture2D* texture, int n) : m_texture(texture->getName()), m_n(n), m_quads(size_t(n) * 9) {
        const char* vertex =
            "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;\n"
            "uniform mat4 u_mvp; varying vec4 v_color; varying vec2 v_texCoord;\n"
            "void main() { gl_Position = u_mvp * a_position; v_color = a_color; v_texCoord = a_texCoord; }\n";
        const char* fragment =
            "precision mediump float; varying vec4 v_color; varying vec2 v_texCoord; uniform sampler2D u_texture;\n"
            "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }\n";
        m_program = glCreateProgram();
        glAttachShader(m_program, Compile(GL_VERTEX_SHADER, vertex));
        glAttachShader(m_program, Compile(GL_FRAGMENT_SHADER, fragment));
        glBindAttribLocation(m_program, 0, "a_position");
        glBindAttribLocation(m_program, 1, "a_color");
        glBindAttribLocation(m_program, 2, "a_texCoord");
        glLinkProgram(m_program);
        m_mvp = glGetUniformLocation(m_program, "u_mvp");
        kmGLGetMatrix(KM_GL_PROJECTION, &m_projection);

        std::vector<GLushort> indices(m_quads.size() * 6);
        for (size_t q = 0; q < m_quads.size(); ++q) {
            const GLushort v = static_cast<GLushort>(q * 4);
            const GLushort quad[6] = {v, GLushort(v + 1), GLushort(v + 2), GLushort(v + 3), GLushort(v + 2),
                                      GLushort(v + 1)};
            std::copy(quad, quad + 6, &indices[q * 6]);
        }
        glGenBuffers(2, m_buffers);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~RawScale9() {
        glDeleteBuffers(2, m_buffers);
        ccGLDeleteProgram(m_program);
    }

    void Frame(int frame) {
        const ccColor4B white = {255, 255, 255, 255};
        // Column and row edges in the image (u, v) and on screen (x, y).
        const float us[4] = {0, kCapWidth / kImageWidth, 1 - kCapWidth / kImageWidth, 1};
        const float vs[4] = {1, 1 - kCapHeight / kImageHeight, kCapHeight / kImageHeight, 0};
        for (int i = 0; i < m_n; ++i) {
            const CCPoint at = Place(i);
            const CCSize size = SizeAt(i, frame);
            const float xs[4] = {at.x, at.x + kCapWidth, at.x + size.width - kCapWidth, at.x + size.width};
            const float ys[4] = {at.y, at.y + kCapHeight, at.y + size.height - kCapHeight, at.y + size.height};
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                    ccV3F_C4B_T2F_Quad& q = m_quads[size_t(i) * 9 + size_t(row) * 3 + size_t(column)];
                    q.bl = {{xs[column], ys[row], 0}, white, {us[column], vs[row]}};
                    q.br = {{xs[column + 1], ys[row], 0}, white, {us[column + 1], vs[row]}};
                    q.tl = {{xs[column], ys[row + 1], 0}, white, {us[column], vs[row + 1]}};
                    q.tr = {{xs[column + 1], ys[row + 1], 0}, white, {us[column + 1], vs[row + 1]}};
                }
            }
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ccGLBindVAO(0);
        ccGLUseProgram(m_program);
        glUniformMatrix4fv(m_mvp, 1, GL_FALSE, m_projection.mat);
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ccGLBindTexture2D(m_texture);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_quads.size() * sizeof(ccV3F_C4B_T2F_Quad)), m_quads.data(),
                     GL_DYNAMIC_DRAW);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        const GLsizei stride = sizeof(ccV3F_C4B_T2F);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        // One draw a sprite, as the engine's batch nodes make them.
        for (int i = 0; i < m_n; ++i)
            glDrawElements(GL_TRIANGLES, 54, GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(size_t(i) * 54 * sizeof(GLushort)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
    }

private:
    GLuint m_texture;
    int m_n;
    GLuint m_program = 0;
    GLint m_mvp = -1;
    GLuint m_buffers[2] = {0, 0};
    kmMat4 m_projection;
    std::vector<ccV3F_C4B_T2F_Quad> m_quads;
};

// Nine cells of opaque colours, straight alpha.
CCTexture2D* MakeTexture() {
    std::vector<uint8_t> rgba(size_t(kImageWidth) * kImageHeight * 4);
    for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) {
            uint8_t* p = &rgba[size_t(y * kImageWidth + x) * 4];
            const int cell = (y / 20) * 3 + x / 30;
            p[0] = uint8_t(40 + cell * 24);
            p[1] = uint8_t(200 - cell * 16);
            p[2] = uint8_t(cell % 2 ? 220 : 60);
            p[3] = 255;
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, kImageWidth, kImageHeight,
                          CCSize(kImageWidth, kImageHeight));
    return texture;
}

void Run(benchmark::State& state, bool resize) {
    bench::PooledDirectorStage stage(kViewWidth, kViewHeight);
    if (!stage.Open(state)) return;
    test::SetGLCallTiming(false);
    const int n = static_cast<int>(state.range(0));
    CCTexture2D* texture = MakeTexture();
    {
        CCScene* scene = CCScene::create();
        std::vector<CCScale9Sprite*> sprites;
        for (int i = 0; i < n; ++i) {
            TimedScale9* sprite = new TimedScale9();
            sprite->initWithBatchNode(CCSpriteBatchNode::createWithTexture(texture, 9),
                                      CCRect(0, 0, kImageWidth, kImageHeight), CCRect());
            sprite->autorelease();
            sprite->setPosition(Place(i));
            sprite->setContentSize(SizeAt(i, 0));
            scene->addChild(sprite);
            sprites.push_back(sprite);
        }
        stage.director()->runWithScene(scene);
        RawScale9 raw(texture, n);
        int frame = 0;
        auto engineFrame = [&] {
            if (resize)
                for (int i = 0; i < n; ++i) sprites[size_t(i)]->setContentSize(SizeAt(i, frame));
            stage.director()->mainLoop();
            glFinish();
        };
        for (int i = 0; i < 3; ++i, ++frame) {  // the first frames sort, upload and lay out
            engineFrame();
            raw.Frame(resize ? frame : 0);
        }
        double frameMs = 0, rawMs = 0, draws = 0;
        g_layoutNs = 0;
        for (auto _ : state) {
            test::ResetGLCallCounts();
            const Clock::time_point t0 = Clock::now();
            engineFrame();
            const Clock::time_point t1 = Clock::now();
            draws += test::GLCallCount(test::kGLDrawArrays) + test::GLCallCount(test::kGLDrawElements);
            raw.Frame(resize ? frame : 0);
            const Clock::time_point t2 = Clock::now();
            frameMs += Ms(t1 - t0);
            rawMs += Ms(t2 - t1);
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            ++frame;
        }
        const double iterations = static_cast<double>(state.iterations());
        if (iterations > 0) {
            state.counters["frame_ms"] = frameMs / iterations;
            state.counters["raw_ms"] = rawMs / iterations;
            state.counters["ratio"] = rawMs > 0 ? frameMs / rawMs : 0;
            state.counters["draws"] = draws / iterations;
            state.counters["layout_us"] = static_cast<double>(g_layoutNs) / 1000.0 / iterations;
        }
    }
    texture->release();
    test::SetGLCallTiming(true);
}

void BM_Scale9(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_Scale9)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Scale9Static(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_Scale9Static)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
