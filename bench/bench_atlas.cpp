// CPU time of one frame that draws a texture atlas of 2,000 quads on the
// headless context: with every quad changed (the atlas orphans its vertex
// buffer and writes through a mapped pointer) and unchanged (nothing sent),
// against the baseline of sending the same 192,000 bytes with
// glBufferSubData and drawing the same elements. Every frame ends with
// glFinish, so the driver's work is inside the figure for all three.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/mat4.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureAtlas.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;

constexpr unsigned kQuads = 2000;

// Share of the view's pixels a frame covered, so that every variant is seen
// to draw the same picture.
double Covered() {
    std::vector<uint8_t> rgba(256 * 256 * 4);
    glReadPixels(0, 0, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    size_t lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] != 0;
    return static_cast<double>(lit) / (256 * 256);
}

void ClearView() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

struct Scene {
    std::unique_ptr<GLContext> context;
    CCDirector* director = nullptr;
    CCTexture2D* texture = nullptr;
    CCTextureAtlas* atlas = nullptr;

    bool Start(benchmark::State& state) {
        std::string error;
        GLContextConfig config;
        config.width = 256;
        config.height = 256;
        context = GLContext::Create(config, &error);
        if (!context) {
            state.SkipWithError(("no GL context: " + error).c_str());
            return false;
        }
        context->MakeCurrent();
        doubles::SetRecording(false);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(new test::SizedTestView(256, 256));
        director->setProjection(kCCDirectorProjection2D);
        texture = new CCTexture2D();
        std::vector<uint8_t> rgba(16 * 16 * 4, 255);
        texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, 16, 16, CCSize(16, 16));
        atlas = new CCTextureAtlas();
        atlas->initWithTexture(texture, kQuads);
        std::vector<ccV3F_C4B_T2F_Quad> quads(kQuads);
        for (unsigned i = 0; i < kQuads; ++i) {
            const float x = static_cast<float>(i % 50) * 4, y = static_cast<float>(i / 50) * 4;
            const ccColor4B c = {255, 255, 255, 255};
            quads[i].tl = {{x, y + 4, 0}, c, {0, 0}};
            quads[i].bl = {{x, y, 0}, c, {0, 1}};
            quads[i].tr = {{x + 4, y + 4, 0}, c, {1, 0}};
            quads[i].br = {{x + 4, y, 0}, c, {1, 1}};
        }
        atlas->updateQuads(quads.data(), 0, kQuads);
        // Pixels of a 256 x 256 view, no depth: every quad lands on screen.
        glViewport(0, 0, 256, 256);
        glDisable(GL_DEPTH_TEST);
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmMat4 ortho;
        kmMat4OrthographicProjection(&ortho, 0, 256, 0, 256, -1, 1);
        kmGLLoadMatrix(&ortho);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
        program->use();
        program->setUniformsForBuiltins();
        atlas->drawQuads();
        glFinish();
        return true;
    }
    ~Scene() {
        if (atlas) atlas->release();
        if (texture) texture->release();
        if (director) {
            director->end();
            director->mainLoop();
        }
        CCPoolManager::purgePoolManager();
    }
};

void BM_AtlasAllDirty(benchmark::State& state) {
    Scene scene;
    if (!scene.Start(state)) return;
    for (auto _ : state) {
        scene.atlas->getQuads();  // every quad may have changed
        scene.atlas->drawQuads();
        glFinish();
    }
    ClearView();
    scene.atlas->drawQuads();
    state.counters["covered"] = Covered();
    state.counters["quads"] = kQuads;
}
BENCHMARK(BM_AtlasAllDirty)->Unit(benchmark::kMicrosecond);

void BM_AtlasUnchanged(benchmark::State& state) {
    Scene scene;
    if (!scene.Start(state)) return;
    for (auto _ : state) {
        scene.atlas->drawQuads();
        glFinish();
    }
    ClearView();
    scene.atlas->drawQuads();
    state.counters["covered"] = Covered();
    state.counters["quads"] = kQuads;
}
BENCHMARK(BM_AtlasUnchanged)->Unit(benchmark::kMicrosecond);

// The same bytes sent with glBufferSubData into a buffer of the same size,
// and the same elements drawn from the same index buffer layout.
void BM_BaselineBufferSubData(benchmark::State& state) {
    Scene scene;
    if (!scene.Start(state)) return;
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(kQuads * sizeof(ccV3F_C4B_T2F_Quad));
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuads * 12), scene.atlas->getIndices(),
                 GL_STATIC_DRAW);
    ccGLBindVAO(0);
    for (auto _ : state) {
        ccGLBindTexture2D(scene.texture->getName());
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, scene.atlas->getQuadsReadOnly());
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<const void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(kQuads * 6), GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    }
    ClearView();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(kQuads * 6), GL_UNSIGNED_SHORT, nullptr);
    state.counters["covered"] = Covered();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    state.counters["quads"] = kQuads;
}
BENCHMARK(BM_BaselineBufferSubData)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
