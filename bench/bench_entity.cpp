// Skinned mesh entities on the headless context against a raw GLES2
// reference doing the same work in the same run (bench/raw_entities.h).
//
//   BM_SkinnedEntities  an "Entity" technique of quota 50, every particle
//                       alive, each drawing a mesh of 2,000 vertices (a
//                       40 x 50 grid, 11,466 indices, four weights a vertex)
//                       on a skeleton of 40 bones playing "action" (every
//                       bone turning between two keys), on a 256 x 256 view.
//
// The reference poses the same bones, skins the same arrays into each
// entity's own copy, sends it whole and draws it, entity by entity. Each
// iteration times one engine frame (the effect's update, then the
// technique's visit: posing, skinning, upload and draw of every entity) and
// one reference frame, both ended by glFinish; the iteration's own time is
// the engine frame. Counters, per frame: frame_ms, raw_ms, ratio (frame_ms
// / raw_ms), skin_us (the 50 entities' posing and skinning alone, timed in
// a pass of their own after the frame) and draws (engine draw calls).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/raw_entities.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/mesh/CCEnt3D.h"
#include "kite/mesh/CCMesh.h"
#include "kite/mesh/CCSkeleton.h"
#include "kite/mesh/MeshLayer.h"
#include "kite/mesh/SkeletonInstance.h"
#include "kite/particle_system/CCEntityParticleRenderer.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/textures/CCTexture2D.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"
#include "tools/meshfile/meshfile.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr int kView = 256;
constexpr unsigned kQuota = 50;
constexpr int kColumns = 40;
constexpr int kRows = 50;
constexpr int kBones = 40;
constexpr float kDt = 1.0f / 60;
constexpr float kLength = 2.0f;
// The bones' turn at the second key: a few degrees about z, so the grid
// bends along its length.
constexpr float kKeyTurn = 0.05f;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The grid along x, bone b at x = b - 20; a vertex leans on four bones
// around its column.
struct Fixture {
    std::string meshSpec;
    std::string skeletonSpec;
    bench::RawEntities::Mesh raw;
    std::vector<bench::RawEntities::Bone> bones;

    Fixture() {
        meshSpec = "submesh\nindices ";
        for (int j = 0; j + 1 < kRows; ++j)
            for (int i = 0; i + 1 < kColumns; ++i) {
                const int a = j * kColumns + i, b = a + 1, c = a + kColumns, d = c + 1;
                for (int v : {a, b, d, d, c, a}) {
                    meshSpec += std::to_string(v) + ",";
                    raw.indices.push_back(static_cast<uint16_t>(v));
                }
            }
        meshSpec.back() = '\n';
        meshSpec += "element 0 2 1 0 0\nelement 0 1 7 12 0\nelement 0 0 5 20 0\nbuffer 0 24\n";
        std::string weights;
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kColumns; ++i) {
                const float x = static_cast<float>(i) - kColumns / 2, y = (static_cast<float>(j) - kRows / 2) * 0.8f;
                const float u = static_cast<float>(i) / (kColumns - 1), v = static_cast<float>(j) / (kRows - 1);
                char line[96];
                std::snprintf(line, sizeof line, "v %g %g 0 %g %g rgba:%02X%02X80FF\n", x, y, u, v, i * 6, j * 5);
                meshSpec += line;
                const float vertex[5] = {x, y, 0, u, v};
                const uint8_t colour[4] = {static_cast<uint8_t>(i * 6), static_cast<uint8_t>(j * 5), 0x80, 0xFF};
                const size_t at = raw.vertices.size();
                raw.vertices.resize(at + 24);
                std::memcpy(&raw.vertices[at], vertex, 20);
                std::memcpy(&raw.vertices[at + 20], colour, 4);
                const float share[4] = {0.1f, 0.4f, 0.4f, 0.1f};
                const int vertexIndex = j * kColumns + i;
                // Four different bones, the first at most kBones - 4.
                const int first = i < 1 ? 0 : i - 1 > kBones - 4 ? kBones - 4 : i - 1;
                for (int k = 0; k < 4; ++k) {
                    const int bone = first + k;
                    weights += "weight " + std::to_string(vertexIndex) + " " + std::to_string(bone) + " " +
                               std::to_string(share[k]) + "\n";
                    raw.bones.push_back(static_cast<uint32_t>(bone));
                    raw.weights.push_back(share[k]);
                }
            }
        meshSpec += weights + "link limb.skeleton\n";
        raw.vertexCount = kColumns * kRows;

