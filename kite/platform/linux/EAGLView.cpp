/*
 * Builds the engine's drawing view on the host and drives it from the main run loop. A factory
 * makes the view, creates the renderer (on an X11 window when one is asked for and $DISPLAY is
 * set, otherwise headless, and headless again if the window fails), records the view as the shared
 * one, and registers pump() with the run loop. Each pump drains the window's events into lifecycle
 * posts, touches or text, then lays the view out if its size or scale changed. Layout re-makes the
 * renderer's storage at the pixel size, records the surface size used by the point conversions,
 * and draws one frame.
 */
#include "kite/platform/linux/EAGLView.h"

#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/platform/linux/CCES2Renderer.h"
#include "kite/platform/linux/HostInput.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/platform/linux/HostSystem.h"
#include "linux/gl/GLContext.h"

namespace kite {

const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
// convertPixelFormat compares names by content, so any string equal to this one selects RGB565,
// not only this pointer.
const char* const kEAGLColorFormatRGB565 = "EAGLColorFormat565";

namespace {
// Set by each successful factory call; the destructor clears it only while it still names the
// dying view.
EAGLView* s_sharedView = nullptr;
}

EAGLView* EAGLView::viewWithFrame(const CCRect& frame) { return viewWithFrame(frame, kEAGLColorFormatRGB565, 0); }

EAGLView* EAGLView::viewWithFrame(const CCRect& frame, const char* format) { return viewWithFrame(frame, format, 0); }

EAGLView* EAGLView::viewWithFrame(const CCRect& frame, const char* format, GLenum depth) {
    return viewWithFrame(frame, format, depth, false, nullptr, false, 0);
}

EAGLView* EAGLView::viewWithFrame(const CCRect& frame, const char* format, GLenum depth, bool retained,
                                  void* sharegroup, bool multisampling, unsigned int samples) {
    // A null format falls back to RGB565, the same default as the one-argument factory.
    EAGLView* view = new EAGLView(frame, format ? format : kEAGLColorFormatRGB565, depth, retained, multisampling,
                                  samples);
    // A failed setup deletes the view before it is shared or registered with the run loop, so
    // neither ever sees it.
    if (!view->setupSurfaceWithSharegroup(sharegroup)) {
        delete view;
        return nullptr;
    }
    // A later view replaces an earlier one here; the earlier view stays alive but sharedEGLView no
    // longer returns it.
    s_sharedView = view;
    // Pixels per point of the main screen: 2 on the high-density profiles.
    view->m_contentScale = HostSystem::device().scale;
    // The lambda holds a raw pointer; the destructor removes the source by this token, so pump
    // never runs on a deleted view.
    view->m_pumpToken = HostRunLoop::main().addEventSource([view] { view->pump(); });
    return view;
}

// `retained` is taken and dropped: every frame clears and draws the whole
// view, so nothing ever reads a kept back buffer.
EAGLView::EAGLView(const CCRect& frame, const char* format, GLenum depth, bool /*retained*/, bool multisampling,
                   unsigned int samples)
    : EAGLViewInput(frame, 1.0f),
      m_pixelFormat(format),
      m_depthFormat(depth),
      m_surfaceSize(0, 0),
      m_multiSampling(multisampling),
      m_requestedSamples(samples) {}

EAGLView::~EAGLView() {
    if (m_pumpToken) HostRunLoop::main().removeEventSource(m_pumpToken);
    // The shared pointer would dangle; nothing may reach a view that is gone.
    if (s_sharedView == this) s_sharedView = nullptr;
    m_renderer.reset();
}

EAGLView* EAGLView::sharedEGLView() { return s_sharedView; }

// Truncates: a width of 100.3 points at scale 2 gives 200.6, returned as 200.
int EAGLView::getWidth() const { return static_cast<int>(m_frame.size.width * m_contentScale); }

int EAGLView::getHeight() const { return static_cast<int>(m_frame.size.height * m_contentScale); }

GLenum EAGLView::convertPixelFormat(const std::string& name) {
    return name == "EAGLColorFormat565" ? GL_RGB565 : GL_RGBA8_OES;
}

bool EAGLView::setupSurfaceWithSharegroup(void* sharegroup) {
    GLContextConfig surface;
    const float scale = HostSystem::device().scale;
    // The surface size is derived from the device scale directly, since m_contentScale is still
    // the base's 1.0 during setup.
    surface.width = static_cast<int>(m_frame.size.width * scale);
    surface.height = static_cast<int>(m_frame.size.height * scale);
    // A zero or negative frame still gets a 1×1 surface; a 0×0 frame yields 1×1.
    if (surface.width < 1) surface.width = 1;
    if (surface.height < 1) surface.height = 1;
    // A window is tried only when it is requested and $DISPLAY is non-empty; otherwise the surface
    // stays headless.
    if (HostSystem::windowRequested()) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            surface.window = true;
        else
            std::fprintf(stderr, "kite: no $DISPLAY for a window, drawing headless\n");
    }
    const GLenum pixelFormat = convertPixelFormat(m_pixelFormat);
    m_renderer.reset(CCES2Renderer::create(m_depthFormat, pixelFormat, sharegroup, m_multiSampling,
                                           m_requestedSamples, surface));
    // One headless retry with the same formats when the windowed renderer could not be made.
    if (!m_renderer && surface.window) {
        std::fprintf(stderr, "kite: no window on %s, drawing headless\n", std::getenv("DISPLAY"));
        surface.window = false;
        m_renderer.reset(CCES2Renderer::create(m_depthFormat, pixelFormat, sharegroup, m_multiSampling,
                                               m_requestedSamples, surface));
    }
    if (!m_renderer) return false;
    // A pending GL error is only reported; setup still succeeds.
    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::fprintf(stderr, "OpenGL error 0x%04X in %s %d\n", error, "setupSurfaceWithSharegroup", __LINE__);
    return true;
}

