// The water effect's cost of adding cells.
//
// BM_WaterAdd/1000: AddElement for the 1,000 cells of a 40 x 25 lake on a
// game scene of a running director (four blenders, four sprites, four mask
// sprites and four csprite animations a cell, the neighbour updates), in
// microseconds a cell, timed against a plain baseline that keeps the same
// cell map and shore bits without any node, in the same run. The effect is
// deleted (its quarters removed from the scene) outside the timed part.
//
// BM_WaterFrame/400: one director frame of a 20 x 20 lake (1,600 blenders,
// each its own draw of the water frame masked by the atlas), its render group
// filling a 1280 x 1280 view, after the csprite loads are in, against a raw
// GLES2 reference that draws the same 1,600 two-texture quads with one
// glDrawArrays each; both sides end with glFinish. The reference draws each
// quad as the blender does, its own vertices under its own matrix (one
// glUniformMatrix4fv a draw); raw_world_ms times it once more with the
// vertices taken into world space beforehand and one matrix for the frame,
// which no node-based draw can do. Counters: frame_ms, raw_ms, ratio
// (frame_ms / raw_ms), raw_world_ms, ratio_world and draws (the engine
// frame's GL draw calls, counted with the tests' GL counter, its clock off
// so that it weighs on neither side).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/gl_stage.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/actions/sprite/CCResSpriteAnimate.h"
#include "kite/cocoa/CCAffineTransform.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/mat4.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"
#include "kite/resource/CCResService.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpritesBlender.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/TextureServices.h"
#include "kite/water/CCWaterEffect.h"
#include "kite/water/CCWaterEffectManager.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_call_counter.h"
#include "tools/water_pack.h"

namespace {

using Clock = std::chrono::steady_clock;
using kite::CCWaterEffect;
using kite::MapCoord;

const int kLakeWidth = 40;

// The same bookkeeping as the effect, without nodes: a map of cells and the
// shore bits kept up as neighbours come.
struct PlainLake {
    std::map<MapCoord, unsigned int> cells;
    bool Add(int x, int y) {
        static const int kOffsets[8][3] = {{-1, 0, 1},  {-1, -1, 4}, {0, -1, 2}, {1, -1, 8},
                                           {1, 0, 128}, {1, 1, 32},  {0, 1, 64}, {-1, 1, 16}};
        auto made = cells.insert({MapCoord(x, y), 0u});
        if (!made.second) return false;
        for (const auto& o : kOffsets) {
            auto other = cells.find(MapCoord(x + o[0], y + o[1]));
            if (other == cells.end()) made.first->second |= o[2];
            else other->second ^= 128u / o[2];
        }
        return true;
    }
};

void BM_WaterAdd(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    kite::CCClearEngineServices();
    // The quarters' loads make the shared resource service; the director's
    // end purges it.
    kite::ResService::RegisterWithDirector();
    kite::RegisterTextureServices();
    kite::RegisterSpriteServices();
    kite::CCDirector* director = nullptr;
    std::unique_ptr<kite::GLContext> context = bench::OpenDirectorStage(state, 256, 256, &director);
    if (!context) return;
    kite::CCGameScene* scene = kite::CCGameScene::create();
    director->runWithScene(scene);
    director->mainLoop();
    kite::CCWaterEffectManager* mgr = kite::CCWaterEffectManager::SharedWaterEffectMgr();
    mgr->InitWaterPath("water", "mask.csprite", 256, 256);
    mgr->UpdateSenceInfo(10240, 6400);

    double us = 0, baseUs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        mgr->CreateWaterEffect(scene, "lake", 1.0f);
        CCWaterEffect* lake = mgr->GetWaterEffect(scene, "lake");
        for (int i = 0; i < count; ++i) lake->AddElement(i % kLakeWidth, i / kLakeWidth);
        auto end = Clock::now();
        us += std::chrono::duration<double, std::micro>(end - start).count();

        start = Clock::now();
        PlainLake plain;
        for (int i = 0; i < count; ++i) plain.Add(i % kLakeWidth, i / kLakeWidth);
        benchmark::DoNotOptimize(plain.cells.size());
        end = Clock::now();
        baseUs += std::chrono::duration<double, std::micro>(end - start).count();

        state.PauseTiming();
        mgr->DelWaterEffect(scene, "lake");
        kite::CCPoolManager::sharedPoolManager()->pop();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations()) * count;
    state.counters["us_per_cell"] = us / n;
    state.counters["base_us_per_cell"] = baseUs / n;
    state.counters["ratio"] = us / baseUs;
    director->end();
    director->mainLoop();
    kite::CCPoolManager::purgePoolManager();
    kite::CCWaterEffectManager::PurgeWaterEffectMgr();
    kite::CCClearEngineServices();
}
BENCHMARK(BM_WaterAdd)->Arg(1000)->Unit(benchmark::kMicrosecond);


