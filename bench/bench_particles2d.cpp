// Property-list particle systems against plain loops doing the same work in
// the same run, on the headless context.
//
//   BM_P2dUpdate/gravity/1500, /radius/1500
//                     one update of the Fireworks preset (1,500 particles,
//                     kept near full), in its gravity mode and switched to
//                     radius mode: births, motion, deaths, the quads written
//                     and the whole quad array uploaded. Base: the same
//                     maths on a plain struct array, the same quads and the
//                     same upload. Counters: frame_us, base_us, ratio.
//   BM_QuadSystem/N   one engine frame of a quad system holding about N
//                     small live particles (update, draw, glFinish). Raw
//                     reference: the same particle maths, the live quads
//                     uploaded into one buffer and one glDrawElements.
//                     Counters: frame_ms, raw_ms, ratio, upload_bytes and
//                     draws (per engine frame).
//   BM_BatchNode/10   ten systems of 1,000 particles in one batch node
//                     (one draw) against the same ten standalone (ten
//                     draws). Counters: frame_ms (batched), standalone_ms,
//                     ratio, draws, standalone_draws.
//
// Each iteration times one engine frame and one reference frame, ended by
// glFinish where GL draws; the iteration's own time is the engine's. Both
// take their random spreads from rand(), so their particles differ but
// their counts and work match (see the count counters).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/gl_stage.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/particle_nodes/CCParticleBatchNode.h"
#include "kite/particle_nodes/CCParticleExamples.h"
#include "kite/particle_nodes/CCParticleSystemQuad.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/support/CCPointMath.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"
#include "linux/gl/GLContext.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr float kStep = 1.0f / 60;

// Converts a steady_clock duration to a double count of microseconds, keeping the fraction so
// short updates don't round to zero.
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Owns the director stage for one benchmark run. Open must succeed before anything uses the
// director, and the destructor tears down in order: autorelease pools first, then the director is
// ended and run through one more mainLoop, and the texture cache is purged last.
class Stage {
public:
    bool Open(benchmark::State& state) {
        m_context = bench::OpenDirectorStage(state, kWidth, kHeight, &m_director);
        if (!m_context) return false;
        // Reseeds rand() so every benchmark starts from the same random sequence, whichever
        // benchmarks ran before it.
        std::srand(1);
        return true;
    }
    ~Stage() {
        // A failed Open leaves m_director null, so there is nothing to tear down.
        if (!m_director) return;
        CCPoolManager::purgePoolManager();
        m_director->end();
        m_director->mainLoop();
        CCTextureCache::purgeSharedTextureCache();
    }

private:
    std::unique_ptr<GLContext> m_context;
    CCDirector* m_director = nullptr;
};

// Maps rand() onto roughly -1..1 by dividing by 2^31 and then scaling and shifting. For example,
// rand() = 2^30 gives 2 * 0.5 - 1 = 0. Every random spread in RawSystem is `base + var *
// Spread()`.
inline float Spread() { return 2.0f * (static_cast<float>(std::rand()) / 2147483648.0f) - 1.0f; }

// The particle maths of a free system at the origin on a plain struct
// array, parameters copied from an engine system, writing the live quads.
class RawSystem {
public:
    // The state of one raw particle. Each d-prefixed field is a rate per second that Update adds
    // after multiplying by dt. Only the fields of the current emitter mode are set: dirx to
    // tangential in gravity mode, angle to dradius in radius mode.
    struct P {
        float x, y, r, g, b, a, dr, dg, db, da, size, dsize, rot, drot, ttl;
        float dirx, diry, radial, tangential;
        float angle, dps, radius, dradius;
    };