        const float s = std::sin(kKeyTurn / 2), c = std::cos(kKeyTurn / 2);
        skeletonSpec.clear();
        for (int b = 0; b < kBones; ++b) {
            const float x = static_cast<float>(b) - kColumns / 2;
            skeletonSpec += "bone " + std::to_string(b) + " " + std::to_string(x) + " 0 0 0 0 0 1 1 1 1\n";
            bones.push_back({{x, 0, 0}, {0, 0, 0, 1}, {0, 0, s, c}, 1.0f});
        }
        skeletonSpec += "animation action " + std::to_string(kLength) + "\n";
        for (int b = 0; b < kBones; ++b) {
            const std::string x = std::to_string(static_cast<float>(b) - kColumns / 2);
            skeletonSpec += "track " + std::to_string(b) + "\nkey 0 0 0 0 1 " + x + " 0 0 1 1 1\nkey 1 0 0 " +
                            std::to_string(s) + " " + std::to_string(c) + " " + x + " 0 0 1 1 1\n";
        }
    }
};

std::string Script() {
    return "<ParticleSystem><cycle_total_time>1000</cycle_total_time><Technique><particle_quota>" +
           std::to_string(kQuota) +
           "</particle_quota><render type=\"Entity\"><mesh_name>limb.mesh</mesh_name><anim_loop>true</anim_loop>"
           "</render><Emitter type=\"Box\"><size>200 200 0</size><emission_rate>" +
           std::to_string(kQuota) +
           "</emission_rate><force_emit>true</force_emit><live_forever>true</live_forever>"
           "<emitter_color>1 0.9 0.8 1</emitter_color>"
           "<dyn type=\"velocity\" dyn_type=\"fixed\"><value>0</value></dyn>"
           "<dyn type=\"live_time\" dyn_type=\"fixed\"><value>5</value></dyn></Emitter></Technique>"
           "</ParticleSystem>";
}

