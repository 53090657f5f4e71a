// The start every drawing benchmark shares: a headless GL context of the
// view's size made current, and the director drawing on a view of that size
// with the 2D projection. A machine without GL skips the run with the reason.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/kazmath/mat4.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/doubles/Record.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"

namespace bench {

inline std::unique_ptr<kite::GLContext> OpenDirectorStage(benchmark::State& state, int width, int height,
                                                          kite::CCDirector** director) {
    std::string error;
    kite::GLContextConfig config;
    config.width = width;
    config.height = height;
    std::unique_ptr<kite::GLContext> context = kite::GLContext::Create(config, &error);
    if (!context) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return nullptr;
    }
    context->MakeCurrent();
    kite::doubles::SetRecording(false);
    *director = kite::CCDirector::sharedDirector();
    (*director)->setOpenGLView(new kite::test::SizedTestView(float(width), float(height)));
    (*director)->setProjection(kite::kCCDirectorProjection2D);
    return context;
}

// The raw-GL baselines' frame: quads of position, colour and texture
// uploaded whole and drawn with one call by the baseline's own program,
// ended by glFinish. Program, blend, texture and attributes go through the
// engine's GL state cache, so that its record stays true for the engine's
// next frame.
inline void DrawRawQuads(GLuint program, GLint mvp, const kite::kmMat4& projection, GLenum blendSrc, GLuint texture,
                         const GLuint buffers[2], const std::vector<kite::ccV3F_C4B_T2F_Quad>& quads) {
    using namespace kite;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ccGLBindVAO(0);
    ccGLUseProgram(program);
    glUniformMatrix4fv(mvp, 1, GL_FALSE, projection.mat);
    ccGLBlendFunc(blendSrc, GL_ONE_MINUS_SRC_ALPHA);
    ccGLBindTexture2D(texture);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(ccV3F_C4B_T2F_Quad)), quads.data(),
                 GL_DYNAMIC_DRAW);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glDrawElements(GL_TRIANGLES, GLsizei(quads.size() * 6), GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glFinish();
}

}  // namespace bench

namespace bench {

// The stage of one run that owns its autoreleased objects: Open starts the
// director stage and pushes a pool; the end pops it, frees the pool manager
// and ends the director, so the next run starts from nothing.
class PooledDirectorStage {
public:
    PooledDirectorStage(int width, int height) : m_width(width), m_height(height) {}
    PooledDirectorStage(const PooledDirectorStage&) = delete;
    PooledDirectorStage& operator=(const PooledDirectorStage&) = delete;
    bool Open(benchmark::State& state) {
        m_context = OpenDirectorStage(state, m_width, m_height, &m_director);
        if (!m_context) return false;
        kite::CCPoolManager::sharedPoolManager()->push();
        return true;
    }
    ~PooledDirectorStage() {
        if (!m_context) return;
        kite::CCPoolManager::sharedPoolManager()->pop();
        kite::CCPoolManager::purgePoolManager();
        m_director->end();
        m_director->mainLoop();
    }
    kite::CCDirector* director() const { return m_director; }

private:
    int m_width;
    int m_height;
    std::unique_ptr<kite::GLContext> m_context;
    kite::CCDirector* m_director = nullptr;
};

}  // namespace bench