    // Copies every emission parameter out of the engine system once. Changing the engine system
    // afterwards does not affect the raw copy. Gravity-only and radius-only fields are read just
    // for the active mode and are left at 0 otherwise.
    explicit RawSystem(CCParticleSystem* s) : m_mode(s->getEmitterMode()) {
        total = s->getTotalParticles();
        life = s->getLife(), lifeVar = s->getLifeVar(), angle = s->getAngle(), angleVar = s->getAngleVar();
        px = s->getSourcePosition().x, py = s->getSourcePosition().y;
        pvx = s->getPosVar().x, pvy = s->getPosVar().y;
        start = s->getStartColor(), startVar = s->getStartColorVar();
        end = s->getEndColor(), endVar = s->getEndColorVar();
        size = s->getStartSize(), sizeVar = s->getStartSizeVar(), endSize = s->getEndSize();
        endSizeVar = s->getEndSizeVar();
        spin = s->getStartSpin(), spinVar = s->getStartSpinVar(), endSpin = s->getEndSpin();
        endSpinVar = s->getEndSpinVar();
        rate = s->getEmissionRate();
        if (m_mode == kCCParticleModeGravity) {
            gx = s->getGravity().x, gy = s->getGravity().y, speed = s->getSpeed(), speedVar = s->getSpeedVar();
            radial = s->getRadialAccel(), radialVar = s->getRadialAccelVar();
            tangential = s->getTangentialAccel(), tangentialVar = s->getTangentialAccelVar();
        } else {
            r0 = s->getStartRadius(), r0Var = s->getStartRadiusVar(), r1 = s->getEndRadius();
            r1Var = s->getEndRadiusVar(), rps = s->getRotatePerSecond(), rpsVar = s->getRotatePerSecondVar();
        }
        // Both arrays get one slot per possible particle, so Update can index them up to total - 1
        // and never has to reallocate.
        particles.resize(total);
        quads.resize(total);
    }

    void Birth(P& p) {
        // A negative life is clamped to 0. Every colour, size, spin and radius delta below is
        // divided by this ttl.
        p.ttl = std::max(0.0f, life + lifeVar * Spread());
        p.x = px + pvx * Spread();
        p.y = py + pvy * Spread();
        float c0[4], c1[4];
        // Reads the four channels of each colour as consecutive floats starting at r, and clamps
        // each randomised channel to 0..1.
        const float* s0 = &start.r;
        const float* v0 = &startVar.r;
        const float* s1 = &end.r;
        const float* v1 = &endVar.r;
        for (int i = 0; i < 4; ++i) c0[i] = clampf(s0[i] + v0[i] * Spread(), 0, 1);
        for (int i = 0; i < 4; ++i) c1[i] = clampf(s1[i] + v1[i] * Spread(), 0, 1);
        p.r = c0[0], p.g = c0[1], p.b = c0[2], p.a = c0[3];
        // Each rate is (end - start) / ttl, so a channel reaches its end value when the particle
        // dies. For example, alpha going from 1 to 0.2 over 4 s gives da = -0.2 per second.
        p.dr = (c1[0] - c0[0]) / p.ttl, p.dg = (c1[1] - c0[1]) / p.ttl;
        p.db = (c1[2] - c0[2]) / p.ttl, p.da = (c1[3] - c0[3]) / p.ttl;
        p.size = std::max(0.0f, size + sizeVar * Spread());
        // An end size of -1 makes dsize zero, so the particle keeps its start size.
        p.dsize = endSize == -1 ? 0 : (std::max(0.0f, endSize + endSizeVar * Spread()) - p.size) / p.ttl;
        const float sp0 = spin + spinVar * Spread(), sp1 = endSpin + endSpinVar * Spread();
        p.rot = sp0;
        p.drot = (sp1 - sp0) / p.ttl;
        // Degrees are converted to radians with pi/180. Both modes use the resulting angle:
        // gravity mode as the direction of the start velocity, radius mode as the start angle on
        // the circle.
        const float a = (angle + angleVar * Spread()) * 0.017453292f;
        if (m_mode == kCCParticleModeGravity) {
            const float v = speed + speedVar * Spread();
            p.dirx = std::cos(a) * v, p.diry = std::sin(a) * v;
            p.radial = radial + radialVar * Spread();
            p.tangential = tangential + tangentialVar * Spread();
        } else {
            const float a0 = r0 + r0Var * Spread(), a1 = r1 + r1Var * Spread();
            p.radius = a0;
            // The test is on the base end radius r1, not on the randomised a1. When r1 is -1 the
            // radius stays at its start value.
            p.dradius = r1 == -1 ? 0 : (a1 - a0) / p.ttl;
            p.angle = a;
            p.dps = (rps + rpsVar * Spread()) * 0.017453292f;
        }
    }

