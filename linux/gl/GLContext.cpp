/*
 * Creates an OpenGL ES 2.0 context through EGL and makes it current, either headless on Mesa's
 * surfaceless platform with a pbuffer, or on an X11 window. Create picks the path from
 * config.window; both set the display, config, surface and size before CreateContext binds the ES
 * API and makes the context current. For a window, PumpEvents drains X events into WindowEvent
 * records, and ResizeWindow asks for a new size; both do nothing headless. m_width and m_height
 * track the surface's size so that only real changes are reported. The destructor releases the
 * context, surface, input context and window, unless m_leftToProcessEnd is set; it never
 * terminates the display or closes the X connection.
 */
#include "linux/gl/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>

namespace kite {

namespace {

// The message names the call and the thread's last EGL error in hex; snprintf cuts anything past
// 95 characters.
std::string EglError(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04X)", what, eglGetError());
    return buf;
}

// RGBA 8 bits each, 24-bit depth and 8-bit stencil, ES 2 renderable. Entries 14 and 15 are the two
// EGL_NONE slots ChooseConfig overwrites; the final EGL_NONE ends the list.
const EGLint kConfigAttribs[] = {
    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
    EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
    EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
    EGL_NONE, EGL_NONE,  // slot for EGL_SURFACE_TYPE, filled per surface kind
    EGL_NONE};

bool ChooseConfig(EGLDisplay dpy, EGLint surfaceType, EGLConfig* out) {
    // A copy, so the shared table keeps its free slot for the next call.
    EGLint attribs[sizeof kConfigAttribs / sizeof kConfigAttribs[0]];
    for (size_t i = 0; i < sizeof kConfigAttribs / sizeof kConfigAttribs[0]; ++i) attribs[i] = kConfigAttribs[i];
    attribs[14] = EGL_SURFACE_TYPE;
    attribs[15] = surfaceType;
    EGLint count = 0;
    // Asks for just one config, the first of EGL's sorted matches; false when the call fails or
    // nothing matches.
    return eglChooseConfig(dpy, attribs, out, 1, &count) && count > 0;
}

}  // namespace

std::unique_ptr<GLContext> GLContext::Create(const GLContextConfig& config, std::string* error) {
    std::unique_ptr<GLContext> ctx(new GLContext());
    std::string err;
    // On failure the half-built context is destroyed here, and its destructor releases whatever
    // the Init step had already set.
    bool ok = config.window ? ctx->InitWindowed(config, &err) : ctx->InitHeadless(config, &err);
    if (!ok) {
        if (error) *error = err;
        return nullptr;
    }
    return ctx;
}

bool GLContext::InitHeadless(const GLContextConfig& config, std::string* error) {
    // The default display needs an X server; the surfaceless platform does not.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        *error = "eglGetPlatformDisplayEXT is not available";
        return false;
    }
    // Mesa's surfaceless platform, so the headless path needs neither an X server nor a window.
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
        *error = EglError("surfaceless eglInitialize");
        return false;
    }
    // Kept as soon as it is initialised, so a later failure still leaves the destructor a display
    // to unbind on.
    m_display = dpy;
    EGLConfig cfg;
    if (!ChooseConfig(dpy, EGL_PBUFFER_BIT, &cfg)) {
        *error = EglError("eglChooseConfig (pbuffer, RGBA8 D24 S8)");
        return false;
    }
    m_config = cfg;
    // An offscreen surface the size of the configured frame; drawing and reading back both happen
    // on it.
    const EGLint pbAttribs[] = {EGL_WIDTH, config.width, EGL_HEIGHT, config.height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(dpy, cfg, pbAttribs);
    if (surface == EGL_NO_SURFACE) {
        *error = EglError("eglCreatePbufferSurface");
        return false;
    }
    m_surface = surface;
    m_width = config.width;
    m_height = config.height;
    return CreateContext(nullptr, error);
}

