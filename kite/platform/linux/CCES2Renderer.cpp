/*
 * Owns one GL context and the framebuffers the engine draws into. create runs init, which makes
 * the context, the default framebuffer with its colour renderbuffer and, when asked, an empty
 * multisample framebuffer. resizeFromLayer then gives every renderbuffer storage at the pixel
 * size, and the framebuffers are not complete before it runs. presentRenderbuffer resolves, blits
 * or finishes the frame, then rebinds the framebuffer the engine draws into. The blit and
 * multisample-storage entry points are looked up once through EGL, and each use checks that the
 * lookup found them.
 */
#include "kite/platform/linux/CCES2Renderer.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <cinttypes>
#include <cstdio>

#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// ES 3 entry points and enums, reached through EGL: the context asked for
// is ES 2.0, and Mesa hands out a compatible ES 3 one that has them.
const GLenum kReadFramebuffer = 0x8CA8;
const GLenum kDrawFramebuffer = 0x8CA9;
const GLenum kMaxSamples = 0x8D57;
const GLenum kDepth24Stencil8 = 0x88F0;

using BlitFramebufferFn = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
using RenderbufferStorageMultisampleFn = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);

BlitFramebufferFn BlitFramebuffer() {
    // Looked up on the first call and cached. It is null when the context lacks the entry point,
    // and every caller checks for that.
    static auto fn = reinterpret_cast<BlitFramebufferFn>(eglGetProcAddress("glBlitFramebuffer"));
    return fn;
}

RenderbufferStorageMultisampleFn RenderbufferStorageMultisample() {
    static auto fn =
        reinterpret_cast<RenderbufferStorageMultisampleFn>(eglGetProcAddress("glRenderbufferStorageMultisample"));
    return fn;
}

// glGetError reads and clears one pending error flag. Others queued behind it wait for the next
// check.
void CheckGLError(const char* operation, int line) {
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) std::fprintf(stderr, "OpenGL error 0x%04X in %s %d\n", error, operation, line);
}

#define CHECK_GL_ERROR(operation) CheckGLError(operation, __LINE__)

}  // namespace

CCES2Renderer* CCES2Renderer::create(GLenum depthFormat, GLenum pixelFormat, void* sharegroup, bool multiSampling,
                                     unsigned int requestedSamples, const GLContextConfig& surface) {
    (void)sharegroup;
    CCES2Renderer* renderer = new CCES2Renderer();
    // A failed init leaves a half-built renderer to delete. Its destructor returns at once when no
    // context was made.
    if (!renderer->init(depthFormat, pixelFormat, multiSampling, requestedSamples, surface)) {
        delete renderer;
        return nullptr;
    }
    return renderer;
}

bool CCES2Renderer::init(GLenum depthFormat, GLenum pixelFormat, bool multiSampling, unsigned int requestedSamples,
                         const GLContextConfig& surface) {
    std::string error;
    m_context = GLContext::Create(surface, &error);
    if (!m_context) {
        std::fprintf(stderr, "kite: cannot make the OpenGL ES 2.0 context: %s\n", error.c_str());
        return false;
    }
    m_depthFormat = depthFormat;
    m_pixelFormat = pixelFormat;
    m_multiSampling = multiSampling;

    // The colour renderbuffer is attached before it has storage, which it only gets in
    // resizeFromLayer.
    glGenFramebuffers(1, &m_defaultFramebuffer);
    glGenRenderbuffers(1, &m_colorRenderbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorRenderbuffer);

    // Only the multisample framebuffer is made here, and its colour storage waits for a size. It
    // is left bound, so the engine's draws go to it.
    if (m_multiSampling) {
        GLint maxSamples = 0;
        glGetIntegerv(kMaxSamples, &maxSamples);
        // The request is capped at the implementation's maximum: asking for 4 where the maximum is
        // 2 gives 2.
        m_samplesToUse = static_cast<unsigned int>(maxSamples) < requestedSamples
                             ? static_cast<unsigned int>(maxSamples)
                             : requestedSamples;
        glGenFramebuffers(1, &m_msaaFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_msaaFramebuffer);
    }
    CHECK_GL_ERROR("initWithDepthFormat");
    return true;
}

