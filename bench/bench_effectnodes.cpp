// The effect nodes' costs on the headless context.
//
//   BM_ProgressDraw/500  one frame of 500 radial progress timers whose
//                        percentage changes every frame (set, then one visit
//                        of their parent), against a raw GLES2 reference in
//                        the same run: the same fans worked out by hand into
//                        one client-side array and drawn per timer with a
//                        program of its own. Both end with glFinish.
//                        Counters: frame_ms, raw_ms, ratio (frame / raw).
//   BM_ProgressUpdate    500 percentage updates that keep the corner count
//                        (only the hit vertex is written) against 500 that
//                        are forced to rebuild (the data discarded first):
//                        hit_us, rebuild_us per 500, ratio (rebuild / hit).
//   BM_StreakUpdate/62   a streak of 62 points at steady state (one point
//                        dropped and one appended a frame), fast mode against
//                        the full recompute: fast_us, slow_us per update.
//   BM_Trails/100        100 trails on sprites moving every frame: the action
//                        manager's frame and the moves, CPU only: us per
//                        frame.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/gl_stage.h"
#include "kite/CCDirector.h"
#include "kite/actions/CCActionManager.h"
#include "kite/actions/CCActionTrail.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/misc_nodes/CCMotionStreak.h"
#include "kite/misc_nodes/CCProgressTimer.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/textures/CCTexture2D.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

// The stage is 256 pixels square; the raw program's u_scale of 2 / kView maps points within ±128
// of the origin onto clip space ±1, which is where the timers are placed.
constexpr int kView = 256;
// 2π as a float, used both for the progress angle in RawFan and for the streak head's circular
// path.
constexpr float kFullTurn = 6.2831855f;

// Convert a steady-clock span to fractional milliseconds or microseconds for the counters.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A headless context and a director with the 2D projection, for one run.
class Stage {
public:
    // Pushes an autorelease pool once the stage is open, so objects made by create() and the
    // autoreleased textures stay alive until the destructor pops it. Nothing is pushed when the
    // context fails, and the caller returns at once.
    bool Open(benchmark::State& state) {
        m_context = bench::OpenDirectorStage(state, kView, kView, &m_director);
        if (!m_context) return false;
        CCPoolManager::sharedPoolManager()->push();
        return true;
    }
    // Returns at once when no director was set. Otherwise it pops the pool pushed in Open before
    // purging, then ends the director and runs one more main loop so the end is processed.
    ~Stage() {
        if (!m_director) return;
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::purgePoolManager();
        m_director->end();
        m_director->mainLoop();
    }
    CCDirector* director() const { return m_director; }

private:
    std::unique_ptr<GLContext> m_context;
    CCDirector* m_director = nullptr;
};

// Builds an opaque white RGBA8888 texture of size × size texels, all bytes 255 (16 gives 1,024
// bytes). It is autoreleased, so it must be made after Stage::Open has pushed the pool, and it
// lives until the stage closes.
CCTexture2D* WhiteTexture(int size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 255);
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, static_cast<unsigned>(size),
                          static_cast<unsigned>(size), CCSize(static_cast<float>(size), static_cast<float>(size)));
    texture->autorelease();
    return texture;
}

// Each timer's value for a frame lies in [0, 100) and moves by 0.7 each frame, so every timer
// changes every frame. For example, frame 10 with timer 40 gives 7 + 124 = 131, which wraps to 31.
float Percentage(int frame, int timer) {
    return std::fmod(0.7f * static_cast<float>(frame) + 3.1f * static_cast<float>(timer), 100.0f);
}

// ------------------------------------------------------------ raw reference

const char kRawVertex[] =
    "attribute vec2 a_position; attribute vec2 a_texCoord; attribute vec4 a_color;\n"
    "uniform vec2 u_offset; uniform vec2 u_scale;\n"
    "varying vec2 v_texCoord; varying vec4 v_color;\n"
    "void main() { gl_Position = vec4((a_position + u_offset) * u_scale, 0.0, 1.0);\n"
    "  v_texCoord = a_texCoord; v_color = a_color; }\n";