// The frame: a 20 x 20 lake of 64-point cells (quarters of 32), 1280 points
// a side, shown on a view of that size.
const int kFrameView = 1280;
const int kFrameLake = 1280;
const int kFrameCell = 64;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

GLuint CompileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The reference: the blenders' quads drawn with a program of its own (water
// colour times the mask's alpha), one glDrawArrays a quad from client
// memory, as the blender draws; each under its own matrix (the projection
// times the quad's node-to-world transform), or taken into world space once
// and drawn under the projection alone.
class RawWater {
public:
    RawWater(GLuint water, GLuint mask) : m_water(water), m_mask(mask) {
        const char* vertex =
            "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord; attribute vec2 a_texCoord1;\n"
            "uniform mat4 u_mvp; varying vec4 v_color; varying vec2 v_texCoord; varying vec2 v_texCoord1;\n"
            "void main() { gl_Position = u_mvp * a_position; v_color = a_color; v_texCoord = a_texCoord;\n"
            "  v_texCoord1 = a_texCoord1; }\n";
        const char* fragment =
            "precision lowp float; varying vec4 v_color; varying vec2 v_texCoord; varying vec2 v_texCoord1;\n"
            "uniform sampler2D u_water; uniform sampler2D u_mask;\n"
            "void main() { vec4 c = v_color * texture2D(u_water, v_texCoord);\n"
            "  c.a *= texture2D(u_mask, v_texCoord1).a; gl_FragColor = c; }\n";
        m_program = glCreateProgram();
        GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex), fs = CompileShader(GL_FRAGMENT_SHADER, fragment);
        glAttachShader(m_program, vs);
        glAttachShader(m_program, fs);
        glBindAttribLocation(m_program, kite::kCCVertexAttrib_Position, "a_position");
        glBindAttribLocation(m_program, kite::kCCVertexAttrib_Color, "a_color");
        glBindAttribLocation(m_program, kite::kCCVertexAttrib_TexCoords, "a_texCoord");
        glBindAttribLocation(m_program, kite::kCCVertexAttrib_TexCoords1, "a_texCoord1");
        glLinkProgram(m_program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        m_mvp = glGetUniformLocation(m_program, "u_mvp");
        m_waterLocation = glGetUniformLocation(m_program, "u_water");
        m_maskLocation = glGetUniformLocation(m_program, "u_mask");
        kite::kmGLGetMatrix(kite::KM_GL_PROJECTION, &m_projection);
    }
    ~RawWater() { kite::ccGLDeleteProgram(m_program); }

    void Add(kite::CCSpritesBlender* blender) {
        const kite::CCAffineTransform& t = blender->nodeToWorldTransform();
        kite::kmMat4 model, mvp;
        kite::CGAffineToGL(&t, model.mat);
        kite::kmMat4Multiply(&mvp, &m_projection, &model);
        m_matrices.push_back(mvp);
        for (int i = 0; i < 4; ++i) {
            kite::CCSpritesBlender::Vertex v = blender->getQuad()[i];
            m_local.push_back(v);
            const kite::CCPoint p = kite::CCPointApplyAffineTransform(kite::CCPoint(v.vertices.x, v.vertices.y), t);
            v.vertices.x = p.x;
            v.vertices.y = p.y;
            m_world.push_back(v);
        }
    }
    size_t Quads() const { return m_matrices.size(); }

