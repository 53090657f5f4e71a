// Billboards on the headless context against a raw GLES2 reference doing the
// same work in the same run (bench/raw_billboards.h).
//
//   BM_Billboards/N  N particles that live forever, spread over the view,
//                    move (5 to 30 units a second, every direction) and turn
//                    (90 degrees a second), in techniques of at most 12,500:
//                    10,000 in one technique, 50,000 in four, so one and
//                    four draws a frame. "point" billboards of 6 x 6 with a
//                    soft disc texture on a 256 x 256 view.
//
// The reference starts from the engine's particles (copied once after the
// emission) and keeps them moving with the same motion and corner maths.
// Each iteration times one engine frame (the effect's update, then each
// technique's visit) and one reference frame, both ended by glFinish; the
// iteration's own time is the engine frame. Counters, per frame: frame_ms,
// raw_ms, ratio (frame_ms / raw_ms), draws (engine draw calls),
// upload_bytes (bytes the engine sent with glBufferSubData), update_us (the
// effect's update alone).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/raw_billboards.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/particle_system/CCBillboardParticleRenderer.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleRenderBuffer.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/textures/CCTexture2D.h"
#include "linux/gl/GLContext.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr int kView = 256;
constexpr unsigned kPerTechnique = 12500;
constexpr float kDt = 1.0f / 60;
constexpr float kTurn = 90.0f;
constexpr float kSize = 6.0f;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Script(unsigned techniques, unsigned quota) {
    std::string xml = "<ParticleSystem><cycle_total_time>1000</cycle_total_time>";
    const std::string q = std::to_string(quota);
    const std::string size = std::to_string(kSize);
    for (unsigned t = 0; t < techniques; ++t) {
        xml += "<Technique><particle_quota>" + q + "</particle_quota><render type=\"Billboard\"/>"
               "<Emitter type=\"Box\"><size>240 240 0</size><emission_rate>" + q + "</emission_rate><force_emit>true</force_emit>"
               "<live_forever>true</live_forever><direction>0 1 0</direction><emitter_color>1 0.8 0.5 0.9</emitter_color>"
               "<dyn type=\"angle\" dyn_type=\"random\"><min>0</min><max>180</max></dyn>"
               "<dyn type=\"velocity\" dyn_type=\"random\"><min>5</min><max>30</max></dyn>"
               "<dyn type=\"live_time\" dyn_type=\"fixed\"><value>5</value></dyn>"
               "<dyn type=\"width\" dyn_type=\"fixed\"><value>" + size + "</value></dyn>"
               "<dyn type=\"height\" dyn_type=\"fixed\"><value>" + size + "</value></dyn></Emitter>"
               "<Affector type=\"Rotation\"><rot_speed>fixed:" + std::to_string(kTurn) + "</rot_speed>"
               "<dyn type=\"rot_start_angle\" dyn_type=\"random\"><min>0</min><max>360</max></dyn></Affector>"
               "</Technique>";
    }
    return xml + "</ParticleSystem>";
}

