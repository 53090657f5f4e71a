// Art-font text on the headless context, on the tests' digits package
// (written by kite_csprite from tests/data/artfont/digits.csspec and read
// through the real resource service, texture decoder and csprite manager).
//
//   BM_ArtFontBatch/N  N labels of six glyphs in one art-font batch node of
//                      a plain scene, every label moving every frame. An
//                      engine frame is the motion (setPosition on every
//                      label) and one director main loop, ended by glFinish.
//                      The reference, in the same run: its own shader, the
//                      same texture and blend, the same 6N quads (the labels'
//                      own quads moved by the same motion) written into one
//                      vertex buffer each frame, one glDrawElements and
//                      glFinish. Counters per frame: frame_ms, raw_ms,
//                      ratio (frame_ms / raw_ms), draws (the engine's draw
//                      calls).
//   BM_FloatingText    CPU time per floating number of three glyphs, from
//                      RegisterTo to shown (package loaded: the csprite
//                      manager's next update shows it), against making the
//                      same node directly: a batch node on the texture and
//                      three createWithTexture sprites, added to the parent.
//                      Counters: text_us and direct_us per number, ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/gl_stage.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/decoda/TexDecoder.h"
#include "kite/doubles/Record.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/label_nodes/CCArtFontBatchNode.h"
#include "kite/label_nodes/CCLabelArtFont.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/resource/CCResService.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteSpecialFont.h"
#include "kite/textures/CCTexture2D.h"
#include "linux/gl/GLContext.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr int kViewWidth = 960;
constexpr int kViewHeight = 640;
constexpr const char* kPackage = "/res/digits.csprite";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A headless context, a director with the centred 2D projection, and the
// package served through a resource service, decoder and csprite manager of
// the stage's own, stepped by Pump.
class Stage {
public:
    bool Open(benchmark::State& state) {
        m_context = bench::OpenDirectorStage(state, kViewWidth, kViewHeight, &m_director);
        if (!m_context) return false;
        const std::string command = std::string("\"") + KITE_CSPRITE_TOOL + "\" build \"" + KITE_ARTFONT_SPEC +
                                    "\" \"" + (m_dir / "game/res/digits.csprite") + "\"";
        m_dir.Write("game/res/.keep", "");
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("kite_csprite could not write the package");
            return false;
        }
        ResObjManager::ResetMemoryGate();
        m_service = new ResService(1);
        m_service->SetGameRootPath(m_dir / "game");
        m_service->SetGameTempRootPath(m_dir / "cache");
        m_service->AddDevelopFilePack("/res", "loose");
        m_service->Start();
        m_decoder = new TexDecoder();
        m_decoder->Start();
        m_manager = new CCResCspriteManager();
        return true;
    }
    // Service frames until `done`, at most 10 s.
    bool Pump(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            m_service->update(0.016f);
            m_decoder->update(0.016f);
            m_manager->update(0.016f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    CCDirector* director() { return m_director; }
    CCResCspriteManager* manager() { return m_manager; }
    ~Stage() {
        if (!m_director) return;
        m_director->end();
        m_director->mainLoop();
        CCPoolManager::purgePoolManager();
        if (m_manager) m_manager->release();
        if (m_decoder) {
            m_decoder->Stop();
            m_decoder->release();
        }
        if (m_service) {
            m_service->Stop();
            m_service->release();
        }
    }

private:
    std::unique_ptr<GLContext> m_context;
    CCDirector* m_director = nullptr;
    test::ScratchDir m_dir;
    ResService* m_service = nullptr;
    TexDecoder* m_decoder = nullptr;
    CCResCspriteManager* m_manager = nullptr;
};

// Positions bouncing inside the view, the same for engine and reference.
class Motion {
public:
    explicit Motion(int n) : m_x(n), m_y(n), m_dx(n), m_dy(n) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> x(-kLimitX, kLimitX), y(-kLimitY, kLimitY), v(-3, 3);
        for (int i = 0; i < n; ++i) {
            m_x[i] = x(rng);
            m_y[i] = y(rng);
            m_dx[i] = v(rng);
            m_dy[i] = v(rng);
        }
    }
    void Step() {
        for (size_t i = 0; i < m_x.size(); ++i) {
            m_x[i] += m_dx[i];
            m_y[i] += m_dy[i];
            if (m_x[i] < -kLimitX || m_x[i] > kLimitX) m_dx[i] = -m_dx[i];
            if (m_y[i] < -kLimitY || m_y[i] > kLimitY) m_dy[i] = -m_dy[i];
        }
    }
    float X(size_t i) const { return m_x[i]; }
    float Y(size_t i) const { return m_y[i]; }
    size_t Count() const { return m_x.size(); }

private:
    static constexpr float kLimitX = kViewWidth / 2 - 64;
    static constexpr float kLimitY = kViewHeight / 2 - 16;
    std::vector<float> m_x, m_y, m_dx, m_dy;
};

