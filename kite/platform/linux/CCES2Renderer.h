// CCES2Renderer: the OpenGL ES 2.0 context and the framebuffer the engine
// draws into, with its colour, depth and stencil storage.
//
// The context is the headless EGL one (Mesa's surfaceless platform with a
// pbuffer) or one on an X11 window. Either way the engine draws into a
// framebuffer object of ours, sized in pixels by resizeFromLayer(), so both
// modes draw the same pixels; presenting finishes the frame when headless
// and, windowed, blits the framebuffer onto the window (the ES 3 blit that
// Mesa's context offers) and swaps. With multisampling the engine draws into
// a multisample framebuffer that presenting resolves into ours.
//
//   default framebuffer ── colour renderbuffer (RGBA8 or RGB565)
//                       └─ depth renderbuffer, 0x88F0 = 24-bit depth + 8-bit
//                          stencil, attached as depth and as stencil
//
// GL errors met while setting up or resizing go to stderr with their code,
// the operation and a line number, and nothing else is done about them.
// Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <string>

#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"

namespace kite {

class CCES2Renderer {
public:
    // Null (with a line on stderr) when no context can be made or made
    // current. Share groups do not exist here; `sharegroup` is ignored.
    static CCES2Renderer* create(GLenum depthFormat, GLenum pixelFormat, void* sharegroup, bool multiSampling,
                                 unsigned int requestedSamples, const GLContextConfig& surface);
    ~CCES2Renderer();
    CCES2Renderer(const CCES2Renderer&) = delete;
    CCES2Renderer& operator=(const CCES2Renderer&) = delete;

    // Gives the colour, multisample and depth storage the size in pixels;
    // false when a framebuffer is then not complete.
    bool resizeFromLayer(int width, int height);
    // Shows the colour renderbuffer: resolves multisampling, finishes the
    // frame and, windowed, puts it on the window.
    void presentRenderbuffer();
    // The colour renderbuffer of the last presented frame, top-down RGBA.
    RGBAImage readColorRenderbuffer();

    int backingWidth() const { return m_backingWidth; }
    int backingHeight() const { return m_backingHeight; }
    GLContext* context() { return m_context.get(); }
    GLuint colorRenderBuffer() const { return m_colorRenderbuffer; }
    GLuint defaultFrameBuffer() const { return m_defaultFramebuffer; }
    GLuint depthBuffer() const { return m_depthBuffer; }
    GLuint msaaFrameBuffer() const { return m_msaaFramebuffer; }
    GLuint msaaColorBuffer() const { return m_msaaColorbuffer; }
    unsigned int samplesToUse() const { return m_samplesToUse; }
    // "<CCES2Renderer = ADDRESS | size = WxH>"
    std::string description() const;

private:
    CCES2Renderer() = default;
    bool init(GLenum depthFormat, GLenum pixelFormat, bool multiSampling, unsigned int requestedSamples,
              const GLContextConfig& surface);

    int m_backingWidth = 0;
    int m_backingHeight = 0;
    unsigned int m_samplesToUse = 0;
    bool m_multiSampling = false;
    GLenum m_depthFormat = 0;
    GLenum m_pixelFormat = 0;
    GLuint m_defaultFramebuffer = 0;
    GLuint m_colorRenderbuffer = 0;
    GLuint m_depthBuffer = 0;
    GLuint m_msaaFramebuffer = 0;
    GLuint m_msaaColorbuffer = 0;
    std::unique_ptr<GLContext> m_context;
};

}  // namespace kite
