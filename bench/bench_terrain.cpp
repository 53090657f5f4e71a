// The terrain's cost.
//
// BM_TerrainDraw/N: one director frame of a terrain whose N chunks are all
// in view (N = 30: 6 x 5 slices; N = 240: 20 x 12, zoomed out), on a 960 x
// 640 view, every chunk loaded through the csprite manager from files this
// benchmark writes (four flat brushes, one 64 x 64 blend image a slice);
// each chunk has one to four layers, mixed over the grid, and no slice has
// an image. It is timed against a raw GLES2 reference in the same run: the
// same fragment sources compiled by the reference itself, the same
// textures, and per chunk, in the terrain's sorted order, its own texture
// binds, its matrix, client-side vertex pointers and one glDrawArrays (the
// program switched when the layer count changes). Both end with glFinish.
// Counters: frame_ms, raw_ms, ratio (frame_ms / raw_ms, goal <= 1.1), draws
// and programs (the engine frame's glDrawArrays and glUseProgram, counted
// with the tests' GL counter, its clock off).
//
// BM_TerrainPan: a 64 x 64 grid of 256-point slices (records without
// pictures, so the figure is the grid's own work) seen through a 960 x 640
// camera box that pans 8 points a frame back and forth across it, the load
// extent 128: CPU microseconds per visit, and nodes made per frame, against
// a baseline that does the same range arithmetic, makes and frees a plain
// object for each slice entering and leaving the range and gathers the
// visible ones.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/gl_stage.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAffineTransform.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/mat4.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/resource/CCResService.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/shaders/ccShaders.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/terrain/CCTerrain.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/TextureServices.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_call_counter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kViewWidth = 960;
constexpr int kViewHeight = 640;
constexpr int kSlice = 256;
constexpr int kBrushes = 4;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

kite::kmAABB Box(float x0, float y0, float x1, float y1) {
    kite::kmAABB box;
    box.min = {x0, y0, 0.0f};
    box.max = {x1, y1, 0.0f};
    return box;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t side) {
    std::vector<uint8_t> png;
    return kite::EncodePng(rgba.data(), side, side, true, &png) &&
           kite::WriteFileAtomically(path, png.data(), png.size());
}

// Four flat brushes and, for every slice of a columns x rows grid, a blend
// image of gradients; the records give each slice 1 to 4 layers, its base
// brush turning with the slice.
bool WriteTerrain(const std::string& root, int columns, int rows, SGlobalTerrainData* data,
                  std::vector<SGridInfo>* records) {
    const uint8_t colours[kBrushes][3] = {{32, 160, 64}, {208, 32, 32}, {32, 64, 208}, {240, 224, 32}};
    for (int b = 0; b < kBrushes; ++b) {
        std::vector<uint8_t> brush(64 * 64 * 4, 255);
        for (size_t i = 0; i < brush.size(); i += 4) std::copy_n(colours[b], 3, &brush[i]);
        data->brushes.push_back("brush" + std::to_string(b) + ".png");
        if (!WritePng(root + "/" + data->brushes.back(), brush, 64)) return false;
    }
    std::vector<uint8_t> blend(64 * 64 * 4);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint8_t* p = &blend[(y * 64 + x) * 4];
            p[0] = 255, p[1] = static_cast<uint8_t>(x * 4), p[2] = static_cast<uint8_t>(y * 4), p[3] = 128;
        }
    data->columns = columns;
    data->rows = rows;
    data->sliceSize = kSlice;
    data->name = "bench";
    for (int y = 1; y <= rows; ++y) {
        for (int x = 1; x <= columns; ++x) {
            SGridInfo record;
            record.x = static_cast<uint16_t>(x);
            record.y = static_cast<uint16_t>(y);
            const int count = (x * 7 + y * 3) % 4 + 1;
            for (int i = 0; i < count; ++i) record.layers[i] = static_cast<uint16_t>((x + y + i) % kBrushes + 1);
            records->push_back(record);
            if (!WritePng(root + "/" + data->generateAlphamap(x, y), blend, 64)) return false;
        }
    }
    return true;
}