bool GLContext::InitWindowed(const GLContextConfig& config, std::string* error) {
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        *error = "no X display to open a window on";
        return false;
    }
    m_xDisplay = x;
    EGLDisplay dpy = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x));
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
        *error = EglError("X11 eglInitialize");
        return false;
    }
    m_display = dpy;
    EGLConfig cfg;
    if (!ChooseConfig(dpy, EGL_WINDOW_BIT, &cfg)) {
        *error = EglError("eglChooseConfig (window, RGBA8 D24 S8)");
        return false;
    }
    m_config = cfg;
    int screen = DefaultScreen(x);
    XSetWindowAttributes swa{};
    // Structure events carry map, unmap and size changes; key releases are not asked for, so only
    // presses arrive.
    swa.event_mask = ExposureMask | StructureNotifyMask | FocusChangeMask | ButtonPressMask |
                     ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    Window win = XCreateWindow(x, RootWindow(x, screen), 0, 0, config.width, config.height, 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &swa);
    XStoreName(x, win, config.title.c_str());
    // With WM_DELETE_WINDOW registered, closing the window arrives as a ClientMessage, which
    // PumpEvents turns into kClose, instead of the window manager killing the connection.
    Atom wmDelete = XInternAtom(x, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(x, win, &wmDelete, 1);
    XMapWindow(x, win);
    XFlush(x);
    m_xWindow = win;
    // Typed text comes through an input context; without an input method
    // keys still give Latin-1 text.
    if (XIM xim = XOpenIM(x, nullptr, nullptr, nullptr)) {
        m_xim = xim;
        // If XCreateIC fails, m_xic stays null and key presses take the XLookupString path with
        // Latin-1 text.
        m_xic = XCreateIC(xim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, win,
                          XNFocusWindow, win, nullptr);
    }
    m_wmDelete = wmDelete;
    EGLSurface surface = eglCreateWindowSurface(dpy, cfg, static_cast<EGLNativeWindowType>(win), nullptr);
    if (surface == EGL_NO_SURFACE) {
        *error = EglError("eglCreateWindowSurface");
        return false;
    }
    m_surface = surface;
    m_width = config.width;
    m_height = config.height;
    m_windowed = true;
    // The window handle is passed, but CreateContext does not use its first argument.
    return CreateContext(reinterpret_cast<void*>(win), error);
}

bool GLContext::CreateContext(void*, std::string* error) {
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        *error = EglError("eglBindAPI");
        return false;
    }
    // Requests an ES 2.0 context, matching the EGL_OPENGL_ES2_BIT asked of the config.
    const EGLint ctxAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // No context to share objects with.
    EGLContext ctx = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, ctxAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        *error = EglError("eglCreateContext (ES 2.0)");
        return false;
    }
    m_context = ctx;
    if (!MakeCurrent()) {
        *error = EglError("eglMakeCurrent");
        return false;
    }
    return true;
}

bool GLContext::MakeCurrent() {
    // The same surface is bound for drawing and reading, so glReadPixels reads what was drawn.
    return eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE;
}

void GLContext::SwapBuffers() {
    // EGL makes this a no-op for a pbuffer surface; only the window path presents anything.
    eglSwapBuffers(m_display, m_surface);
}