GLContext* EAGLView::context() { return m_renderer ? m_renderer->context() : nullptr; }

bool EAGLView::isWindowed() { return m_renderer && m_renderer->context()->IsWindowed(); }

void EAGLView::placeFrame(const CCRect& frame) {
    // Only a size change marks layout; moving the origin at the same size does not.
    if (frame.size.width != m_frame.size.width || frame.size.height != m_frame.size.height) m_needsLayout = true;
    EAGLViewInput::placeFrame(frame);
}

void EAGLView::setContentScaleFactor(float scale) {
    // Setting the same scale again does not trigger a layout.
    if (scale != m_contentScale) m_needsLayout = true;
    m_contentScale = scale;
}

void EAGLView::setSuperview(void* parent) {
    m_superview = parent;
    m_needsLayout = true;
    // Attaching starts keyboard listening and makes this the window view; a null parent only
    // clears the link.
    if (parent) didMoveToWindow();
}

// The layout flag is left as it is, so a pending layout runs once the view is attached again.
void EAGLView::removeFromSuperview() { m_superview = nullptr; }

void EAGLView::setNeedsLayout() { m_needsLayout = true; }

void EAGLView::layoutIfNeeded() {
    // A view outside the hierarchy is not laid out (nor drawn).
    if (m_needsLayout && m_superview) layoutSubviews();
}

void EAGLView::layoutSubviews() {
    // Cleared before the renderer check, so a view without a renderer does not keep asking for
    // layout.
    m_needsLayout = false;
    if (!m_renderer) return;
    m_renderer->resizeFromLayer(getWidth(), getHeight());
    // The surface size is what the renderer reports for its backing, which the conversions below
    // use rather than getWidth/getHeight.
    m_surfaceSize = CCSizeMake(static_cast<float>(m_renderer->backingWidth()),
                               static_cast<float>(m_renderer->backingHeight()));
    // A new storage holds nothing: show a frame at once.
    CCDirector::sharedDirector()->drawScene();
}

void EAGLView::swapBuffers() {
    if (m_renderer) m_renderer->presentRenderbuffer();
}

CCPoint EAGLView::convertPointFromViewToSurface(const CCPoint& point) const {
    const CCRect b = bounds();
    // With bounds 480×320 and a 960×640 surface, the point (240, 160) maps to (480, 320).
    return CCPointMake((point.x - b.origin.x) / b.size.width * m_surfaceSize.width,
                       (point.y - b.origin.y) / b.size.height * m_surfaceSize.height);
}

