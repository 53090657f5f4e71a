// Frames of moving sprites on the headless context against a raw GLES2
// reference doing the same drawing in the same run.
//
//   BM_Batch/N      N sprites of one 32 x 32 texture, children of one batch
//                   node in a plain scene; every sprite moves every frame.
//   BM_GameScene/N  the same N sprites, as plain sprites in render group 60
//                   of a game scene (each drawn on its own), culled by the
//                   scene's sweep-and-prune set: 1,000 to 50,000, so the
//                   growth per sprite shows.
//   BM_GameSceneRotating/N  the same, every sprite also turning (its box,
//                   and so its culling box, changes size every frame).
//   Reference       its own shader, the same texture and blend, 96-byte
//                   quads built from the same motion into one vertex buffer
//                   rewritten each frame, one glDrawElements.
//
// An engine frame is the motion (setPosition on every sprite) and one
// director main loop (clear, scheduler, visit, draw, pool drain); both
// frames end with glFinish and are timed on the steady clock. The
// iteration's own time is the engine frame. Counters, per frame: frame_ms,
// raw_ms, ratio (frame_ms / raw_ms), draws (the engine's GL draw calls) and
// engine_us, the engine frame's main-thread time outside GL's entry points
// (the time inside them summed by the tests' GL call counter, glFinish
// included, and taken off), with engine_ns_per_sprite, the same per sprite,
// which shows how the engine's cost grows with the count. Where the GL time
// goes: finish_ms and raw_finish_ms, each frame's wait in glFinish (the
// rasteriser's work), and upload_ms, the engine frame's time in the buffer
// calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/gl_stage.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/textures/CCTexture2D.h"
#include "linux/gl/GLContext.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr int kViewWidth = 960;
constexpr int kViewHeight = 640;
constexpr int kSide = 32;  // texture and sprite side, in points

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A headless context and a director with the centred 2D projection (the
// world's origin in the middle of the view), for one run.
class Stage {
public:
    bool Open(benchmark::State& state) {
        m_context = bench::OpenDirectorStage(state, kViewWidth, kViewHeight, &m_director);
        if (!m_context) return false;
        return true;
    }
    CCDirector* director() { return m_director; }
    ~Stage() {
        if (!m_director) return;
        m_director->end();
        m_director->mainLoop();
        CCPoolManager::purgePoolManager();
    }

private:
    std::unique_ptr<GLContext> m_context;
    CCDirector* m_director = nullptr;
};

// Positions bouncing inside the view, the same for engine and reference.
class Motion {
public:
    explicit Motion(int n, bool rotating = false)
        : m_x(n), m_y(n), m_dx(n), m_dy(n), m_angle(n), m_spin(n) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> x(-kLimitX, kLimitX), y(-kLimitY, kLimitY), v(-3, 3), a(0, 360),
            spin(-6, 6);
        for (int i = 0; i < n; ++i) {
            m_x[i] = x(rng);
            m_y[i] = y(rng);
            m_dx[i] = v(rng);
            m_dy[i] = v(rng);
            if (rotating) {
                m_angle[i] = a(rng);
                m_spin[i] = spin(rng);
            }
        }
    }
    void Step() {
        for (size_t i = 0; i < m_x.size(); ++i) {
            m_x[i] += m_dx[i];
            m_y[i] += m_dy[i];
            m_angle[i] += m_spin[i];
            if (m_x[i] < -kLimitX || m_x[i] > kLimitX) m_dx[i] = -m_dx[i];
            if (m_y[i] < -kLimitY || m_y[i] > kLimitY) m_dy[i] = -m_dy[i];
        }
    }
    float X(size_t i) const { return m_x[i]; }
    float Y(size_t i) const { return m_y[i]; }
    // Degrees, clockwise as the node's rotation.
    float Angle(size_t i) const { return m_angle[i]; }
    size_t Count() const { return m_x.size(); }

private:
    static constexpr float kLimitX = kViewWidth / 2 - kSide;
    static constexpr float kLimitY = kViewHeight / 2 - kSide;
    std::vector<float> m_x, m_y, m_dx, m_dy, m_angle, m_spin;
};