GLuint CompileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The reference: the terrain programs' fragment sources under a vertex
// shader of its own, and per chunk what the chunk draws.
class RawTerrain {
public:
    RawTerrain() {
        const char* vertex =
            "attribute vec4 a_position; attribute vec2 a_texCoord; uniform mat4 u_mvp;\n"
            "varying vec2 v_texCoord;\n"
            "void main() { gl_Position = u_mvp * a_position; v_texCoord = a_texCoord; }\n";
        const char* const fragments[4] = {kite::ccTerrain_frag1, kite::ccTerrain_frag2, kite::ccTerrain_frag3,
                                          kite::ccTerrain_frag4};
        const char* const samplers[6] = {"blendTex", "layer0", "brightTex", "layer1", "layer2", "layer3"};
        for (int n = 0; n < 4; ++n) {
            GLuint program = glCreateProgram();
            GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex), fs = CompileShader(GL_FRAGMENT_SHADER, fragments[n]);
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glBindAttribLocation(program, kite::kCCVertexAttrib_Position, "a_position");
            glBindAttribLocation(program, kite::kCCVertexAttrib_TexCoords, "a_texCoord");
            glLinkProgram(program);
            glDeleteShader(vs);
            glDeleteShader(fs);
            kite::ccGLUseProgram(program);
            for (int unit = 0; unit < 6; ++unit) {
                const GLint at = glGetUniformLocation(program, samplers[unit]);
                if (at >= 0) glUniform1i(at, unit);
            }
            m_programs[n] = program;
            m_mvp[n] = glGetUniformLocation(program, "u_mvp");
        }
        kite::kmGLGetMatrix(kite::KM_GL_PROJECTION, &m_projection);
    }
    ~RawTerrain() {
        for (GLuint program : m_programs) kite::ccGLDeleteProgram(program);
    }

    void Add(CCTerrain* terrain, CCDrawChunk* chunk) {
        Chunk c;
        c.layers = chunk->getLayerCount();
        c.textures[0] = chunk->getAlphamap()->getName();
        static const int kUnits[4] = {1, 3, 4, 5};
        for (int i = 0; i < c.layers; ++i) c.units[i] = kUnits[i];
        for (int i = 0; i < c.layers; ++i) c.textures[i + 1] = chunk->getLayerList()[i]->getTexture()->getName();
        const kite::CCAffineTransform t =
            kite::CCAffineTransformConcat(chunk->nodeToParentTransform(), terrain->nodeToWorldTransform());
        kite::kmMat4 model;
        kite::CGAffineToGL(&t, model.mat);
        kite::kmMat4Multiply(&c.mvp, &m_projection, &model);
        c.quad = chunk->getQuad();
        m_chunks.push_back(c);
    }

    void Frame() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Program, blend and attributes through the engine's GL state cache,
        // so that its record stays true for the engine's next frame; the
        // textures are bound afresh for every chunk and the cache told so.
        kite::ccGLBindVAO(0);
        kite::ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        kite::ccGLEnableVertexAttribs(kite::kCCVertexAttribFlag_PosColorTex);
        const GLsizei stride = sizeof(kite::ccV3F_C4B_T2F);
        int current = -1;
        for (const Chunk& c : m_chunks) {
            if (c.layers != current) {
                current = c.layers;
                kite::ccGLUseProgram(m_programs[current - 1]);
            }
            glUniformMatrix4fv(m_mvp[current - 1], 1, GL_FALSE, c.mvp.mat);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, c.textures[0]);
            for (int i = 0; i < c.layers; ++i) {
                glActiveTexture(GL_TEXTURE0 + c.units[i]);
                glBindTexture(GL_TEXTURE_2D, c.textures[i + 1]);
            }
            const kite::ccV3F_C4B_T2F* v = &c.quad.tl;
            glVertexAttribPointer(kite::kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride, &v->vertices);
            glVertexAttribPointer(kite::kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &v->colors);
            glVertexAttribPointer(kite::kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, &v->texCoords);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glFinish();
        kite::ccGLInvalidateStateCache();
    }

private:
    struct Chunk {
        int layers = 0;
        GLuint textures[5] = {0, 0, 0, 0, 0};
        int units[4] = {0, 0, 0, 0};
        kite::kmMat4 mvp;
        kite::ccV3F_C4B_T2F_Quad quad;
    };
    GLuint m_programs[4] = {0, 0, 0, 0};
    GLint m_mvp[4] = {-1, -1, -1, -1};
    kite::kmMat4 m_projection;
    std::vector<Chunk> m_chunks;
};

struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char pattern[] = "/tmp/kite-benchterrain-XXXXXX";
        if (::mkdtemp(pattern)) path = pattern;
    }
    ~ScratchFolder() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
};