bool CCES2Renderer::resizeFromLayer(int width, int height) {
    // The window (when there is one) takes the size of the storage, as a
    // layer's drawable would.
    m_context->ResizeWindow(width, height);
    // Storage is given to the bound colour renderbuffer. The backing size is then read back from
    // it rather than taken from the arguments.
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, m_pixelFormat, width, height);
    if (glGetError() != GL_NO_ERROR) std::fprintf(stderr, "failed to call context\n");
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &m_backingWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &m_backingHeight);
    // A note for the log, not the user's terminal: every run lays out its view.
    CCLog(kLogInfo, "kite: surface size: %dx%d", m_backingWidth, m_backingHeight);

    // The old multisample colour buffer is deleted and a new one is made at the new size. The
    // multisample framebuffer's completeness is checked on its own here.
    if (m_multiSampling) {
        if (m_msaaColorbuffer) {
            glDeleteRenderbuffers(1, &m_msaaColorbuffer);
            m_msaaColorbuffer = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, m_msaaFramebuffer);
        glGenRenderbuffers(1, &m_msaaColorbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_msaaColorbuffer);
        if (RenderbufferStorageMultisample())
            RenderbufferStorageMultisample()(GL_RENDERBUFFER, static_cast<GLsizei>(m_samplesToUse), m_pixelFormat,
                                             m_backingWidth, m_backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_msaaColorbuffer);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "Failed to make complete framebuffer object 0x%X\n", status);
            return false;
        }
    }
    CHECK_GL_ERROR("resizeFromLayer");

    // Depth storage is attached to whatever framebuffer is bound. With multisampling it uses the
    // same sample count as the colour buffer.
    if (m_depthFormat) {
        if (!m_depthBuffer) glGenRenderbuffers(1, &m_depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        if (m_multiSampling && RenderbufferStorageMultisample())
            RenderbufferStorageMultisample()(GL_RENDERBUFFER, static_cast<GLsizei>(m_samplesToUse), m_depthFormat,
                                             m_backingWidth, m_backingHeight);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, m_depthFormat, m_backingWidth, m_backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        // Only the combined depth-stencil format gets a stencil attachment. Any other depth format
        // gets depth alone.
        if (m_depthFormat == kDepth24Stencil8)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    }
    CHECK_GL_ERROR("resizeFromLayer");

    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "Failed to make complete framebuffer object 0x%X\n", status);
        return false;
    }
    return true;
}

void CCES2Renderer::presentRenderbuffer() {
    const int w = m_backingWidth;
    const int h = m_backingHeight;
    // The multisample picture is resolved into the default framebuffer first. Without the blit
    // entry point this step is skipped.
    if (m_multiSampling && BlitFramebuffer()) {
        glBindFramebuffer(kReadFramebuffer, m_msaaFramebuffer);
        glBindFramebuffer(kDrawFramebuffer, m_defaultFramebuffer);
        BlitFramebuffer()(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Windowed, the default framebuffer is scaled with linear filtering onto framebuffer 0 at the
    // window's size. Headless, glFinish only waits for the frame to complete.
    if (m_context->IsWindowed()) {
        if (BlitFramebuffer()) {
            glBindFramebuffer(kReadFramebuffer, m_defaultFramebuffer);
            glBindFramebuffer(kDrawFramebuffer, 0);
            BlitFramebuffer()(0, 0, w, h, 0, 0, m_context->Width(), m_context->Height(), GL_COLOR_BUFFER_BIT,
                              GL_LINEAR);
        }
        m_context->SwapBuffers();
    } else {
        glFinish();
    }
    // Restores the draw target that init and resizeFromLayer leave bound, so the next frame is
    // drawn where the engine expects.
    glBindFramebuffer(GL_FRAMEBUFFER, m_multiSampling ? m_msaaFramebuffer : m_defaultFramebuffer);
}

RGBAImage CCES2Renderer::readColorRenderbuffer() {
    // The default framebuffer holds the resolved picture after presenting. The multisample one is
    // bound again afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
    RGBAImage image = CaptureFrame(m_backingWidth, m_backingHeight);
    if (m_multiSampling) glBindFramebuffer(GL_FRAMEBUFFER, m_msaaFramebuffer);
    return image;
}

std::string CCES2Renderer::description() const {
    // The longest text is 17 + 16 hex digits + 10 + two 11-character ints + 2 = 67 characters,
    // well under 96.
    char text[96];
    std::snprintf(text, sizeof text, "<CCES2Renderer = %08" PRIXPTR " | size = %ix%i>",
                  reinterpret_cast<uintptr_t>(this), m_backingWidth, m_backingHeight);
    return text;
}

CCES2Renderer::~CCES2Renderer() {
    if (!m_context) return;  // never set up
    CCLog(kLogInfo, "kite: deallocing %s", description().c_str());
    // The names belong to this context; they are freed while it is current,
    // then the context goes with its surface.
    m_context->MakeCurrent();
    if (m_defaultFramebuffer) glDeleteFramebuffers(1, &m_defaultFramebuffer);
    if (m_colorRenderbuffer) glDeleteRenderbuffers(1, &m_colorRenderbuffer);
    if (m_depthBuffer) glDeleteRenderbuffers(1, &m_depthBuffer);
    if (m_msaaColorbuffer) glDeleteRenderbuffers(1, &m_msaaColorbuffer);
    if (m_msaaFramebuffer) glDeleteFramebuffers(1, &m_msaaFramebuffer);
    m_defaultFramebuffer = m_colorRenderbuffer = m_depthBuffer = m_msaaColorbuffer = m_msaaFramebuffer = 0;
    m_context.reset();
}

}  // namespace kite