GLuint Compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The reference: a program of its own over the texture, the quads of the
// motion written into one buffer each frame, one draw.
class RawSprites {
public:
    RawSprites(CCTexture2D* texture, int n) : m_texture(texture->getName()), m_quads(size_t(n)) {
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

        std::vector<GLushort> indices(size_t(n) * 6);
        for (int i = 0; i < n; ++i) {
            const GLushort v = static_cast<GLushort>(i * 4);
            const GLushort quad[6] = {v, GLushort(v + 1), GLushort(v + 2), GLushort(v + 3), GLushort(v + 2),
                                      GLushort(v + 1)};
            std::copy(quad, quad + 6, &indices[size_t(i) * 6]);
        }
        glGenBuffers(2, m_buffers);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~RawSprites() {
        glDeleteBuffers(2, m_buffers);
        ccGLDeleteProgram(m_program);
    }

    void Frame(Motion& motion) {
        motion.Step();
        const ccColor4B white = {255, 255, 255, 255};
        const float h = kSide / 2.0f;
        for (size_t i = 0; i < motion.Count(); ++i) {
            const float x = motion.X(i), y = motion.Y(i);
            ccV3F_C4B_T2F_Quad& q = m_quads[i];
            const float angle = motion.Angle(i);
            if (angle == 0) {
                q.tl = {{x - h, y + h, 0}, white, {0, 0}};
                q.bl = {{x - h, y - h, 0}, white, {0, 1}};
                q.tr = {{x + h, y + h, 0}, white, {1, 0}};
                q.br = {{x + h, y - h, 0}, white, {1, 1}};
                continue;
            }
            // Clockwise by the angle, as the node turns.
            const float radians = -angle * 3.14159265f / 180.0f;
            const float c = std::cos(radians) * h, s = std::sin(radians) * h;
            q.tl = {{x - c - s, y - s + c, 0}, white, {0, 0}};
            q.bl = {{x - c + s, y - s - c, 0}, white, {0, 1}};
            q.tr = {{x + c - s, y + s + c, 0}, white, {1, 0}};
            q.br = {{x + c + s, y + s - c, 0}, white, {1, 1}};
        }
        bench::DrawRawQuads(m_program, m_mvp, m_projection, GL_SRC_ALPHA, m_texture, m_buffers, m_quads);
    }

private:
    GLuint m_texture;
    GLuint m_program = 0;
    GLint m_mvp = -1;
    GLuint m_buffers[2] = {0, 0};
    kmMat4 m_projection;
    std::vector<ccV3F_C4B_T2F_Quad> m_quads;
};

// A 32 x 32 picture with straight alpha: blend (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
CCTexture2D* MakeTexture() {
    std::vector<uint8_t> rgba(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &rgba[size_t(y * kSide + x) * 4];
            p[0] = uint8_t(x * 8);
            p[1] = uint8_t(y * 8);
            p[2] = 128;
            p[3] = (x + y) % 7 == 0 ? 0 : 255;
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, kSide, kSide, CCSize(kSide, kSide));
    return texture;
}

struct Totals {
    double frameMs = 0;
    double rawMs = 0;
    double draws = 0;
    double engineUs = 0;
    double finishMs = 0;
    double rawFinishMs = 0;
    double uploadMs = 0;
    double sprites = 0;

    void Report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        if (n == 0) return;
        state.counters["frame_ms"] = frameMs / n;
        state.counters["raw_ms"] = rawMs / n;
        state.counters["ratio"] = rawMs > 0 ? frameMs / rawMs : 0;
        state.counters["draws"] = draws / n;
        state.counters["engine_us"] = engineUs / n;
        state.counters["engine_ns_per_sprite"] = sprites > 0 ? engineUs * 1000 / n / sprites : 0;
        state.counters["finish_ms"] = finishMs / n;
        state.counters["raw_finish_ms"] = rawFinishMs / n;
        state.counters["upload_ms"] = uploadMs / n;
    }
};