// The fragment shader multiplies the texel by the vertex colour. With the white texture and white
// vertices, it draws white fans.
const char kRawFragment[] =
    "precision mediump float; uniform sampler2D u_texture;\n"
    "varying vec2 v_texCoord; varying vec4 v_color;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_texCoord) * v_color; }\n";

// Creates, sources and compiles one shader of `type` and returns its handle to be attached to the
// raw program.
GLuint Compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The raw fan of a 16 x 16 sprite at `percentage`, around its middle,
// clockwise from twelve o'clock: the centre, the top middle, the corners
// passed and the point where the ray leaves the square.
int RawFan(float percentage, ccV2F_C4B_T2F* out) {
    // The scale t stretches the direction (dx, dy) until its larger component reaches 0.5, which
    // puts (hx, hy) on the unit square's edge. At 12.5 %, dx = dy ≈ 0.707 gives t ≈ 0.707 and a
    // hit at (1, 1), the top-right corner.
    const float alpha = percentage / 100;
    const float angle = kFullTurn * alpha;
    const float dx = std::sin(angle), dy = std::cos(angle);
    const float t = 0.5f / std::fmax(std::fabs(dx), std::fabs(dy));
    const float hx = 0.5f + dx * t, hy = 0.5f + dy * t;
    static const float corners[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    // Counts the corners passed by rounding alpha × 4. At 30 %, 1.2 + 0.5 truncates to 1, giving
    // four vertices. At 100 % all four corners are passed, for the maximum of seven vertices.
    const int passed = alpha >= 1 ? 4 : static_cast<int>(alpha * 4 + 0.5f);
    const ccColor4B white = {255, 255, 255, 255};
    int n = 0;
    // Positions are scaled to the 16-pixel sprite, and the v texture coordinate is flipped.
    auto put = [&](float x, float y) { out[n++] = {{x * 16, y * 16}, white, {x, 1 - y}}; };
    put(0.5f, 0.5f);
    put(0.5f, 1);
    for (int i = 0; i < passed; ++i) put(corners[i][0], corners[i][1]);
    put(hx, hy);
    return n;
}

// Lays out 25 timers per row, 10 pixels apart, with rows 12 pixels apart. Timer 0 sits at (-125,
// -120) and timer 499 at (115, 108), both inside the ±128 view.
void BM_ProgressDraw(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    const int n = static_cast<int>(state.range(0));
    CCTexture2D* texture = WhiteTexture(16);
    CCNode* parent = CCNode::create();
    std::vector<CCProgressTimer*> timers;
    auto position = [](int i) {
        return CCPoint(static_cast<float>(i % 25 * 10 - 125), static_cast<float>(i / 25 * 12 - 120));
    };
    for (int i = 0; i < n; ++i) {
        CCProgressTimer* timer = CCProgressTimer::create(CCSprite::createWithTexture(texture));
        timer->setPosition(position(i));
        parent->addChild(timer);
        timers.push_back(timer);
    }

    // Attribute locations are bound before glLinkProgram because bindings only take effect at link
    // time.
    const GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kRawVertex));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kRawFragment));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    glLinkProgram(program);
    const GLint offsetAt = glGetUniformLocation(program, "u_offset");
    const GLint scaleAt = glGetUniformLocation(program, "u_scale");
    // Each timer gets seven slots, the most RawFan can write; counts keeps how many of them each
    // fan actually used.
    std::vector<ccV2F_C4B_T2F> fans(static_cast<size_t>(n) * 7);
    std::vector<int> counts(static_cast<size_t>(n));

    int frame = 0;
    // The engine and the reference share `frame`, so within one iteration both draw the same
    // percentages.
    auto engineFrame = [&] {
        for (int i = 0; i < n; ++i) timers[static_cast<size_t>(i)]->setPercentage(Percentage(frame, i));
        parent->visit();
        glFinish();
    };
    // Rebuilds every fan on the CPU each frame, then draws one triangle fan per timer from the
    // client-side array, with no buffer object bound.
    auto rawFrame = [&] {
        for (int i = 0; i < n; ++i)
            counts[static_cast<size_t>(i)] = RawFan(Percentage(frame, i), &fans[static_cast<size_t>(i) * 7]);
        ccGLBindVAO(0);
        ccGLUseProgram(program);
        // u_offset is set per timer as its position minus 8, which centres each 16-pixel fan on
        // that timer's position.
        glUniform2f(scaleAt, 2.0f / kView, 2.0f / kView);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        ccGLBindTexture2D(texture->getName());
        // The blend is premultiplied alpha, one times source plus one minus source alpha.
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const GLsizei stride = sizeof(ccV2F_C4B_T2F);
        for (int i = 0; i < n; ++i) {
            const ccV2F_C4B_T2F* fan = &fans[static_cast<size_t>(i) * 7];
            const CCPoint at = position(i);
            glUniform2f(offsetAt, at.x - 8, at.y - 8);
            glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride, &fan->vertices);
            glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &fan->colors);
            glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, &fan->texCoords);
            glDrawArrays(GL_TRIANGLE_FAN, 0, counts[static_cast<size_t>(i)]);
        }
        glFinish();
    };
    // One untimed frame of each comes first, so the first-frame setup cost falls outside the
    // measurement.
    engineFrame();
    rawFrame();

    double frameMs = 0, rawMs = 0;
    for (auto _ : state) {
        // The frame is advanced before timing, so each iteration sets new percentages and no timer
        // keeps its previous value.
        ++frame;
        const Clock::time_point t0 = Clock::now();
        engineFrame();
        const Clock::time_point t1 = Clock::now();
        rawFrame();
        const Clock::time_point t2 = Clock::now();
        frameMs += Ms(t1 - t0);
        rawMs += Ms(t2 - t1);
        // The benchmark's own time is the engine frame alone; the reference appears only in the
        // counters.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameMs / iterations;
    state.counters["raw_ms"] = rawMs / iterations;
    state.counters["ratio"] = rawMs > 0 ? frameMs / rawMs : 0;
    ccGLDeleteProgram(program);
}
BENCHMARK(BM_ProgressDraw)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

