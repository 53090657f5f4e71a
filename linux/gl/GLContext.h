// GLContext: the OpenGL ES 2.0 context the engine draws into on Linux.
//
// Two kinds of surface, both RGBA8 with a 24-bit depth and 8-bit stencil buffer:
//  - headless (the default): Mesa's surfaceless EGL platform with a pbuffer, so
//    nothing needs an X display; this is what tests, CI and the client's
//    default run use (llvmpipe renders it);
//  - windowed: an X11 window, only when asked for and a display is there.
// The context is made current on the creating thread; GL is main-thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kite {

struct GLContextConfig {
    int width = 960;
    int height = 640;
    bool window = false;          // ask for an X11 window instead of a pbuffer
    std::string title = "Kite";
};

// What the window system told a windowed context.
struct WindowEvent {
    enum Kind { kFocusIn, kFocusOut, kMap, kUnmap, kResize, kClose, kPress, kMotion, kRelease, kText, kBackspace, kReturn };
    WindowEvent(Kind k, int w = 0, int h = 0) : kind(k), width(w), height(h) {}
    Kind kind;
    int width = 0;  // kResize: the window's new size in pixels
    int height = 0;
    int x = 0;      // kPress, kMotion, kRelease: the pointer in pixels (button 1)
    int y = 0;
    std::string text;  // kText: the typed characters, UTF-8
};

class GLContext {
public:
    // Returns null and fills *error when no context can be made.
    static std::unique_ptr<GLContext> Create(const GLContextConfig& config, std::string* error);
    ~GLContext();

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool MakeCurrent();
    void SwapBuffers();
    // Drains pending window-system events into *events (nothing headless).
    // A resize is reported only when the size changed.
    void PumpEvents(std::vector<WindowEvent>* events);
    // Windowed: asks the window system for a new window size.
    void ResizeWindow(int width, int height);

    // For a process that ends right after this context: the destructor then
    // leaves the EGL context, its surface and the window to the process's
    // end. Destroying them is Mesa freeing llvmpipe's buffers and LLVM's
    // code one block at a time, most of the time from the last frame to the
    // end of the client; the kernel takes the whole address space back at
    // once. Mesa's objects stay reachable from its display.
    void LeaveToProcessEnd() { m_leftToProcessEnd = true; }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsWindowed() const { return m_windowed; }

private:
    GLContext() = default;
    bool InitHeadless(const GLContextConfig& config, std::string* error);
    bool InitWindowed(const GLContextConfig& config, std::string* error);
    bool CreateContext(void* nativeWindow, std::string* error);

    void* m_display = nullptr;     // EGLDisplay
    void* m_config = nullptr;      // EGLConfig
    void* m_surface = nullptr;     // EGLSurface
    void* m_context = nullptr;     // EGLContext
    void* m_xDisplay = nullptr;    // Display*, windowed only
    unsigned long m_xWindow = 0;   // Window, windowed only
    unsigned long m_wmDelete = 0;  // Atom WM_DELETE_WINDOW
    void* m_xim = nullptr;         // XIM, windowed only, null without an input method
    void* m_xic = nullptr;         // XIC of the window
    int m_width = 0;
    int m_height = 0;
    bool m_windowed = false;
    bool m_leftToProcessEnd = false;
};

}  // namespace kite