// Runs the iterations: the engine frame (motion, main loop, glFinish), then
// the reference frame.
void Run(benchmark::State& state, CCDirector* director, const std::vector<CCSprite*>& sprites, Motion& motion,
         RawSprites& raw, Motion& rawMotion) {
    auto engineFrame = [&] {
        motion.Step();
        for (size_t i = 0; i < sprites.size(); ++i) {
            sprites[i]->setPosition(motion.X(i), motion.Y(i));
            if (motion.Angle(i) != 0) sprites[i]->setRotation(motion.Angle(i));
        }
        director->mainLoop();
        glFinish();
    };
    for (int i = 0; i < 3; ++i) {  // the first frames sort, upload and grow
        engineFrame();
        raw.Frame(rawMotion);
    }
    Totals totals;
    totals.sprites = static_cast<double>(sprites.size());
    for (auto _ : state) {
        test::ResetGLCallCounts();
        const Clock::time_point t0 = Clock::now();
        engineFrame();
        const Clock::time_point t1 = Clock::now();
        const double glMs = static_cast<double>(test::GLCallNanoseconds()) / 1e6;
        totals.draws += test::GLCallCount(test::kGLDrawArrays) + test::GLCallCount(test::kGLDrawElements);
        totals.finishMs += static_cast<double>(test::GLCallNanoseconds(test::kGLFinish)) / 1e6;
        for (test::GLEntry e : {test::kGLBufferData, test::kGLBufferSubData, test::kGLMapBufferOES,
                                test::kGLUnmapBufferOES})
            totals.uploadMs += static_cast<double>(test::GLCallNanoseconds(e)) / 1e6;
        test::ResetGLCallCounts();
        raw.Frame(rawMotion);
        const Clock::time_point t2 = Clock::now();
        totals.rawFinishMs += static_cast<double>(test::GLCallNanoseconds(test::kGLFinish)) / 1e6;
        totals.frameMs += Ms(t1 - t0);
        totals.rawMs += Ms(t2 - t1);
        totals.engineUs += (Ms(t1 - t0) - glMs) * 1000;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    totals.Report(state);
}

std::vector<CCSprite*> MakeSprites(CCTexture2D* texture, int n) {
    std::vector<CCSprite*> sprites;
    for (int i = 0; i < n; ++i) sprites.push_back(CCSprite::createWithTexture(texture));
    return sprites;
}

void BM_Batch(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    const int n = static_cast<int>(state.range(0));
    CCTexture2D* texture = MakeTexture();
    {
        CCScene* scene = CCScene::create();
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, unsigned(n));
        scene->addChild(batch);
        const std::vector<CCSprite*> sprites = MakeSprites(texture, n);
        for (CCSprite* sprite : sprites) batch->addChild(sprite);
        stage.director()->runWithScene(scene);
        Motion motion(n), rawMotion(n);
        RawSprites raw(texture, n);
        Run(state, stage.director(), sprites, motion, raw, rawMotion);
    }
    texture->release();
}
BENCHMARK(BM_Batch)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void GameScene(benchmark::State& state, bool rotating) {
    Stage stage;
    if (!stage.Open(state)) return;
    const int n = static_cast<int>(state.range(0));
    CCTexture2D* texture = MakeTexture();
    {
        CCGameScene* scene = CCGameScene::create();
        const std::vector<CCSprite*> sprites = MakeSprites(texture, n);
        for (CCSprite* sprite : sprites) scene->addToRenderGroup(sprite, 60, 0, 0);
        stage.director()->runWithScene(scene);
        Motion motion(n, rotating), rawMotion(n, rotating);
        RawSprites raw(texture, n);
        Run(state, stage.director(), sprites, motion, raw, rawMotion);
    }
    texture->release();
}

void BM_GameScene(benchmark::State& state) { GameScene(state, false); }
void BM_GameSceneRotating(benchmark::State& state) { GameScene(state, true); }
// A 50,000-sprite frame takes most of a second: three seconds of frames
// give each repetition several, where the default would time one.
BENCHMARK(BM_GameScene)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->MinTime(3.0)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_GameSceneRotating)->Arg(10000)->Arg(50000)->UseManualTime()->MinTime(3.0)->Unit(
    benchmark::kMillisecond);

}  // namespace