CCRect EAGLView::convertRectFromViewToSurface(const CCRect& rect) const {
    const CCRect b = bounds();
    const CCPoint origin = convertPointFromViewToSurface(rect.origin);
    // The size is only scaled; only the origin passes through the point conversion.
    return CCRectMake(origin.x, origin.y, rect.size.width / b.size.width * m_surfaceSize.width,
                      rect.size.height / b.size.height * m_surfaceSize.height);
}

void EAGLView::pump() {
    if (m_renderer) {
        std::vector<WindowEvent> events;
        // Events are collected first, then handled in the order they were reported.
        m_renderer->context()->PumpEvents(&events);
        for (const WindowEvent& event : events) handleWindowEvent(event);
    }
    // Catches layout requests made outside a resize event, such as a scale change or a new parent.
    layoutIfNeeded();
}

void EAGLView::handleWindowEvent(const WindowEvent& event) {
    switch (event.kind) {
        case WindowEvent::kFocusOut:
            if (m_active) {
                m_active = false;
                HostSystem::postEvent(HostEvent::kResign);
            }
            break;
        case WindowEvent::kFocusIn:
            if (!m_active) {
                m_active = true;
                HostSystem::postEvent(HostEvent::kActive);
            }
            break;
        case WindowEvent::kUnmap:
            // A hidden window first stops being active, as the system's
            // application would.
            if (m_active) {
                m_active = false;
                // Records that the unmap, not a focus loss, ended activity, so the next map
                // restores active; after a focus-out the map stays silent and waits for focus-in.
                m_resignedByUnmap = true;
                HostSystem::postEvent(HostEvent::kResign);
            }
            if (m_foreground) {
                m_foreground = false;
                HostSystem::postEvent(HostEvent::kBackground);
            }
            break;
        case WindowEvent::kMap:
            if (!m_foreground) {
                m_foreground = true;
                HostSystem::postEvent(HostEvent::kForeground);
            }
            if (m_resignedByUnmap) {
                m_resignedByUnmap = false;
                m_active = true;
                HostSystem::postEvent(HostEvent::kActive);
            }
            break;
        case WindowEvent::kResize:
            // The window reports pixels: 1280×720 at scale 2 becomes a 640×360-point frame.
            // setFrame also makes this the resting frame for keyboard moves.
            setFrame(CCRectMake(m_frame.origin.x, m_frame.origin.y, event.width / m_contentScale,
                                event.height / m_contentScale));
            // Lays out at once, but only when the view has a parent.
            layoutIfNeeded();
            break;
        case WindowEvent::kClose:
            // Only posts terminate; the view and its renderer stay until their owner deletes them.
            HostSystem::postEvent(HostEvent::kTerminate);
            break;
        case WindowEvent::kPress:
        case WindowEvent::kMotion:
        case WindowEvent::kRelease: {
            // A motion or release without its press (the press fell outside
            // the window) is not a finger.
            if (event.kind != WindowEvent::kPress && !m_mouseDown) break;
            // Positions are converted to points here; deliverTouches multiplies them back by the
            // content scale.
            const std::vector<Touch> finger{
                {kMouseTouchId, CCPointMake(event.x / m_contentScale, event.y / m_contentScale)}};
            if (event.kind == WindowEvent::kPress) {
                m_mouseDown = true;
                // While the keyboard is shown this press resigns the text field instead, yet
                // m_mouseDown is still set, so the matching motion and release reach the base,
                // which drops them.
                touchesBegan(finger);
            } else if (event.kind == WindowEvent::kMotion) {
                touchesMoved(finger);
            } else {
                m_mouseDown = false;
                touchesEnded(finger);
            }
            break;
        }
        // Keys go where the device's keyboard would send them: to the text
        // field holding the focus, else to this view.
        case WindowEvent::kText:
            // HostInput routes the key, so this view only hears it when no text field has the
            // focus.
            HostInput::insertText(event.text);
            break;
        case WindowEvent::kBackspace:
            HostInput::deleteBackward();
            break;
        case WindowEvent::kReturn:
            HostInput::returnKey();
            break;
    }
}

}  // namespace kite
