// Tile maps against plain code doing the same work in the same run, on the
// headless context. Maps are written by kite_tmxgen (zlib data, 32 x 32
// tiles of a 4 x 4 sheet).
//
//   BM_TmxScroll/128  one 128 x 128 layer (16,384 quads) scrolled by (3, 2)
//                     points a frame in a 960 x 640 view: the map moved and
//                     visited. Raw reference: the same quads in static
//                     buffers, one translation uniform a frame and one
//                     glDrawElements per layer. Both frames end with
//                     glFinish. Counters: frame_ms, raw_ms, ratio (goal at
//                     most 1.1) and draws (glDrawElements per engine frame).
//   BM_TmxScroll/256  a 256 x 256 map as four layers, each filling one
//                     128 x 128 quadrant.
//   BM_TmxLoad/128    the map created from its zlib TMX file (texture
//                     cached) against a plain baseline: libxml2 reads the
//                     file, Base64 decoding, inflation with the size known,
//                     and the quads written straight into an array.
//                     Counters: ms, base_ms, ratio.
//   BM_SetTileGID/128 random inserts into empty cells of a half-full layer
//                     (a chessboard), 1,000 per iteration on a fresh layer:
//                     us_per_edit.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureAtlas.h"
#include "kite/textures/CCTextureCache.h"
#include "kite/tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "bench/gl_stage.h"
#include "linux/gl/GLContext.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 960;
constexpr int kHeight = 640;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Owns the GL context and director for one benchmark. The destructor drains the autorelease pool,
// ends the director, runs one more mainLoop after end(), then purges the texture cache; if Open
// never set a director, it does nothing.
class Stage {
public:
    bool Open(benchmark::State& state) {
        m_context = bench::OpenDirectorStage(state, kWidth, kHeight, &m_director);
        if (!m_context) return false;
        m_director->setContentScaleFactor(1.0f);
        return true;
    }
    ~Stage() {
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

// A map spec: size x size tiles of 32 points, `layers` layers; gid(layer,
// x, y) says each tile.
template <typename Gid>
std::string Spec(int size, int layers, Gid gid) {
    // The header names the map and a single 4 x 4 sheet whose first gid is 1. Each layer then gets
    // one "row" line per tile row, y running down the text, with gid(l, x, y) for every x, so
    // Spec(2, 1, f) holds two row lines of two gids each.
    std::string spec = "map orientation=orthogonal size=" + std::to_string(size) + "x" + std::to_string(size) +
                       " tile=32x32\ntileset name=sheet firstgid=1 tile=32x32 sheet=4x4\n";
    for (int l = 0; l < layers; ++l) {
        spec += "layer name=l" + std::to_string(l) + " size=" + std::to_string(size) + "x" + std::to_string(size) +
                " encoding=base64 compression=zlib\n";
        for (int y = 0; y < size; ++y) {
            spec += "row";
            for (int x = 0; x < size; ++x) spec += " " + std::to_string(gid(l, x, y));
            spec += "\n";
        }
    }
    return spec;
}

// Writes the spec's map with kite_tmxgen; its path, or "" (skipped).
std::string WriteMap(benchmark::State& state, const test::ScratchDir& dir, const std::string& spec) {
    // The spec is written to bench.tmxspec in the scratch folder, and the tool is run with that
    // file and the folder, both paths quoted. Any non-zero exit marks the run skipped and yields
    // an empty path, which every caller checks.
    const std::string specPath = dir.Write("bench.tmxspec", spec);
    const std::string command = std::string("\"") + KITE_TMXGEN_TOOL + "\" \"" + specPath + "\" \"" + dir.path() + "\"";
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("kite_tmxgen could not write the map");
        return "";
    }
    return dir / "bench.tmx";
}

// ------------------------------------------------------------ raw reference

const char* kRawVertex =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform mat4 u_mvp;\n"
    "uniform vec2 u_offset;\n"
    "varying lowp vec4 v_color;\n"
    "varying mediump vec2 v_uv;\n"
    "void main() {\n"
    "    gl_Position = u_mvp * (a_position + vec4(u_offset, 0.0, 0.0));\n"
    "    v_color = a_color;\n"
    "    v_uv = a_texCoord;\n"
    "}\n";
const char* kRawFragment =
    "varying lowp vec4 v_color;\n"
    "varying mediump vec2 v_uv;\n"
    "uniform sampler2D u_texture;\n"
    "void main() { gl_FragColor = v_color * texture2D(u_texture, v_uv); }\n";

GLuint Shader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The layers' quads in static buffers, drawn with one uniform change a frame.
class RawLayers {
public:
    // Builds one program with attributes 0, 1 and 2 bound before the link. Then, per layer, it
    // copies the atlas's quads into a static vertex buffer with a matching index buffer; the copy
    // is taken once, so later edits to a layer never reach these buffers.
    explicit RawLayers(const std::vector<CCTMXLayer*>& layers) {
        m_program = glCreateProgram();
        glAttachShader(m_program, Shader(GL_VERTEX_SHADER, kRawVertex));
        glAttachShader(m_program, Shader(GL_FRAGMENT_SHADER, kRawFragment));
        glBindAttribLocation(m_program, 0, "a_position");
        glBindAttribLocation(m_program, 1, "a_color");
        glBindAttribLocation(m_program, 2, "a_texCoord");
        glLinkProgram(m_program);
        m_mvp = glGetUniformLocation(m_program, "u_mvp");
        m_offset = glGetUniformLocation(m_program, "u_offset");
        for (CCTMXLayer* layer : layers) {
            CCTextureAtlas* atlas = layer->getTextureAtlas();
            Batch b;
            b.quads = atlas->getTotalQuads();
            b.texture = layer->getTexture()->getName();
            std::vector<GLushort> indices(b.quads * 6);
            // Six indices per quad (v, v+1, v+2 and v+3, v+2, v+1) make two triangles from its
            // four corners. GLushort indices allow at most 16,384 quads: the last quad's top index
            // is 16,383 * 4 + 3 = 65,535, the largest value that fits, which is exactly one full
            // 128 x 128 layer.
            for (unsigned int i = 0; i < b.quads; ++i) {
                const GLushort v = static_cast<GLushort>(i * 4);
                const GLushort q[6] = {v, static_cast<GLushort>(v + 1), static_cast<GLushort>(v + 2),
                                       static_cast<GLushort>(v + 3), static_cast<GLushort>(v + 2),
                                       static_cast<GLushort>(v + 1)};
                std::copy(q, q + 6, &indices[i * 6]);
            }
            glGenBuffers(2, b.buffers);
            glBindBuffer(GL_ARRAY_BUFFER, b.buffers[0]);
            glBufferData(GL_ARRAY_BUFFER, b.quads * sizeof(ccV3F_C4B_T2F_Quad), atlas->getQuadsReadOnly(),
                         GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.buffers[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(GLushort), indices.data(), GL_STATIC_DRAW);
            m_batches.push_back(b);
        }
    }
    // Deletes the buffers and program and leaves no buffer bound, so it must run while the context
    // is still current; in BM_TmxScroll, raw is declared after the Stage and so is destroyed
    // first.
    ~RawLayers() {
        for (Batch& b : m_batches) glDeleteBuffers(2, b.buffers);
        glDeleteProgram(m_program);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // The projection serves as the whole matrix, and the scroll reaches the shader only as
    // u_offset, added to every vertex. A frame therefore costs two uniforms plus one
    // glDrawElements per layer. GL_ONE as the source factor treats colours as already multiplied
    // by alpha.
    void Draw(const kmMat4& projection, float x, float y) {
        glUseProgram(m_program);
        glUniformMatrix4fv(m_mvp, 1, GL_FALSE, projection.mat);
        glUniform2f(m_offset, x, y);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (Batch& b : m_batches) {
            glBindTexture(GL_TEXTURE_2D, b.texture);
            glBindBuffer(GL_ARRAY_BUFFER, b.buffers[0]);
            glEnableVertexAttribArray(0);
            // Stride 24 is one vertex of the quad: 12 bytes of position, 4 of colour at offset 12,
            // and 8 of texture coordinates at offset 16.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<const void*>(12));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.buffers[1]);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quads * 6), GL_UNSIGNED_SHORT, nullptr);
        }
    }

private:
    struct Batch {
        unsigned int quads = 0;
        GLuint texture = 0;
        GLuint buffers[2] = {0, 0};
    };
    GLuint m_program = 0;
    GLint m_mvp = -1;
    GLint m_offset = -1;
    std::vector<Batch> m_batches;
};

// ------------------------------------------------------------ scroll

void BM_TmxScroll(benchmark::State& state) {
    // The Stage is made first so it is torn down last, after the map is released and RawLayers has
    // freed its buffers.
    Stage stage;
    if (!stage.Open(state)) return;
    const int size = static_cast<int>(state.range(0));
    test::ScratchDir dir;
    std::string path;
    if (size == 128) {
        // One 128 x 128 layer with gids 1 to 16 cycling along each diagonal, so every cell has a
        // tile and the layer holds 16,384 quads.
        path = WriteMap(state, dir, Spec(128, 1, [](int, int x, int y) { return 1 + (x + y) % 16; }));
    } else {
        // Layer l fills quadrant l: (l mod 2, l div 2) of 128 x 128 tiles.
        path = WriteMap(state, dir, Spec(256, 4, [](int l, int x, int y) {
                            // Layer 3, for example, holds tiles only where x and y are both 128 or
                            // more; gid 0 elsewhere leaves the cell empty, so each of the four
                            // layers also holds 16,384 quads.
                            return (x / 128 == l % 2 && y / 128 == l / 2) ? 1 + (x * 3 + y) % 16 : 0;
                        }));
    }
    if (path.empty()) return;
    CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
    if (!map) {
        state.SkipWithError("the map was not built");
        return;
    }
    map->retain();
    std::vector<CCTMXLayer*> layers;
    for (CCObject* child : *map->getChildren()) layers.push_back(static_cast<CCTMXLayer*>(child));

    // The view's bottom left is (-480, -320) in the 2-D projection.
    const float startX = -kWidth / 2.0f, startY = -kHeight / 2.0f;
    // How far the map can move before its far edge enters the view: 4,096 - 960 = 3,136 and 4,096
    // - 640 = 3,456 for the 128 map; 7,232 and 7,552 for the 256 map.
    const float rangeX = size * 32.0f - kWidth, rangeY = size * 32.0f - kHeight;
    map->setPosition(CCPoint(startX, startY));
    map->visit();  // the first upload, outside the timing
    glFinish();

    // Built after the first visit, from the layers' quads as the map now holds them and in the
    // same layer order.
    RawLayers raw(layers);
    kmMat4 projection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);

    double frameMs = 0, rawMs = 0, draws = 0;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // The map moves 3 points left and 2 down per frame, wrapping by fmod: frame 1 puts x at
        // -483, and at frame 1,046 the offset 3,138 wraps to 2, bringing x back to -482.
        const float x = startX - std::fmod(frame * 3.0f, rangeX);
        const float y = startY - std::fmod(frame * 2.0f, rangeY);

        // Counts are reset before the engine frame and read before the raw frame, so draws holds
        // only the engine's glDrawElements.
        test::ResetGLCallCounts();
        auto start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        map->setPosition(CCPoint(x, y));
        map->visit();
        glFinish();
        const auto engine = Clock::now() - start;
        draws += test::GLCallCount(test::kGLDrawElements);

        start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        raw.Draw(projection, x, y);
        glFinish();
        const auto reference = Clock::now() - start;
        // The engine's GL state cache must not trust what the raw frame left.
        ccGLInvalidateStateCache();

        // With UseManualTime, the reported time is the engine frame alone; the raw frame appears
        // only in the counters.
        state.SetIterationTime(std::chrono::duration<double>(engine).count());
        frameMs += Ms(engine);
        rawMs += Ms(reference);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameMs / n;
    state.counters["raw_ms"] = rawMs / n;
    state.counters["ratio"] = frameMs / rawMs;
    state.counters["draws"] = draws / n;
    map->release();
}
BENCHMARK(BM_TmxScroll)->Arg(128)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ load

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 decoding: any character outside the alphabet, such as whitespace in the XML text, is
// skipped, and the first '=' or the end stops it. Each character adds six bits, and once eight or
// more are waiting the top eight are emitted, so TWFu gives the bytes 0x4D, 0x61 and 0x6E; the
// cast drops the bits already emitted.
std::vector<unsigned char> DecodeBase64(const char* text) {
    int value[256];
    for (int& v : value) v = -1;
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kBase64[i])] = i;
    std::vector<unsigned char> out;
    unsigned int bits = 0;
    int count = 0;
    for (const char* p = text; *p && *p != '='; ++p) {
        const int v = value[static_cast<unsigned char>(*p)];
        if (v < 0) continue;
        bits = bits << 6 | static_cast<unsigned int>(v);
        if ((count += 6) >= 8) {
            count -= 8;
            out.push_back(static_cast<unsigned char>(bits >> count));
        }
    }
    return out;
}