    // Each quad under its own matrix.
    void Frame() { Draw(m_local, true); }
    // World-space vertices under one matrix.
    void WorldFrame() { Draw(m_world, false); }

private:
    void Draw(const std::vector<kite::CCSpritesBlender::Vertex>& vertices, bool perQuad) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Through the engine's GL state cache, so that its record stays true
        // for the engine's next frame.
        kite::ccGLBindVAO(0);
        kite::ccGLUseProgram(m_program);
        glUniformMatrix4fv(m_mvp, 1, GL_FALSE, m_projection.mat);
        glUniform1i(m_waterLocation, 0);
        glUniform1i(m_maskLocation, 1);
        kite::ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        kite::ccGLBindTexture2DN(0, m_water);
        kite::ccGLBindTexture2DN(1, m_mask);
        kite::ccGLEnableVertexAttribs(kite::kCCVertexAttribFlag_Position | kite::kCCVertexAttribFlag_Color |
                                      kite::kCCVertexAttribFlag_TexCoords | kite::kCCVertexAttribFlag_TexCoords1);
        const GLsizei stride = sizeof(kite::CCSpritesBlender::Vertex);
        for (size_t i = 0; i < vertices.size(); i += 4) {
            const kite::CCSpritesBlender::Vertex* q = &vertices[i];
            if (perQuad) glUniformMatrix4fv(m_mvp, 1, GL_FALSE, m_matrices[i / 4].mat);
            glVertexAttribPointer(kite::kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride, &q->vertices);
            glVertexAttribPointer(kite::kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &q->colors);
            glVertexAttribPointer(kite::kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, &q->texCoords);
            glVertexAttribPointer(kite::kCCVertexAttrib_TexCoords1, 2, GL_FLOAT, GL_FALSE, stride,
                                  &q->maskTexCoords);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glFinish();
    }

    GLuint m_water, m_mask;
    GLuint m_program = 0;
    GLint m_mvp = -1, m_waterLocation = -1, m_maskLocation = -1;
    kite::kmMat4 m_projection;
    std::vector<kite::CCSpritesBlender::Vertex> m_local, m_world;
    std::vector<kite::kmMat4> m_matrices;
};

void BM_WaterFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int side = kFrameLake / kFrameCell;
    char pattern[] = "/tmp/kite-benchwater-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string root = pattern;
    struct Scratch {
        std::string path;
        ~Scratch() { std::filesystem::remove_all(path); }
    } scratch{root};
    if (!waterpack::WriteWaterPack(root, KITE_CSPRITE_TOOL)) {
        state.SkipWithError("kite_csprite could not write the water packages");
        return;
    }
    kite::test::FakeClock clock(1000, 0);
    kite::CCClearEngineServices();
    kite::ResService::RegisterWithDirector();
    kite::RegisterTextureServices();
    kite::RegisterSpriteServices();
    kite::CCWaterEffectManager::RegisterWithDirector();
    kite::CCDirector* director = nullptr;
    std::unique_ptr<kite::GLContext> context = bench::OpenDirectorStage(state, kFrameView, kFrameView, &director);
    if (!context) return;
    kite::ResService* service = kite::ResService::sharedResService();
    service->SetGameRootPath(root);
    service->SetGameTempRootPath(root + "/.cache");
    service->AddDevelopFilePack("/res", "loose");
    kite::CCGameScene* scene = kite::CCGameScene::create();
    director->runWithScene(scene);
    kite::CCWaterEffectManager* mgr = kite::CCWaterEffectManager::SharedWaterEffectMgr();
    mgr->InitWaterPath("/res/water", "/res/mask.csprite", kFrameCell, kFrameCell);
    mgr->UpdateSenceInfo(kFrameLake, kFrameLake);
    mgr->CreateWaterEffect(scene, "lake", 1.0f);
    CCWaterEffect* lake = mgr->GetWaterEffect(scene, "lake");
    // The view's origin is its centre; the group puts the lake on the whole
    // view with cell (0, 0) at its top-left.
    kite::CCRenderGroup* group = scene->ensureRenderGroup(CCWaterEffect::kRenderGroup);
    group->setScale(float(kFrameView) / kFrameLake);
    group->setPosition(kite::CCPoint(-kFrameView / 2.0f, -kFrameView / 2.0f));
    director->mainLoop();
    for (int i = 0; i < count; ++i) lake->AddElement(i % side, i / side);

    // Frames until every quarter has its water frame and its mask, at most
    // 10 s (the loads run on worker threads).
    auto ready = [&] {
        for (int i = 0; i < count; ++i) {
            const kite::UnitElement* e = lake->GetElement(i % side, i / side);
            for (int q = 0; q < 4; ++q)
                if (e->animations[q]->isLoading() || !e->nodes[q]->GetSpriteMask()->getTexture() ||
                    !e->nodes[q]->GetSpriteBG()->getTexture())
                    return false;
        }
        return true;
    };
    bool loaded = false;
    for (int i = 0; i < 2000 && !(loaded = ready()); ++i) {
        usleep(5000);
        clock.AdvanceMicros(16667);
        director->mainLoop();
    }
    if (!loaded) state.SkipWithError("the water packages did not load");
    auto engineFrame = [&] {
        clock.AdvanceMicros(16667);
        director->mainLoop();
        glFinish();
    };
    std::unique_ptr<RawWater> raw;
    if (loaded) {
        for (int i = 0; i < 3; ++i) engineFrame();  // the blenders take in their sprites' data
        const kite::UnitElement* first = lake->GetElement(0, 0);
        raw.reset(new RawWater(first->nodes[0]->GetSpriteBG()->getTexture()->getName(),
                               first->nodes[0]->GetSpriteMask()->getTexture()->getName()));
        for (int i = 0; i < count; ++i)
            for (int q = 0; q < 4; ++q) raw->Add(lake->GetElement(i % side, i / side)->nodes[q]);
        for (int i = 0; i < 3; ++i) raw->Frame(), raw->WorldFrame();
    }

    kite::test::SetGLCallTiming(false);
    double frameMs = 0, rawMs = 0, rawWorldMs = 0, draws = 0;
    for (auto _ : state) {
        if (!loaded) break;
        kite::test::ResetGLCallCounts();
        const Clock::time_point t0 = Clock::now();
        engineFrame();
        const Clock::time_point t1 = Clock::now();
        draws += kite::test::GLCallCount(kite::test::kGLDrawArrays) +
                 kite::test::GLCallCount(kite::test::kGLDrawElements);
        raw->Frame();
        const Clock::time_point t2 = Clock::now();
        raw->WorldFrame();
        const Clock::time_point t3 = Clock::now();
        frameMs += Ms(t1 - t0);
        rawMs += Ms(t2 - t1);
        rawWorldMs += Ms(t3 - t2);
    }
    const double n = static_cast<double>(state.iterations());
    if (loaded && n > 0) {
        state.counters["frame_ms"] = frameMs / n;
        state.counters["raw_ms"] = rawMs / n;
        state.counters["ratio"] = rawMs > 0 ? frameMs / rawMs : 0;
        state.counters["raw_world_ms"] = rawWorldMs / n;
        state.counters["ratio_world"] = rawWorldMs > 0 ? frameMs / rawWorldMs : 0;
        state.counters["draws"] = draws / n;
        state.counters["raw_draws"] = static_cast<double>(raw->Quads());
    }
    kite::test::SetGLCallTiming(true);
    raw.reset();
    director->end();
    director->mainLoop();
    kite::CCPoolManager::purgePoolManager();
    kite::CCWaterEffectManager::PurgeWaterEffectMgr();
    kite::CCClearEngineServices();
}
BENCHMARK(BM_WaterFrame)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