GLuint Compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The reference: its own program over the texture, the labels' quads moved
// by the motion into one buffer each frame, one draw.
class RawLabels {
public:
    RawLabels(CCTexture2D* texture, const std::vector<ccV3F_C4B_T2F_Quad>& glyphs, int n)
        : m_texture(texture->getName()), m_glyphs(glyphs), m_quads(glyphs.size() * size_t(n)) {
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
        const size_t quads = m_quads.size();
        std::vector<GLushort> indices(quads * 6);
        for (size_t i = 0; i < quads; ++i) {
            const GLushort v = static_cast<GLushort>(i * 4);
            const GLushort quad[6] = {v, GLushort(v + 1), GLushort(v + 2), GLushort(v + 3), GLushort(v + 2),
                                      GLushort(v + 1)};
            std::copy(quad, quad + 6, &indices[i * 6]);
        }
        glGenBuffers(2, m_buffers);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~RawLabels() {
        glDeleteBuffers(2, m_buffers);
        ccGLDeleteProgram(m_program);
    }

    void Frame(Motion& motion) {
        motion.Step();
        size_t k = 0;
        for (size_t i = 0; i < motion.Count(); ++i) {
            const float x = motion.X(i), y = motion.Y(i);
            for (const ccV3F_C4B_T2F_Quad& glyph : m_glyphs) {
                ccV3F_C4B_T2F_Quad& q = m_quads[k++];
                q = glyph;
                for (ccV3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
                    v->vertices.x += x;
                    v->vertices.y += y;
                }
            }
        }
        bench::DrawRawQuads(m_program, m_mvp, m_projection, GL_ONE, m_texture, m_buffers, m_quads);
    }

private:
    GLuint m_texture;
    GLuint m_program = 0;
    GLint m_mvp = -1;
    GLuint m_buffers[2] = {0, 0};
    kmMat4 m_projection;
    std::vector<ccV3F_C4B_T2F_Quad> m_glyphs;
    std::vector<ccV3F_C4B_T2F_Quad> m_quads;
};

void BM_ArtFontBatch(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    const int n = static_cast<int>(state.range(0));
    {
        CCScene* scene = CCScene::create();
        CCArtFontBatchNode* batch = CCArtFontBatchNode::createWithSpriteFile(kPackage);
        scene->addChild(batch);
        std::vector<CCLabelArtFont*> labels;
        for (int i = 0; i < n; ++i) {
            CCLabelArtFont* label = CCLabelArtFont::create();
            label->AddContent("190524", "num_");
            batch->addChild(label);
            labels.push_back(label);
        }
        if (!stage.Pump([&] { return !batch->IsLoading(); })) {
            state.SkipWithError("the package did not load");
            return;
        }
        stage.director()->runWithScene(scene);
        stage.director()->mainLoop();
        Motion motion(n), rawMotion(n);
        RawLabels raw(batch->getTexture(), labels[0]->GetLocalQuads(), n);
        auto engineFrame = [&] {
            motion.Step();
            for (size_t i = 0; i < labels.size(); ++i) labels[i]->setPosition(motion.X(i), motion.Y(i));
            stage.director()->mainLoop();
            glFinish();
        };
        for (int i = 0; i < 3; ++i) {  // the first frames build, grow and upload
            engineFrame();
            raw.Frame(rawMotion);
        }
        double frameMs = 0, rawMs = 0, draws = 0;
        for (auto _ : state) {
            const unsigned int before = g_uNumberOfDraws;
            const Clock::time_point t0 = Clock::now();
            engineFrame();
            const Clock::time_point t1 = Clock::now();
            draws += g_uNumberOfDraws - before;
            raw.Frame(rawMotion);
            const Clock::time_point t2 = Clock::now();
            frameMs += Ms(t1 - t0);
            rawMs += Ms(t2 - t1);
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        const double iterations = static_cast<double>(state.iterations());
        if (iterations > 0) {
            state.counters["frame_ms"] = frameMs / iterations;
            state.counters["raw_ms"] = rawMs / iterations;
            state.counters["ratio"] = rawMs > 0 ? frameMs / rawMs : 0;
            state.counters["draws"] = draws / iterations;
        }
        scene->removeAllChildren();
    }
}
BENCHMARK(BM_ArtFontBatch)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FloatingText(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    constexpr int kNumbers = 100;
    // A label keeps the package loaded, so every number's load ends at the
    // manager's next update.
    CCLabelArtFont* keeper = CCLabelArtFont::createWithSpriteFile(kPackage);
    keeper->retain();
    if (!stage.Pump([&] { return keeper->IsLoaded(); })) {
        state.SkipWithError("the package did not load");
        keeper->release();
        return;
    }
    CCResCsprite* package = keeper->GetCsprite();
    CCTexture2D* texture = package->GetFirstTexture2D();
    CCRect rects[3];
    const char* const names[3] = {"dmg_4", "dmg_2", "dmg_4"};
    for (int i = 0; i < 3; ++i) CCSpriteSpecialFont::GetImageRect(package, names[i], rects[i]);
    CCNode* parent = CCNode::create();
    parent->retain();
    double textUs = 0, directUs = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < kNumbers; ++i) {
            CCSpriteSpecialFont* text = CCSpriteSpecialFont::create();
            text->AddContent("424", "dmg_");
            text->RegisterTo(parent, kPackage, CCPoint(float(i), 0), nullptr);
        }
        stage.manager()->update(0.016f);
        const Clock::time_point t1 = Clock::now();
        for (int i = 0; i < kNumbers; ++i) {
            CCSpriteBatchNode* node = CCSpriteBatchNode::createWithTexture(texture, 3);
            node->setPosition(CCPoint(float(i), 0));
            const float x[3] = {-35, -5, 25};
            for (int g = 0; g < 3; ++g) {
                CCSprite* glyph = CCSprite::createWithTexture(texture, rects[g]);
                glyph->setPosition(CCPoint(x[g], 0));
                node->addChild(glyph);
            }
            parent->addChild(node);
        }
        const Clock::time_point t2 = Clock::now();
        state.PauseTiming();
        if (parent->getChildrenCount() != 2 * kNumbers) state.SkipWithError("a number was not shown");
        parent->removeAllChildren();
        CCPoolManager::sharedPoolManager()->pop();
        state.ResumeTiming();
        textUs += Ms(t1 - t0) * 1000;
        directUs += Ms(t2 - t1) * 1000;
    }
    const double numbers = static_cast<double>(state.iterations()) * kNumbers;
    if (numbers > 0) {
        state.counters["text_us"] = textUs / numbers;
        state.counters["direct_us"] = directUs / numbers;
        state.counters["ratio"] = directUs > 0 ? textUs / directUs : 0;
    }
    parent->release();
    keeper->release();
}
BENCHMARK(BM_FloatingText)->Unit(benchmark::kMicrosecond);

}  // namespace