    // Writes one quad whose four corners share one colour. RGB is premultiplied by alpha, which
    // matches the GL_ONE, GL_ONE_MINUS_SRC_ALPHA blend in RawDraw::Draw. For example, r = 1 and a
    // = 0.5 give a red byte of 127 and an alpha byte of 127. Only vertices and colours are written
    // here.
    void Quad(const P& p, ccV3F_C4B_T2F_Quad& q) {
        auto byte = [](float v) { return static_cast<GLubyte>(static_cast<int>(v)); };
        const ccColor4B c = {byte(p.r * p.a * 255), byte(p.g * p.a * 255), byte(p.b * p.a * 255), byte(p.a * 255)};
        q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
        const float h = p.size / 2;
        // An unrotated particle takes the axis-aligned path and skips the cos and sin calls.
        if (p.rot == 0) {
            q.bl.vertices.x = p.x - h, q.bl.vertices.y = p.y - h;
            q.br.vertices.x = p.x + h, q.br.vertices.y = p.y - h;
            q.tl.vertices.x = p.x - h, q.tl.vertices.y = p.y + h;
            q.tr.vertices.x = p.x + h, q.tr.vertices.y = p.y + h;
        } else {
            // The spin is converted from degrees to radians and negated, and each corner offset
            // (±h, ±h) is rotated by it around the particle centre.
            const float r = -p.rot * 0.017453292f, cr = std::cos(r), sr = std::sin(r);
            q.bl.vertices.x = -h * cr + h * sr + p.x, q.bl.vertices.y = -h * sr - h * cr + p.y;
            q.br.vertices.x = h * cr + h * sr + p.x, q.br.vertices.y = h * sr - h * cr + p.y;
            q.tr.vertices.x = h * cr - h * sr + p.x, q.tr.vertices.y = h * sr + h * cr + p.y;
            q.tl.vertices.x = -h * cr - h * sr + p.x, q.tl.vertices.y = -h * sr + h * cr + p.y;
        }
    }

    // Emission, motion and death as the engine does them; the live quads
    // come out in quads[0 .. count - 1].
    void Update(float dt) {
        // Emission works on an accumulator. When the pool isn't full, counter gains dt, and one
        // particle is born for each whole 1/rate it holds. For example, at rate 428.6 the step is
        // about 0.00233 s, so a 1/60 s frame gives about 7 births. A full pool stops the
        // accumulation entirely.
        const float step = 1.0f / rate;
        if (count < total) counter += dt;
        while (count < total && counter > step) {
            Birth(particles[count++]);
            counter -= step;
        }
        // Walks the live prefix, particles[0 .. count - 1], updating each particle and writing
        // quads[i] from it.
        unsigned int i = 0;
        while (i < count) {
            P& p = particles[i];
            p.ttl -= dt;
            if (p.ttl > 0) {
                if (m_mode == kCCParticleModeGravity) {
                    float rx = 0, ry = 0;
                    // The radial direction is the unit vector from the origin to the particle. A
                    // particle exactly at the origin gets no radial or tangential push, which
                    // avoids dividing by zero.
                    const float l2 = p.x * p.x + p.y * p.y;
                    if (l2 > 0) {
                        const float inv = 1.0f / std::sqrt(l2);
                        rx = p.x * inv, ry = p.y * inv;
                    }
                    // The tangential direction is the radial one turned 90 degrees, (-ry, rx).
                    // Velocity is integrated before position, so this frame's acceleration already
                    // moves the particle.
                    const float tx = -ry * p.tangential, ty = rx * p.tangential;
                    p.dirx += (rx * p.radial + tx + gx) * dt;
                    p.diry += (ry * p.radial + ty + gy) * dt;
                    p.x += p.dirx * dt, p.y += p.diry * dt;
                } else {
                    p.angle += p.dps * dt;
                    p.radius += p.dradius * dt;
                    // In radius mode the position is recomputed each frame from angle and radius
                    // on a circle around the origin, not integrated.
                    p.x = -std::cos(p.angle) * p.radius, p.y = -std::sin(p.angle) * p.radius;
                }
                p.r += p.dr * dt, p.g += p.dg * dt, p.b += p.db * dt, p.a += p.da * dt;
                p.size = std::max(0.0f, p.size + p.dsize * dt);
                p.rot += p.drot * dt;
                Quad(p, quads[i]);
                ++i;
            } else {
                // A dead particle is replaced by the last live one and count shrinks. i is not
                // advanced, so the moved particle is updated and its quad written in this same
                // pass, keeping quads dense in 0 .. count - 1.
                if (i != count - 1) p = particles[count - 1];
                --count;
            }
        }
    }