// A soft white disc, as the effects use.
CCTexture2D* DiscTexture() {
    constexpr int kSide = 32;
    std::vector<unsigned char> rgba(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float d = std::hypot(x + 0.5f - kSide / 2.0f, y + 0.5f - kSide / 2.0f) / (kSide / 2.0f);
            unsigned char* p = &rgba[(y * kSide + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<unsigned char>(d >= 1 ? 0 : 255 * (1 - d));
        }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, kSide, kSide, CCSize(kSide, kSide));
    return texture;
}

void BM_Billboards(benchmark::State& state) {
    const unsigned total = static_cast<unsigned>(state.range(0));
    const unsigned techniques = (total + kPerTechnique - 1) / kPerTechnique;
    const unsigned quota = total / techniques;

    std::string error;
    GLContextConfig config;
    config.width = kView;
    config.height = kView;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &error);
    if (!context) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    context->MakeCurrent();
    CCClearEngineServices();
    doubles::SetRecording(false);
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(new test::SizedTestView(kView, kView));
    director->setProjection(kCCDirectorProjection2D);

    std::srand(1);
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    const std::string xml = Script(techniques, quota);
    CCMyParticleSystem* tmpl = manager->ParseScriptWithData(xml.data(), xml.size(), "bench_billboard");
    CCMyParticleSystem* effect = tmpl ? CCMyParticleSystem::CopyData(tmpl, nullptr) : nullptr;
    if (!effect) {
        state.SkipWithError("the effect script did not load");
        return;
    }
    effect->retain();
    CCTexture2D* texture = DiscTexture();
    for (unsigned t = 0; t < effect->GetNumTechniques(); ++t) {
        auto* renderer = dynamic_cast<CCBillboardParticleRenderer*>(effect->GetTechnique(t)->GetRender());
        if (renderer && renderer->GetRenderBuffer()) renderer->GetRenderBuffer()->setTexture(texture);
    }
    effect->update(kDt);  // emits every particle
    if (effect->GetTotalActiveNum() != total) state.SkipWithError("the effect did not emit every particle");

    // The reference starts where the engine's particles are.
    std::vector<std::vector<bench::RawBillboards::Particle>> lists(techniques);
    for (unsigned t = 0; t < techniques; ++t) {
        for (const CCParticle* p : effect->GetTechnique(t)->GetActiveParticles()) {
            lists[t].push_back({{p->m_vPosition.x, p->m_vPosition.y, p->m_vPosition.z},
                                {p->m_vDirection.x, p->m_vDirection.y, p->m_vDirection.z},
                                p->m_fRotation,
                                p->m_fWidth,
                                p->m_fHeight,
                                {p->m_Color.r, p->m_Color.g, p->m_Color.b, p->m_Color.a}});
        }
    }
    bench::RawBillboards raw;
    if (!raw.Open(std::move(lists), kTurn, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    kmMat4 projection, identity, mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmMat4Identity(&identity);
    kmMat4Multiply(&mvp, &projection, &identity);

    auto engineFrame = [&] {
        effect->update(kDt);
        const Clock::time_point updated = Clock::now();
        for (unsigned t = 0; t < effect->GetNumTechniques(); ++t) effect->GetTechnique(t)->visit();
        glFinish();
        return updated;
    };
    auto rawFrame = [&] {
        // The reference leaves no program in use; the engine's cache learns
        // it here, outside the engine's own frame.
        ccGLUseProgram(0);
        raw.Frame(kDt, identity.mat, mvp.mat, texture->getName());
        glFinish();
    };
    engineFrame();
    rawFrame();

    double frameMs = 0, rawMs = 0, updateUs = 0, draws = 0, uploadBytes = 0;
    for (auto _ : state) {
        test::ResetGLCallCounts();
        const unsigned before = g_uNumberOfDraws;
        const Clock::time_point t0 = Clock::now();
        const Clock::time_point updated = engineFrame();
        const Clock::time_point t1 = Clock::now();
        draws += g_uNumberOfDraws - before;
        uploadBytes += static_cast<double>(test::BufferSubDataBytes());
        rawFrame();
        const Clock::time_point t2 = Clock::now();
        frameMs += Ms(t1 - t0);
        rawMs += Ms(t2 - t1);
        updateUs += std::chrono::duration<double, std::micro>(updated - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["frame_ms"] = frameMs / n;
        state.counters["raw_ms"] = rawMs / n;
        state.counters["ratio"] = rawMs > 0 ? frameMs / rawMs : 0;
        state.counters["draws"] = draws / n;
        state.counters["upload_bytes"] = uploadBytes / n;
        state.counters["update_us"] = updateUs / n;
    }
    effect->release();
    texture->release();
    CCPoolManager::purgePoolManager();
    director->end();
    director->mainLoop();
    CCParticleDataManager::PurgeParticleDataMgr();
    CCClearEngineServices();
}
BENCHMARK(BM_Billboards)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