// Depth-first search: each node is checked before its children, and its children before its next
// sibling. The first element with that name wins, and the result is null if there is none.
xmlNode* Find(xmlNode* node, const char* name) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name)) return node;
        if (xmlNode* inner = Find(node->children, name)) return inner;
    }
    return nullptr;
}

// The plain way: DOM read, decode, inflate, quads of a 4 x 4 sheet of 32
// pixels (128 x 128 pixels) written for every tile.
size_t BaselineLoad(const std::string& path, std::vector<ccV3F_C4B_T2F_Quad>* quads) {
    // A file that does not parse yields zero quads, which the caller treats as a failed load.
    xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, 0);
    if (!doc) return 0;
    // Only the first data element is used, so only the first layer is read; a map without one
    // decodes an empty string, whose inflate fails and returns zero.
    xmlNode* data = Find(xmlDocGetRootElement(doc), "data");
    xmlChar* text = data ? xmlNodeGetContent(data) : nullptr;
    const std::vector<unsigned char> packed = DecodeBase64(text ? reinterpret_cast<const char*>(text) : "");
    xmlFree(text);
    xmlFreeDoc(doc);
    // The side is fixed at 128 rather than read from the file, so this baseline fits only the 128
    // map.
    const int size = 128;
    std::vector<uint32_t> gids(size * size);
    // Room for 128 * 128 gids of four bytes, 65,536 bytes in all; inflated data larger than that,
    // or data that is not zlib, fails uncompress and returns zero. The gids are read in host byte
    // order.
    uLongf length = gids.size() * 4;
    if (uncompress(reinterpret_cast<Bytef*>(gids.data()), &length, packed.data(), packed.size()) != Z_OK) return 0;
    quads->clear();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const uint32_t gid = gids[y * size + x];
            if (!gid) continue;
            const uint32_t t = gid - 1;
            // Tile t sits at column t % 4 and row t / 4 of the sheet, each a quarter of it wide
            // and high: gid 6 gives t = 5, so u0 = 0.25 and v0 = 0.25.
            const float u0 = (t % 4) * 0.25f, v0 = (t / 4) * 0.25f;
            // Rows are flipped: row 0 of the data is the top of the map, at py = 127 * 32 = 4,064.
            const float px = x * 32.0f, py = (size - y - 1) * 32.0f;
            ccV3F_C4B_T2F_Quad q;
            // The bottom corners take v0 + 0.25 and the top ones v0, so the sheet's rows run
            // downward in texture space.
            q.bl = {{px, py, 0}, {255, 255, 255, 255}, {u0, v0 + 0.25f}};
            q.br = {{px + 32, py, 0}, {255, 255, 255, 255}, {u0 + 0.25f, v0 + 0.25f}};
            q.tl = {{px, py + 32, 0}, {255, 255, 255, 255}, {u0, v0}};
            q.tr = {{px + 32, py + 32, 0}, {255, 255, 255, 255}, {u0 + 0.25f, v0}};
            quads->push_back(q);
        }
    }
    return quads->size();
}