    // count is the number of live particles, always at most total. counter holds the emission time
    // not yet spent on births.
    unsigned int total = 0, count = 0;
    float counter = 0;
    std::vector<P> particles;
    std::vector<ccV3F_C4B_T2F_Quad> quads;

private:
    int m_mode;
    float life, lifeVar, angle, angleVar, px, py, pvx, pvy;
    ccColor4F start, startVar, end, endVar;
    float size, sizeVar, endSize, endSizeVar, spin, spinVar, endSpin, endSpinVar, rate;
    float gx = 0, gy = 0, speed = 0, speedVar = 0, radial = 0, radialVar = 0, tangential = 0, tangentialVar = 0;
    float r0 = 0, r0Var = 0, r1 = 0, r1Var = 0, rps = 0, rpsVar = 0;
};

// The raw GL side: a vertex buffer of the capacity, static indices, the
// engine's program and texture, one draw of the live quads.
class RawDraw {
public:
    // Builds a vertex buffer with room for `capacity` quads, left empty for Upload to fill each
    // frame. It also builds a static index buffer of six indices per quad: quad i uses vertices
    // 4i..4i+3, for example i = 2 gives 8,9,10 and 11,10,9. The indices are GLushort, so vertex
    // numbers must stay below 65,536, which allows up to 16,384 quads.
    RawDraw(unsigned int capacity, CCTextureBase* texture) : m_texture(texture) {
        m_program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
        std::vector<GLushort> indices(static_cast<size_t>(capacity) * 6);
        for (unsigned int i = 0; i < capacity; ++i) {
            const GLushort b = static_cast<GLushort>(i * 4);
            const GLushort quad[6] = {b, GLushort(b + 1), GLushort(b + 2), GLushort(b + 3), GLushort(b + 2),
                                      GLushort(b + 1)};
            std::copy(quad, quad + 6, indices.begin() + i * 6);
        }
        glGenBuffers(2, m_buffers);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(ccV3F_C4B_T2F_Quad)), nullptr,
                     GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW);
        // Both buffers are unbound after setup so the engine's own GL calls don't pick them up.
        // Draw and Upload rebind them each time.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ~RawDraw() { glDeleteBuffers(2, m_buffers); }

    void Upload(const ccV3F_C4B_T2F_Quad* quads, unsigned int count) {
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        // Overwrites only the first count quads at the start of the buffer. count must not exceed
        // the capacity given to the constructor.
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(ccV3F_C4B_T2F_Quad)), quads);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    void Draw(unsigned int count) {
        // Unbinds any VAO and sets the program, texture and blend state through the engine's state
        // cache, so the engine's cached state stays consistent with what GL actually has bound.
        ccGLBindVAO(0);
        m_program->use();
        m_program->setUniformsForBuiltins();
        ccGLBindTexture2D(m_texture->getName());
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        // Each vertex is 24 bytes: position floats at 0, whose third float is skipped by reading
        // only 2 components, four colour bytes at 12 normalised to 0..1, and texture coordinates
        // at 16.
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 24, nullptr);
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<const void*>(12));
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        // Six indices per live quad. For example, 1,500 live quads draw 9,000 indices, which is
        // 3,000 triangles.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

private:
    CCTextureBase* m_texture;
    CCGLProgram* m_program = nullptr;
    GLuint m_buffers[2] = {0, 0};
};

// ------------------------------------------------------------ BM_P2dUpdate