void GLContext::PumpEvents(std::vector<WindowEvent>* events) {
    if (!m_windowed) return;
    Display* x = static_cast<Display*>(m_xDisplay);
    // XPending does not block, so the loop drains what has already queued and returns when it is
    // empty.
    while (XPending(x) > 0) {
        XEvent ev;
        XNextEvent(x, &ev);
        switch (ev.type) {
            case FocusIn:
                events->push_back({WindowEvent::kFocusIn});
                break;
            case FocusOut:
                events->push_back({WindowEvent::kFocusOut});
                break;
            case MapNotify:
                events->push_back({WindowEvent::kMap});
                break;
            case UnmapNotify:
                events->push_back({WindowEvent::kUnmap});
                break;
            case ConfigureNotify:
                // ConfigureNotify also arrives for moves and for the size ResizeWindow already
                // recorded; only a size that differs from the tracked one is reported.
                if (ev.xconfigure.width != m_width || ev.xconfigure.height != m_height) {
                    m_width = ev.xconfigure.width;
                    m_height = ev.xconfigure.height;
                    events->push_back({WindowEvent::kResize, m_width, m_height});
                }
                break;
            case ClientMessage:
                // The first data word of a WM_PROTOCOLS message names the protocol; only the
                // delete atom means close.
                if (static_cast<unsigned long>(ev.xclient.data.l[0]) == m_wmDelete)
                    events->push_back({WindowEvent::kClose});
                break;
            case ButtonPress:
            case ButtonRelease:
                // Only the left button counts as a touch; presses of other buttons are dropped.
                if (ev.xbutton.button == Button1) {
                    WindowEvent e{ev.type == ButtonPress ? WindowEvent::kPress : WindowEvent::kRelease};
                    e.x = ev.xbutton.x;
                    e.y = ev.xbutton.y;
                    events->push_back(e);
                }
                break;
            case MotionNotify:
                // Motion is reported only while the left button is held, i.e. as a drag.
                if (ev.xmotion.state & Button1Mask) {
                    WindowEvent e{WindowEvent::kMotion};
                    e.x = ev.xmotion.x;
                    e.y = ev.xmotion.y;
                    events->push_back(e);
                }
                break;
            case KeyPress: {
                char text[64];
                KeySym key = NoSymbol;
                Status status = 0;
                int length = 0;
                // Reads at most 63 bytes, leaving one byte spare in the buffer.
                if (m_xic)
                    length = Xutf8LookupString(static_cast<XIC>(m_xic), &ev.xkey, text, sizeof text - 1, &key, &status);
                else
                    length = XLookupString(&ev.xkey, text, sizeof text - 1, &key, nullptr);
                // Text longer than the buffer is not a key anyone types; the
                // length then counts what did not fit.
                if (status == XBufferOverflow) length = 0;
                // Backspace and Return are matched by keysym before any text, so their control
                // characters never become text.
                if (key == XK_BackSpace) {
                    events->push_back({WindowEvent::kBackspace});
                } else if (key == XK_Return || key == XK_KP_Enter) {
                    events->push_back({WindowEvent::kReturn});
                } else if (length > 0 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F) {
                    WindowEvent e{WindowEvent::kText};
                    if (m_xic) {
                        e.text.assign(text, static_cast<size_t>(length));
                    } else {
                        // Latin-1 without an input method: made UTF-8.
                        for (int i = 0; i < length; ++i) {
                            const unsigned char c = static_cast<unsigned char>(text[i]);
                            if (c < 0x80) {
                                e.text += static_cast<char>(c);
                            } else {
                                // Two-byte UTF-8 for 0x80 to 0xFF; for example, é (0xE9) becomes
                                // 0xC3 0xA9.
                                e.text += static_cast<char>(0xC0 | (c >> 6));
                                e.text += static_cast<char>(0x80 | (c & 0x3F));
                            }
                        }
                    }
                    events->push_back(e);
                }
                break;
            }
            default:
                break;
        }
    }
}

void GLContext::ResizeWindow(int width, int height) {
    // A resize to the size already held sends nothing to the X server.
    if (!m_windowed || (width == m_width && height == m_height)) return;
    Display* x = static_cast<Display*>(m_xDisplay);
    XResizeWindow(x, m_xWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(x);
    // Taken as the size now, so the window system's confirmation is no news.
    m_width = width;
    m_height = height;
}

// The EGL display (and, windowed, the X connection) outlives the context:
// terminating a display unloads Mesa's driver while allocations of its own
// (multisample resolves, X11 surfaces) are still held, and LeakSanitizer then
// reports them without a module to suppress by. Mesa's exit handler
// terminates the display at the end of the process, with the X connection
// still open; a later context reuses the display.
GLContext::~GLContext() {
    // When set, nothing is released here at all; the context, surface and window are left to the
    // end of the process.
    if (m_leftToProcessEnd) return;
    if (m_display) {
        // Unbinds first, so that the context and surface are no longer current when they are
        // destroyed.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context) eglDestroyContext(m_display, m_context);
        if (m_surface) eglDestroySurface(m_display, m_surface);
    }
    if (m_xDisplay) {
        Display* x = static_cast<Display*>(m_xDisplay);
        // The input context goes before its input method, and both before the window they were
        // made for.
        if (m_xic) XDestroyIC(static_cast<XIC>(m_xic));
        if (m_xim) XCloseIM(static_cast<XIM>(m_xim));
        if (m_xWindow) XDestroyWindow(x, m_xWindow);
        XFlush(x);
    }
}

}  // namespace kite