void BM_TmxLoad(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    test::ScratchDir dir;
    // 1 + (x * 7 + y) % 16 is never 0, so every cell has a tile and both loads must give 16,384
    // quads.
    const std::string path = WriteMap(state, dir, Spec(128, 1, [](int, int x, int y) { return 1 + (x * 7 + y) % 16; }));
    if (path.empty()) return;
    // The sheet's texture stays cached, as it does in a game.
    if (CCTMXTiledMap* warm = CCTMXTiledMap::create(path.c_str())) warm->getChildrenCount();
    CCPoolManager::sharedPoolManager()->pop();

    std::vector<ccV3F_C4B_T2F_Quad> quads;
    double ms = 0, baseMs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
        benchmark::DoNotOptimize(map);
        // The pop is timed along with the load, so whatever it releases counts toward the engine's
        // figure.
        CCPoolManager::sharedPoolManager()->pop();
        const auto engine = Clock::now() - start;

        start = Clock::now();
        const size_t n = BaselineLoad(path, &quads);
        benchmark::DoNotOptimize(quads.data());
        const auto base = Clock::now() - start;
        // Checked after both loads; a missing map or a quad count other than 16,384 ends the run
        // as an error.
        if (!map || n != 16384) {
            state.SkipWithError("a load failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(engine).count());
        ms += Ms(engine);
        baseMs += Ms(base);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = ms / n;
    state.counters["base_ms"] = baseMs / n;
    state.counters["ratio"] = ms / baseMs;
}
BENCHMARK(BM_TmxLoad)->Arg(128)->UseManualTime()->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ edits

void BM_SetTileGID(benchmark::State& state) {
    Stage stage;
    if (!stage.Open(state)) return;
    const int size = static_cast<int>(state.range(0));
    test::ScratchDir dir;
    const std::string path =
        WriteMap(state, dir, Spec(size, 1, [](int, int x, int y) { return (x + y) % 2 ? 0 : 1 + x % 16; }));
    if (path.empty()) return;
    constexpr int kEdits = 1000;
    // A fixed seed makes runs repeat; the generator carries on across iterations, so each
    // iteration shuffles differently.
    std::mt19937 random(128);
    double us = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
        if (!map) {
            state.SkipWithError("the map was not built");
            return;
        }
        CCTMXLayer* layer = static_cast<CCTMXLayer*>(map->getChildren()->objectAtIndex(0));
        std::vector<CCPoint> empty;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if ((x + y) % 2) empty.emplace_back(static_cast<float>(x), static_cast<float>(y));
        std::shuffle(empty.begin(), empty.end(), random);
        state.ResumeTiming();

        const auto start = Clock::now();
        // Fills the first 1,000 shuffled empty cells with gids cycling 1 to 16; this needs at
        // least kEdits empty cells, which the 128 map's 8,192 provide.
        for (int i = 0; i < kEdits; ++i) layer->setTileGID(1 + i % 16, empty[i]);
        const auto took = Clock::now() - start;

        state.PauseTiming();
        us += std::chrono::duration<double, std::micro>(took).count();
        // The pool is popped between iterations, outside the timing, so each iteration edits a
        // freshly created map.
        CCPoolManager::sharedPoolManager()->pop();
        state.ResumeTiming();
    }
    state.counters["us_per_edit"] = us / (static_cast<double>(state.iterations()) * kEdits);
}
// Only the 128 map is registered, matching the edit count's need for 1,000 empty cells.
BENCHMARK(BM_SetTileGID)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace
