// Ribbon trails on the headless context against plain C++ doing the same
// fill and upload in the same run.
//
//   BM_Ribbon  50 particles going round circles (radii 4 to 29 about the
//              centre of a 64 x 64 view, 3 element lengths a frame), each
//              with a full trail of 200 elements: 10,000 elements, 20,000
//              vertices and 59,700 indices a frame, one draw.
//
// The engine frame is the ribbon renderer's Draw with the particles moved:
// heads, growth (two new points a trail, two dropped), texture coordinates,
// ageing, the fill, and the buffer's upload and draw. The baseline starts
// from the trails the engine holds after its warm-up and, every frame, fills
// the same 24-byte vertices and 16-bit indices from plain arrays (distances
// along each trail, offsets across it, colour bytes), uploads the same bytes
// (the vertices drawn and the whole index buffer) into buffers of its own and
// draws them once with a minimal program of its own. Both frames end with
// glFinish. Counters, per frame: draw_us (engine), base_us (baseline), ratio
// (draw_us / base_us).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleRenderBuffer.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/particle_system/CCRibbonParticleRenderer.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/textures/CCTexture2D.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr int kView = 64;
constexpr unsigned kChains = 50;
constexpr unsigned kElements = 200;
// 400 over 200 elements gives the 2-unit element length that kStep and the trail geometry rely on.
constexpr float kTrailLength = 400.0f;  // element length 2
constexpr float kStep = 6.0f;           // three element lengths a frame

// Converts a steady_clock span to microseconds as a double, so sub-microsecond parts survive the
// per-frame sums.
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The baseline: the same vertex layout, filled from plain arrays.
struct Point {
    float x, y, z;
    float r, g, b, a;
    float width;
};

// The baseline renderer: Open sets up the GL objects once, then each Frame rebuilds every vertex
// and index from the same fixed trails, uploads them and draws once. It needs the GL context
// current for Open, Frame and the destructor.
class PlainRibbons {
public:
    // Takes the trails by value and sizes the arrays from them: two vertices per element, the
    // index array to the capacity given, and distance scratch for kElements, so no trail may hold
    // more than kElements points.
    bool Open(std::vector<std::vector<Point>> trails, unsigned long indexCapacity, std::string* error) {
        m_trails = std::move(trails);
        unsigned long elements = 0;
        for (const auto& t : m_trails) elements += t.size();
        m_vertices.resize(elements * 2);
        m_indices.assign(indexCapacity, 0);
        m_distances.resize(kElements);
        const char* vs =
            "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;\n"
            "uniform mat4 u_mvp; varying vec4 v_color; varying vec2 v_uv;\n"
            "void main() { gl_Position = u_mvp * a_position; v_color = a_color; v_uv = a_texCoord; }\n";
        const char* fs =
            "precision mediump float; varying vec4 v_color; varying vec2 v_uv; uniform sampler2D u_texture;\n"
            "void main() { gl_FragColor = v_color * texture2D(u_texture, v_uv); }\n";
        m_program = glCreateProgram();
        // Compiles both stages the same way; a compile failure returns false with the reason in
        // error.
        for (GLenum type : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)}) {
            GLuint shader = glCreateShader(type);
            const char* source = type == GL_VERTEX_SHADER ? vs : fs;
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            GLint ok = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok) {
                *error = "baseline shader did not compile";
                return false;
            }
            glAttachShader(m_program, shader);
            // The attached shader stays alive inside the program, so it can be flagged for
            // deletion now.
            glDeleteShader(shader);
        }
        // Locations are bound before linking so that 0, 1 and 2 match the glVertexAttribPointer
        // calls in Frame.
        glBindAttribLocation(m_program, 0, "a_position");
        glBindAttribLocation(m_program, 1, "a_color");
        glBindAttribLocation(m_program, 2, "a_texCoord");
        glLinkProgram(m_program);
        GLint linked = 0;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        if (!linked) {
            *error = "baseline program did not link";
            return false;
        }
        m_mvp = glGetUniformLocation(m_program, "u_mvp");
        // Both buffers get their full size once with no data; Frame only overwrites them with
        // glBufferSubData.
        glGenBuffers(2, m_buffers);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(ParticleRenderVertex)),
                     nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        // Indices are 16-bit, hence two bytes each.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_indices.size() * 2), nullptr,
                     GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return true;
    }
    // Frees only what Open created: a zero program or first buffer name means nothing was made.
    ~PlainRibbons() {
        if (m_program) glDeleteProgram(m_program);
        if (m_buffers[0]) glDeleteBuffers(2, m_buffers);
    }

    void Frame(const float* mvp, GLuint texture) {
        unsigned long vertices = 0, indices = 0;
        for (const std::vector<Point>& trail : m_trails) {
            const size_t n = trail.size();
            float total = 0;
            // m_distances[i] is the 3D length along the trail from its first point to point i.
            m_distances[0] = 0;
            for (size_t i = 1; i < n; ++i) {
                total += std::hypot(trail[i].x - trail[i - 1].x, trail[i].y - trail[i - 1].y,
                                    trail[i].z - trail[i - 1].z);
                m_distances[i] = total;
            }
            // Scale maps distances to 0..1 along the trail; a trail shorter than 0.001 keeps its
            // tiny total as the scale, so s stays near 0.
            const float scale = total > 0.001f ? 1.0f / total : total;
            for (size_t i = 0; i < n; ++i) {
                const Point& p = trail[i];
                // Direction comes from the neighbours on both sides, or from the point itself at
                // either end. At an interior point of a straight trail with 2-unit elements, dx is
                // 4 and length is 4.
                const Point& ahead = trail[i == 0 ? 0 : i - 1];
                const Point& behind = trail[i + 1 == n ? i : i + 1];
                const float dx = behind.x - ahead.x, dy = behind.y - ahead.y;
                const float length = std::sqrt(dx * dx + dy * dy);
                // Scaling the perpendicular (dy, -dx) by width / 2 / length gives an offset of
                // half the width. For width 1 and length 4, half is 0.125 and the offset is 0.5
                // each side. A zero length gives no offset.
                const float half = length > 0 ? p.width * 0.5f / length : 0.0f;
                const float ox = dy * half, oy = -dx * half;
                const unsigned char r = Byte(p.r), g = Byte(p.g), b = Byte(p.b), a = Byte(p.a);
                // s runs from 0 at the first point to 1 at the last, and u is 0 or 1 across the
                // ribbon.
                const float s = m_distances[i] * scale;
                m_vertices[vertices++] = ParticleRenderVertex{p.x - ox, p.y - oy, p.z, r, g, b, a, 0, s};
                m_vertices[vertices++] = ParticleRenderVertex{p.x + ox, p.y + oy, p.z, r, g, b, a, 1, s};
                if (i > 0) {
                    // The count of vertices written so far, 20,000 at most here, fits in 16 bits.
                    const unsigned short v = static_cast<unsigned short>(vertices);
                    unsigned short* out = &m_indices[indices];
                    // Two triangles join the previous pair (v-4, v-3) to the new pair (v-2, v-1).
                    // For the first quad v is 4, which gives 0,1,2 and 1,3,2. 199 quads a trail
                    // times 6 indices times 50 trails gives 59,700.
                    out[0] = v - 4;
                    out[1] = v - 3;
                    out[2] = v - 2;
                    out[3] = v - 3;
                    out[4] = v - 1;
                    out[5] = v - 2;
                    indices += 6;
                }
            }
        }
        glUseProgram(m_program);
        glUniformMatrix4fv(m_mvp, 1, GL_FALSE, mvp);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Alpha blending is applied to the baseline's draw as well.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices * sizeof(ParticleRenderVertex)),
                        m_vertices.data());
        const GLsizei stride = sizeof(ParticleRenderVertex);
        // Offsets follow the 24-byte vertex: position floats at 0, four colour bytes normalised at
        // 12, texture coordinates at 16.
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
        // The attribute pointers keep the buffer they were set with, so unbinding the array buffer
        // here is harmless.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        // The whole index capacity is uploaded, not just the indices filled, so the upload size
        // matches the engine's.
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_indices.size() * 2), m_indices.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices), GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // Leaves no program bound, which baseFrame tells the engine's state cache about.
        glUseProgram(0);
    }

private:
    // Clamps to 0..255 and truncates, so 0.5 becomes 127.
    static unsigned char Byte(float c) {
        return c <= 0 ? 0 : c >= 1 ? 255 : static_cast<unsigned char>(c * 255.0f);
    }

    std::vector<std::vector<Point>> m_trails;
    std::vector<ParticleRenderVertex> m_vertices;
    std::vector<unsigned short> m_indices;
    std::vector<float> m_distances;
    GLuint m_program = 0;
    GLint m_mvp = -1;
    GLuint m_buffers[2] = {0, 0};
};

void BM_Ribbon(benchmark::State& state) {
    std::string error;
    GLContextConfig config;
    config.width = kView;
    config.height = kView;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &error);
    // Without a headless context the benchmark is skipped with the reason.
    if (!context) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    context->MakeCurrent();
    CCClearEngineServices();
    doubles::SetRecording(false);
    CCDirector* director = CCDirector::sharedDirector();
    // A 64 x 64 view with a 2D projection, so the circles about (32, 32) fit inside.
    director->setOpenGLView(new test::SizedTestView(kView, kView));
    director->setProjection(kCCDirectorProjection2D);

    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    // One technique with a quota of kChains particles and a ribbon renderer of width 1, length 400
    // and at most 200 elements.
    const std::string xml = "<ParticleSystem><Technique><particle_quota>" + std::to_string(kChains) +
                            "</particle_quota><render type=\"RibbonTrail\"><ribbon_width>1</ribbon_width>"
                            "<ribbon_length>" + std::to_string(kTrailLength) + "</ribbon_length>"
                            "<ribbon_max_element>" + std::to_string(kElements) + "</ribbon_max_element>"
                            "<ribbon_change_color>0 0 0 0</ribbon_change_color></render></Technique>"
                            "</ParticleSystem>";
    CCMyParticleSystem* tmpl = manager->ParseScriptWithData(xml.data(), xml.size(), "bench_ribbon");
    CCMyParticleSystem* effect = tmpl ? CCMyParticleSystem::CopyData(tmpl, nullptr) : nullptr;
    auto* ribbon = effect ? dynamic_cast<CCRibbonParticleRenderer*>(effect->GetTechnique(0)->GetRender()) : nullptr;
    // Parsing, copying or finding the ribbon renderer can each fail; any failure skips the run.
    if (!ribbon || !ribbon->GetRenderBuffer()) {
        state.SkipWithError("the ribbon effect did not load");
        return;
    }
    // Held until the release after timing.
    effect->retain();
    // A 2 x 2 white texture, so the texture read multiplies each colour by one.
    const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(white, kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSize(2, 2));
    ribbon->GetRenderBuffer()->setTexture(texture);

    // Particles on circles about the view's centre, each a little further
    // round every frame.
    std::vector<std::unique_ptr<CCParticle>> particles;
    std::vector<float> angles(kChains), radii(kChains);
    std::list<CCParticle*> list;
    for (unsigned i = 0; i < kChains; ++i) {
        particles.emplace_back(new CCParticle());
        CCParticle* p = particles.back().get();
        p->m_nParticleType = CCParticle::PT_VISUAL;
        p->m_nRendererSlot = -1;
        // Radii run from 4 to 28.5, and the start angles are spread 0.37 rad apart.
        radii[i] = 4.0f + 0.5f * static_cast<float>(i);
        angles[i] = 0.37f * static_cast<float>(i);
        list.push_back(p);
    }
    auto move = [&] {
        unsigned i = 0;
        for (CCParticle* p : list) {
            // Arc length over radius: each particle travels kStep units a frame whatever its
            // circle. At radius 4 that is 1.5 rad.
            angles[i] += kStep / radii[i];
            p->m_vPosition = kmVec3{kView / 2.0f + radii[i] * std::cos(angles[i]),
                                    kView / 2.0f + radii[i] * std::sin(angles[i]), 0};
            ++i;
        }
    };
    // An identity modelview, so the MVP taken later equals the projection.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    auto engineFrame = [&] {
        move();
        ribbon->Draw(list);
        glFinish();
    };
    // Warm up until every trail is full.
    for (unsigned f = 0; f < kElements; ++f) engineFrame();
    for (unsigned c = 0; c < kChains; ++c) {
        // Every chain must hold exactly kElements points, or the run is skipped.
        if (ribbon->GetNumChainElements(c) != kElements) {
            state.SkipWithError("the trails did not fill");
            break;
        }
    }

    // A snapshot of the engine's trails after warm-up. The baseline redraws this same geometry
    // every frame and never moves it.
    std::vector<std::vector<Point>> trails(kChains);
    for (unsigned c = 0; c < kChains; ++c) {
        for (unsigned long k = 0; k < ribbon->GetNumChainElements(c); ++k) {
            const CCRibbonParticleRenderer::RibbonElement* e = ribbon->GetChainElement(c, k);
            trails[c].push_back({e->position.x, e->position.y, e->position.z, e->colour.r, e->colour.g, e->colour.b,
                                 e->colour.a, e->width});
        }
    }
    PlainRibbons plain;
    // The engine buffer's index capacity, so both index uploads are the same size.
    if (!plain.Open(std::move(trails), ribbon->GetRenderBuffer()->GetIndexCapacity(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    kmMat4 projection, modelView, mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    // The baseline gets projection times modelview as its single matrix.
    kmMat4Multiply(&mvp, &projection, &modelView);
    auto baseFrame = [&] {
        // The baseline leaves no program in use; the engine's cache learns it
        // here, outside the engine's own frame.
        ccGLUseProgram(0);
        plain.Frame(mvp.mat, texture->getName());
        glFinish();
    };
    // One untimed baseline frame before measuring.
    baseFrame();

    double drawUs = 0, baseUs = 0;
    // Engine and baseline alternate within each iteration. Only the engine's time goes to
    // SetIterationTime, and the baseline's appears in the counters.
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        engineFrame();
        const Clock::time_point t1 = Clock::now();
        baseFrame();
        const Clock::time_point t2 = Clock::now();
        drawUs += Us(t1 - t0);
        baseUs += Us(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["draw_us"] = drawUs / n;
        state.counters["base_us"] = baseUs / n;
        // Above 1 means the engine's frame took longer than the baseline's.
        state.counters["ratio"] = baseUs > 0 ? drawUs / baseUs : 0;
        state.counters["vertices"] = static_cast<double>(ribbon->GetFrameVertexCount());
    }
    // Effect and texture are released before the pool and director are torn down and the engine
    // services are cleared.
    effect->release();
    texture->release();
    CCPoolManager::purgePoolManager();
    director->end();
    director->mainLoop();
    CCParticleDataManager::PurgeParticleDataMgr();
    CCClearEngineServices();
}
// Manual time makes the reported time the engine frame alone, in microseconds.
BENCHMARK(BM_Ribbon)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