void BM_P2dUpdate(benchmark::State& state, bool radius) {
    Stage stage;
    if (!stage.Open(state)) return;
    // The system is retained so it outlives the autorelease pool purge in Stage's destructor, and
    // it is released explicitly at the end.
    CCParticleFireworks* system = CCParticleFireworks::createWithTotalParticles(static_cast<unsigned>(state.range(0)));
    system->retain();
    if (radius) {
        // Radius mode is set on the engine system before RawSystem copies its parameters, so both
        // sides run the same mode.
        system->setEmitterMode(kCCParticleModeRadius);
        system->setStartRadius(10);
        system->setStartRadiusVar(5);
        system->setEndRadius(120);
        system->setRotatePerSecond(90);
        system->setRotatePerSecondVar(30);
    }
    RawSystem raw(system);
    RawDraw rawBuffer(raw.total, system->getTexture());
    // 300 frames at 1/60 s is five simulated seconds, which fills the pools before timing starts.
    // Engine and raw are stepped together so both reach the same phase.
    for (int i = 0; i < 300; ++i) {  // to the steady state
        system->update(kStep);
        raw.Update(kStep);
    }
    double frameUs = 0, baseUs = 0, count = 0, rawCount = 0;
    // Only the engine update sits between t0 and t1. The raw update and upload are timed
    // separately between t1 and t2, and the manual iteration time is the engine part alone.
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        system->update(kStep);
        const Clock::time_point t1 = Clock::now();
        raw.Update(kStep);
        // Uploads all raw.total quads, dead slots included, so the byte count matches the engine's
        // full-array upload.
        rawBuffer.Upload(raw.quads.data(), raw.total);  // the engine uploads every quad too
        const Clock::time_point t2 = Clock::now();
        frameUs += Us(t1 - t0);
        baseUs += Us(t2 - t1);
        count += system->getParticleCount();
        rawCount += raw.count;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["frame_us"] = frameUs / n;
        state.counters["base_us"] = baseUs / n;
        // ratio is engine time over raw time. It is reported as 0 if the raw side measured no
        // time, instead of dividing by zero.
        state.counters["ratio"] = baseUs > 0 ? frameUs / baseUs : 0;
        state.counters["count"] = count / n;
        state.counters["base_count"] = rawCount / n;
    }
    system->release();
}
// The captured bool becomes the radius parameter, and Arg(1500) becomes state.range(0), the total
// particle count.
BENCHMARK_CAPTURE(BM_P2dUpdate, gravity, false)->Arg(1500)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_P2dUpdate, radius, true)->Arg(1500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------ BM_QuadSystem

// Small particles over the whole view, about `n` alive once steady.
CCParticleSystemQuad* SmallParticles(unsigned int n, CCTextureBase* texture) {
    CCParticleSystemQuad* s = CCParticleSystemQuad::createWithTotalParticles(n);
    s->setTexture(texture);
    s->setDuration(kCCParticleDurationInfinity);
    s->setLife(4);
    s->setLifeVar(0.5f);
    // Emission rate times mean life is n / 3.5 * 4, about 1.14n, which is above the pool size n.
    // The pool therefore fills and stays near n, with births limited by free slots. PosVar of half
    // the view spreads the births over the whole view.
    s->setEmissionRate(n / 3.5f);
    s->setPosVar(CCPoint(kWidth / 2.0f, kHeight / 2.0f));
    s->setAngleVar(180);
    s->setSpeed(10);
    s->setSpeedVar(5);
    s->setStartSize(4);
    s->setStartSizeVar(1);
    s->setEndSize(kCCParticleStartSizeEqualToEndSize);
    s->setStartColor(ccc4f(0.9f, 0.6f, 0.3f, 1));
    s->setStartColorVar(ccc4f(0.1f, 0.3f, 0.3f, 0));
    s->setEndColor(ccc4f(0.3f, 0.4f, 1, 0.2f));
    return s;
}

void BM_QuadSystem(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    const unsigned int n = static_cast<unsigned int>(state.range(0));
    // The engine system and the raw draw share this texture, so both draw with the same texture
    // binding.
    CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture();
    CCParticleSystemQuad* system = SmallParticles(n, texture);
    system->retain();
    RawSystem raw(system);
    RawDraw rawDraw(n, texture);
    auto engineFrame = [&] {
        system->update(kStep);
        // visit() both draws the system and counts its draws in g_uNumberOfDraws. glFinish makes
        // the measured time include the GPU work, not just the command submission.
        system->visit();
        glFinish();
    };
    auto rawFrame = [&] {
        raw.Update(kStep);
        // Unlike BM_P2dUpdate, the raw side here uploads only the live quads.
        rawDraw.Upload(raw.quads.data(), raw.count);
        rawDraw.Draw(raw.count);
        glFinish();
    };
    for (int i = 0; i < 300; ++i) {
        engineFrame();
        rawFrame();
    }
    double frameMs = 0, rawMs = 0, draws = 0, bytes = 0, count = 0;
    for (auto _ : state) {
        // The GL call counts are reset before the engine frame and read before rawFrame, so
        // upload_bytes covers only the engine's uploads.
        test::ResetGLCallCounts();
        const unsigned before = g_uNumberOfDraws;
        const Clock::time_point t0 = Clock::now();
        engineFrame();
        const Clock::time_point t1 = Clock::now();
        // g_uNumberOfDraws is only ever read as a difference across one frame, so its running
        // total doesn't matter.
        draws += g_uNumberOfDraws - before;
        bytes += static_cast<double>(test::GLBufferBytes());
        count += system->getParticleCount();
        rawFrame();
        const Clock::time_point t2 = Clock::now();
        frameMs += Ms(t1 - t0);
        rawMs += Ms(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double frames = static_cast<double>(state.iterations());
    if (frames > 0) {
        state.counters["frame_ms"] = frameMs / frames;
        state.counters["raw_ms"] = rawMs / frames;
        state.counters["ratio"] = rawMs > 0 ? frameMs / rawMs : 0;
        state.counters["upload_bytes"] = bytes / frames;
        state.counters["draws"] = draws / frames;
        state.counters["live"] = count / frames;
    }
    system->release();
}
BENCHMARK(BM_QuadSystem)->Arg(1500)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ BM_BatchNode

void BM_BatchNode(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    const int systems = static_cast<int>(state.range(0));
    CCTexture2D* texture = CCParticlePresetTexture::getDefaultTexture();
    // The capacity is set to systems * 1000 so every child's 1,000 particles fit in the shared
    // batch.
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, systems * 1000);
    batch->retain();
    std::vector<CCParticleSystemQuad*> batched, alone;
    for (int i = 0; i < systems; ++i) {
        CCParticleSystemQuad* b = SmallParticles(1000, texture);
        batch->addChild(b);
        batched.push_back(b);
        CCParticleSystemQuad* a = SmallParticles(1000, texture);
        // The standalone systems have no parent, so they are retained here and later cleaned up
        // and released one by one.
        a->retain();
        alone.push_back(a);
    }
    auto batchFrame = [&] {
        // The batched children are updated directly, and the single visit of the batch node draws
        // all of them.
        for (CCParticleSystemQuad* s : batched) s->update(kStep);
        batch->visit();
        glFinish();
    };
    auto aloneFrame = [&] {
        for (CCParticleSystemQuad* s : alone) {
            s->update(kStep);
            s->visit();
        }
        glFinish();
    };
    for (int i = 0; i < 300; ++i) {
        batchFrame();
        aloneFrame();
    }
    double batchMs = 0, aloneMs = 0, batchDraws = 0, aloneDraws = 0;
    for (auto _ : state) {
        // before is re-read between the two frames so that each frame's draw count covers only its
        // own visits.
        unsigned before = g_uNumberOfDraws;
        const Clock::time_point t0 = Clock::now();
        batchFrame();
        const Clock::time_point t1 = Clock::now();
        batchDraws += g_uNumberOfDraws - before;
        before = g_uNumberOfDraws;
        aloneFrame();
        const Clock::time_point t2 = Clock::now();
        aloneDraws += g_uNumberOfDraws - before;
        batchMs += Ms(t1 - t0);
        aloneMs += Ms(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double frames = static_cast<double>(state.iterations());
    if (frames > 0) {
        state.counters["frame_ms"] = batchMs / frames;
        state.counters["standalone_ms"] = aloneMs / frames;
        state.counters["ratio"] = aloneMs > 0 ? batchMs / aloneMs : 0;
        state.counters["draws"] = batchDraws / frames;
        state.counters["standalone_draws"] = aloneDraws / frames;
    }
    // Children are removed with cleanup before the batch is released, so nothing still attached to
    // the batch outlives it.
    batch->removeAllChildrenWithCleanup(true);
    batch->release();
    for (CCParticleSystemQuad* a : alone) {
        a->cleanup();
        a->release();
    }
}
BENCHMARK(BM_BatchNode)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