template <class Manager>
void Provide(Manager* manager, const std::string& name, const std::string& spec, bool mesh) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!(mesh ? meshfile::BuildMesh(spec, bytes, error) : meshfile::BuildSkeleton(spec, bytes, error))) std::abort();
    manager->Create(name)->SetAsEmbeded(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void BM_SkinnedEntities(benchmark::State& state) {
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
    mesh::RegisterWithDirector();
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(new test::SizedTestView(kView, kView));
    director->setProjection(kCCDirectorProjection2D);

    // The files are in their managers before the entities ask: each
    // completion comes with the managers' next update.
    const Fixture fixture;
    Provide(CCMeshManager::sharedCCMeshManger(), "mesh/limb.mesh", fixture.meshSpec, true);
    Provide(CCSkeleton3DManager::sharedCCSkeletonManger(), "mesh/limb.skeleton", fixture.skeletonSpec, false);
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    manager->SetMeshRootPath("mesh/");
    const std::string xml = Script();
    CCMyParticleSystem* tmpl = manager->ParseScriptWithData(xml.data(), xml.size(), "bench_entity");
    CCMyParticleSystem* effect = tmpl ? CCMyParticleSystem::CopyData(tmpl, nullptr) : nullptr;
    if (!effect) {
        state.SkipWithError("the effect script did not load");
        return;
    }
    effect->retain();
    CCMeshManager::sharedCCMeshManger()->update(0);
    CCSkeleton3DManager::sharedCCSkeletonManger()->update(0);
    const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(white, kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSize(2, 2));
    CCParticleTechnique* technique = effect->GetTechnique(0);
    auto* renderer = dynamic_cast<CCEntityParticleRenderer*>(technique->GetRender());
    if (!renderer || renderer->GetEntities().size() != kQuota) {
        state.SkipWithError("no entity pool");
        return;
    }
    for (const CCEntityParticleRenderer::Entity& e : renderer->GetEntities()) {
        e.entity->setTexture(texture);
        if (!e.entity->GetSkeletonInstance()) state.SkipWithError("an entity has no skeleton instance");
    }
    effect->update(kDt);  // emits every particle
    if (effect->GetTotalActiveNum() != kQuota) state.SkipWithError("the effect did not emit every particle");

    std::vector<bench::RawEntities::Entity> entities;
    for (const CCParticle* p : technique->GetActiveParticles())
        entities.push_back({{p->m_vPosition.x, p->m_vPosition.y, p->m_vPosition.z},
                            {p->m_fWidth / technique->GetDefaultWidth(), p->m_fHeight / technique->GetDefaultHeight(),
                             p->m_fDepth / technique->GetDefaultDepth()},
                            {p->m_Color.r, p->m_Color.g, p->m_Color.b, p->m_Color.a}});
    bench::RawEntities raw;
    if (!raw.Open(fixture.raw, fixture.bones, entities, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    kmMat4 projection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);

    auto engineFrame = [&] {
        effect->update(kDt);
        technique->visit();
        glFinish();
    };
    auto rawFrame = [&] {
        ccGLUseProgram(0);
        raw.Frame(kDt, kLength, projection.mat, texture->getName());
        glFinish();
    };
    engineFrame();
    rawFrame();
    // The two must have posed and skinned alike: the first entity's
    // vertices one frame in (one draw each, at dt).
    {
        const SkeletonInstance* instance = renderer->GetEntities()[0].entity->GetSkeletonInstance();
        const std::vector<uint8_t>& reference = raw.FirstSkinned();
        for (unsigned v = 0; v < fixture.raw.vertexCount; ++v) {
            float a[3], b[3];
            std::memcpy(a, instance->GetBuffer() + 24 * v, 12);
            std::memcpy(b, reference.data() + 24 * v, 12);
            for (int c = 0; c < 3; ++c)
                if (!(std::fabs(a[c] - b[c]) < 1e-3f)) {
                    state.SkipWithError("the reference skins differently from the engine");
                    v = fixture.raw.vertexCount;
                    break;
                }
        }
    }

    double frameMs = 0, rawMs = 0, skinUs = 0, draws = 0;
    for (auto _ : state) {
        const unsigned before = g_uNumberOfDraws;
        const Clock::time_point t0 = Clock::now();
        engineFrame();
        const Clock::time_point t1 = Clock::now();
        draws += g_uNumberOfDraws - before;
        rawFrame();
        const Clock::time_point t2 = Clock::now();
        for (const CCEntityParticleRenderer::Entity& e : renderer->GetEntities()) e.entity->PreDraw(0);
        const Clock::time_point t3 = Clock::now();
        frameMs += Ms(t1 - t0);
        rawMs += Ms(t2 - t1);
        skinUs += std::chrono::duration<double, std::micro>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["frame_ms"] = frameMs / n;
        state.counters["raw_ms"] = rawMs / n;
        state.counters["ratio"] = rawMs > 0 ? frameMs / rawMs : 0;
        state.counters["skin_us"] = skinUs / n;
        state.counters["draws"] = draws / n;
    }
    effect->release();
    texture->release();
    CCPoolManager::purgePoolManager();
    director->end();
    director->mainLoop();
    CCParticleDataManager::PurgeParticleDataMgr();
    CCClearEngineServices();
}
BENCHMARK(BM_SkinnedEntities)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