// Compares two update paths. The hit path keeps each timer's corner count and only moves the edge
// vertex. The rebuild path toggles the type to bar and back, then sets a new value.
void BM_ProgressUpdate(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    constexpr int kTimers = 500;
    CCTexture2D* texture = WhiteTexture(16);
    std::vector<CCProgressTimer*> timers;
    for (int i = 0; i < kTimers; ++i) {
        CCProgressTimer* timer = CCProgressTimer::create(CCSprite::createWithTexture(texture));
        // The timers are retained because no parent holds them; they are released at the end,
        // before the stage pops the pool.
        timer->retain();
        timer->setPercentage(30);
        timers.push_back(timer);
    }
    bool odd = false;
    double hitUs = 0, rebuildUs = 0;
    for (auto _ : state) {
        // Alternates between 30 and 31 so every timed setPercentage is a real change.
        odd = !odd;
        // 30 and 31 % both leave through the right edge: four vertices.
        const float percentage = odd ? 31.0f : 30.0f;
        const Clock::time_point t0 = Clock::now();
        for (CCProgressTimer* timer : timers) timer->setPercentage(percentage);
        const Clock::time_point t1 = Clock::now();
        for (CCProgressTimer* timer : timers) {
            timer->setType(kCCProgressTimerTypeBar);
            timer->setType(kCCProgressTimerTypeRadial);
            // Uses 30.5 or 31.5 so this value also differs from the one the timed loop just set.
            timer->setPercentage(odd ? 30.5f : 31.5f);
        }
        const Clock::time_point t2 = Clock::now();
        hitUs += Us(t1 - t0);
        rebuildUs += Us(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["hit_us"] = hitUs / iterations;
    state.counters["rebuild_us"] = rebuildUs / iterations;
    state.counters["ratio"] = hitUs > 0 ? rebuildUs / hitUs : 0;
    for (CCProgressTimer* timer : timers) timer->release();
}
BENCHMARK(BM_ProgressUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StreakUpdate(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    // int(fade · 60) + 2 points.
    const float fade = static_cast<float>(state.range(0) - 2) / 60;
    CCTexture2D* texture = WhiteTexture(8);
    // Both streaks share the fade, minimum segment, width, colour and texture; only the mode
    // differs.
    CCMotionStreak* fast = CCMotionStreak::create(fade, 1, 8, ccc3(255, 255, 255), texture);
    CCMotionStreak* slow = CCMotionStreak::create(fade, 1, 8, ccc3(255, 255, 255), texture);
    slow->setFastMode(false);
    int frame = 0;
    auto head = [&] {
        // The head circles at radius 100, making one full turn every 90 frames, so it always moves
        // and new points keep arriving.
        const float angle = kFullTurn * static_cast<float>(frame) / 90;
        return CCPoint(100 * std::cos(angle), 100 * std::sin(angle));
    };
    // Up to steady state: one point dropped and one appended a frame.
    for (; frame < 120; ++frame) {
        fast->setPosition(head());
        fast->update(1.0f / 60);
        slow->setPosition(head());
        slow->update(1.0f / 60);
    }
    double fastUs = 0, slowUs = 0;
    for (auto _ : state) {
        ++frame;
        // Both streaks receive the same head position, so the two modes do the same work on the
        // same input.
        const CCPoint at = head();
        const Clock::time_point t0 = Clock::now();
        fast->setPosition(at);
        fast->update(1.0f / 60);
        const Clock::time_point t1 = Clock::now();
        slow->setPosition(at);
        slow->update(1.0f / 60);
        const Clock::time_point t2 = Clock::now();
        fastUs += Us(t1 - t0);
        slowUs += Us(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["fast_us"] = fastUs / iterations;
    state.counters["slow_us"] = slowUs / iterations;
    // Reports the fast streak's point count, to confirm the argument's 62-point steady state was
    // reached.
    state.counters["points"] = static_cast<double>(fast->getNumberOfPoints());
}
BENCHMARK(BM_StreakUpdate)->Arg(62)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Times CPU work only: there is no visit or glFinish, and no manual time, so the benchmark
// measures the wall time of each step.
void BM_Trails(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    const int n = static_cast<int>(state.range(0));
    CCTexture2D* texture = WhiteTexture(16);
    CCNode* parent = CCNode::create();
    // The parent is not added to any scene; it is entered here and exited at the end.
    parent->onEnter();
    std::vector<CCSprite*> sprites;
    for (int i = 0; i < n; ++i) {
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        sprite->setPosition(CCPoint(0, static_cast<float>(i)));
        parent->addChild(sprite);
        // Each sprite runs a trail action made for that same sprite.
        sprite->runAction(CCActionTrail::create(sprite));
        sprites.push_back(sprite);
    }
    CCActionManager* manager = stage.director()->getActionManager();
    int frame = 0;
    auto step = [&] {
        ++frame;
        for (CCSprite* sprite : sprites)
            sprite->setPosition(CCPoint(static_cast<float>(frame % 200), sprite->getPositionY()));
        // One action-manager frame at 1/60 second advances every running trail.
        manager->update(1.0f / 60);
    };
    for (int i = 0; i < 120; ++i) step();  // every ring filled
    for (auto _ : state) step();
    // The parent is exited before its children are removed.
    parent->onExit();
    parent->removeAllChildren();
}
BENCHMARK(BM_Trails)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