void BM_TerrainDraw(benchmark::State& state) {
    const int chunks = static_cast<int>(state.range(0));
    const int columns = chunks == 30 ? 6 : 20;
    const int rows = chunks / columns;
    ScratchFolder scratch;
    SGlobalTerrainData data;
    std::vector<SGridInfo> records;
    if (scratch.path.empty() || !WriteTerrain(scratch.path, columns, rows, &data, &records)) {
        state.SkipWithError("cannot write the terrain's pictures");
        return;
    }
    kite::test::FakeClock clock(1000, 0);
    kite::CCClearEngineServices();
    kite::ResService::RegisterWithDirector();
    kite::RegisterTextureServices();
    kite::RegisterSpriteServices();
    kite::CCDirector* director = nullptr;
    std::unique_ptr<kite::GLContext> context = bench::OpenDirectorStage(state, kViewWidth, kViewHeight, &director);
    if (!context) return;
    kite::ResService* service = kite::ResService::sharedResService();
    service->SetGameRootPath(scratch.path);
    service->SetGameTempRootPath(scratch.path + "/.cache");
    service->AddDevelopFilePack("/", "loose");
    kite::CCScene* scene = kite::CCScene::create();
    director->runWithScene(scene);
    CCTerrain* terrain = CCTerrain::create();
    terrain->setup(&data);
    terrain->loadgrid(records.data(), static_cast<int>(records.size()));
    terrain->setLoadExtent(128);
    // The view's origin is its centre; the grid fills the view's height.
    const float scale = std::min(float(kViewWidth) / (columns * kSlice), float(kViewHeight) / (rows * kSlice));
    terrain->setScale(scale);
    terrain->setPosition(kite::CCPoint(-kViewWidth / 2.0f, -kViewHeight / 2.0f));
    const kite::kmAABB box = Box(1, 1, columns * kSlice - 1.0f, rows * kSlice - 1.0f);
    terrain->setCameraBox(&box);
    scene->addChild(terrain);

    auto engineFrame = [&] {
        clock.AdvanceMicros(16667);
        director->mainLoop();
        glFinish();
    };
    bool loaded = false;
    for (int i = 0; i < 4000 && !(loaded = terrain->getDrawnChunks().size() == size_t(chunks)); ++i) {
        usleep(2000);
        engineFrame();
    }
    if (!loaded) state.SkipWithError("the terrain's pictures did not load");
    std::unique_ptr<RawTerrain> raw;
    if (loaded) {
        for (int i = 0; i < 3; ++i) engineFrame();
        raw.reset(new RawTerrain());
        for (CCDrawChunk* chunk : terrain->getDrawnChunks()) raw->Add(terrain, chunk);
        for (int i = 0; i < 3; ++i) raw->Frame();
    }

    kite::test::SetGLCallTiming(false);
    double frameMs = 0, rawMs = 0, draws = 0, programs = 0;
    for (auto _ : state) {
        if (!loaded) break;
        kite::test::ResetGLCallCounts();
        const Clock::time_point t0 = Clock::now();
        engineFrame();
        const Clock::time_point t1 = Clock::now();
        draws += kite::test::GLCallCount(kite::test::kGLDrawArrays);
        programs += kite::test::GLCallCount(kite::test::kGLUseProgram);
        raw->Frame();
        const Clock::time_point t2 = Clock::now();
        frameMs += Ms(t1 - t0);
        rawMs += Ms(t2 - t1);
    }
    const double n = static_cast<double>(state.iterations());
    if (loaded && n > 0) {
        state.counters["frame_ms"] = frameMs / n;
        state.counters["raw_ms"] = rawMs / n;
        state.counters["ratio"] = rawMs > 0 ? frameMs / rawMs : 0;
        state.counters["draws"] = draws / n;
        state.counters["programs"] = programs / n;
    }
    kite::test::SetGLCallTiming(true);
    raw.reset();
    director->end();
    director->mainLoop();
    kite::CCPoolManager::purgePoolManager();
    kite::CCClearEngineServices();
}
BENCHMARK(BM_TerrainDraw)->Arg(30)->Arg(240)->Unit(benchmark::kMillisecond);

// The baseline of the pan: the same indices, edge walks and gathering of the
// visible slots over a grid of plain objects.
struct PlainPan {
    struct Slot {
        int column, row;
        char payload[48];
    };
    int columns, rows;
    std::vector<Slot*> slots;
    int x0 = -1, y0 = -1, x1 = -2, y1 = -2;
    int made = 0;
    std::vector<Slot*> shown;

    PlainPan(int c, int r) : columns(c), rows(r), slots(static_cast<size_t>(c) * r, nullptr) {}
    ~PlainPan() {
        for (Slot* slot : slots) delete slot;
    }
    static int Index(float v) {
        double w = static_cast<double>(v) + kSlice - 1.0;
        w = std::max(-1e9, std::min(w, 1e9));
        return static_cast<int>(w) / kSlice - 1;
    }
    int Clamp(int v, int count) const { return std::max(0, std::min(v, count - 1)); }
    void Visit(const kite::kmAABB& box, float extent) {
        const int n0 = Clamp(Index(box.min.x - extent), columns), n1 = Clamp(Index(box.max.x + extent), columns);
        const int m0 = Clamp(Index(box.min.y - extent), rows), m1 = Clamp(Index(box.max.y + extent), rows);
        if (n0 != x0 || n1 != x1 || m0 != y0 || m1 != y1) Move(n0, m0, n1, m1);
        // What the frame shows: the slots of the box itself, gathered.
        const int v0 = Clamp(Index(box.min.x), columns), v1 = Clamp(Index(box.max.x), columns);
        const int w0 = Clamp(Index(box.min.y), rows), w1 = Clamp(Index(box.max.y), rows);
        shown.clear();
        for (int y = w0; y <= w1; ++y)
            for (int x = v0; x <= v1; ++x)
                if (Slot* slot = slots[static_cast<size_t>(y) * columns + x]) shown.push_back(slot);
    }
    void Move(int n0, int m0, int n1, int m1) {
        for (int y = m0; y <= m1; ++y)
            for (int x = n0; x <= n1; ++x) {
                const bool was = x >= x0 && x <= x1 && y >= y0 && y <= y1;
                Slot*& slot = slots[static_cast<size_t>(y) * columns + x];
                if (!was && !slot) {
                    slot = new Slot{x, y, {}};
                    ++made;
                }
            }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                if (x >= n0 && x <= n1 && y >= m0 && y <= m1) continue;
                Slot*& slot = slots[static_cast<size_t>(y) * columns + x];
                delete slot;
                slot = nullptr;
            }
        x0 = n0, x1 = n1, y0 = m0, y1 = m1;
    }
};

void BM_TerrainPan(benchmark::State& state) {
    constexpr int kSide = 64;
    bench::PooledDirectorStage stage(64, 64);
    if (!stage.Open(state)) return;
    SGlobalTerrainData data;
    data.columns = kSide;
    data.rows = kSide;
    data.sliceSize = kSlice;
    data.name = "pan";
    std::vector<SGridInfo> records;
    for (int y = 1; y <= kSide; ++y)
        for (int x = 1; x <= kSide; ++x) {
            SGridInfo record;
            record.x = static_cast<uint16_t>(x);
            record.y = static_cast<uint16_t>(y);
            records.push_back(record);
        }
    CCTerrain* terrain = CCTerrain::create();
    terrain->retain();
    terrain->setup(&data);
    terrain->loadgrid(records.data(), static_cast<int>(records.size()));
    terrain->setLoadExtent(128);
    PlainPan plain(kSide, kSide);

    const float far = kSide * kSlice - kViewWidth;
    float x = 0, step = 8;
    const float y = 4000;
    double us = 0, baseUs = 0;
    long frames = 0;
    long made = 0;
    for (auto _ : state) {
        x += step;
        if (x > far || x < 0) {
            step = -step;
            x += 2 * step;
        }
        const kite::kmAABB box = Box(x, y, x + kViewWidth, y + kViewHeight);
        terrain->setCameraBox(&box);
        const CCTerrain::Range previous = terrain->getLoadedRange();
        const Clock::time_point t0 = Clock::now();
        terrain->visit();
        const Clock::time_point t1 = Clock::now();
        plain.Visit(box, 128);
        const Clock::time_point t2 = Clock::now();
        us += std::chrono::duration<double, std::micro>(t1 - t0).count();
        baseUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        const CCTerrain::Range& now = terrain->getLoadedRange();
        for (int r = now.y0; r <= now.y1; ++r)
            for (int c = now.x0; c <= now.x1; ++c)
                if (!previous.contains(c, r)) ++made;
        ++frames;
    }
    if (frames > 0) {
        state.counters["us_per_visit"] = us / frames;
        state.counters["base_us_per_visit"] = baseUs / frames;
        state.counters["ratio"] = baseUs > 0 ? us / baseUs : 0;
        state.counters["nodes_per_frame"] = static_cast<double>(made) / frames;
        state.counters["base_nodes_per_frame"] = static_cast<double>(plain.made) / frames;
    }
    terrain->release();
}
BENCHMARK(BM_TerrainPan)->Unit(benchmark::kMicrosecond);

}  // namespace
