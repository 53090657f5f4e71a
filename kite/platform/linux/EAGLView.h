// EAGLView: the platform view the engine draws on, in place of the iOS
// surface view.
//
// It has a frame in points and a content scale (pixels per point) like a
// system view, owns the renderer (context and framebuffer), sizes the
// renderer's storage to its pixel size when laid out, and presents frames.
// Windowed, it also turns the window system's events into the application's
// lifecycle events (HostSystem::postEvent):
//
//   focus out → resign          focus in → active
//   unmap     → (resign,) background
//   map       → foreground (, active when the unmap resigned)
//   close     → terminate       resize   → layout, one frame drawn at once
//
// Each kind is posted only when it changes the state, so the window's first
// map and focus say nothing. A view is laid out when it sits in a parent
// and its size changed: at the run loop's next pump, or at once through
// layoutIfNeeded(). The window is X11 when asked for and $DISPLAY is set,
// otherwise the view draws headless and says so on stderr.
//
// The touch, text-input and keyboard side of the view is its base,
// EAGLViewInput; windowed, mouse button 1 is one finger (a fixed id) and
// typed keys are text, BackSpace a delete-backward. Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <string>

#include "kite/cocoa/CCGeometry.h"
#include "kite/platform/linux/EAGLViewInput.h"

namespace kite {

class CCES2Renderer;
class GLContext;
struct WindowEvent;

// Colour format names of the view's drawable.
extern const char* const kEAGLColorFormatRGBA8;   // "EAGLColorFormatRGBA8"
extern const char* const kEAGLColorFormatRGB565;  // "EAGLColorFormat565"

class EAGLView : public EAGLViewInput {
public:
    // Defaults: RGB565, no depth, back buffer not kept, no share group, no
    // multisampling. Null when the renderer cannot be made.
    static EAGLView* viewWithFrame(const CCRect& frame);
    static EAGLView* viewWithFrame(const CCRect& frame, const char* format);
    static EAGLView* viewWithFrame(const CCRect& frame, const char* format, GLenum depth);
    static EAGLView* viewWithFrame(const CCRect& frame, const char* format, GLenum depth, bool retained,
                                   void* sharegroup, bool multisampling, unsigned int samples);
    ~EAGLView() override;
    EAGLView(const EAGLView&) = delete;
    EAGLView& operator=(const EAGLView&) = delete;

    // The last view made successfully, or null.
    static EAGLView* sharedEGLView();

    // The bounds in pixels (× content scale, truncated).
    int getWidth() const;
    int getHeight() const;
    // GL_RGB565 for "EAGLColorFormat565", GL_RGBA8_OES for anything else.
    static GLenum convertPixelFormat(const std::string& name);

    void setContentScaleFactor(float scale) override;
    void setAutoresizesWithParent(bool on) { m_autoresizes = on; }
    void setMultipleTouchEnabled(bool on) { m_multipleTouch = on; }
    bool isMultipleTouchEnabled() const { return m_multipleTouch; }

    // The view hierarchy of the host: the parent is opaque here. Moving into
    // one is moving to a window: the view starts to hear the keyboard.
    void setSuperview(void* parent);
    void removeFromSuperview();
    void* superview() const { return m_superview; }

    void setNeedsLayout();
    void layoutIfNeeded();
    // Re-makes the storage at the pixel size, then the director draws one
    // frame at once.
    void layoutSubviews();
    void swapBuffers();

    // View points to surface pixels, by the bounds and the surface size.
    CCPoint convertPointFromViewToSurface(const CCPoint& point) const;
    CCRect convertRectFromViewToSurface(const CCRect& rect) const;

    CCSize surfaceSize() const { return m_surfaceSize; }
    const std::string& pixelFormat() const { return m_pixelFormat; }
    GLenum depthFormat() const { return m_depthFormat; }
    bool multiSampling() const { return m_multiSampling; }
    void setMultiSampling(bool on) { m_multiSampling = on; }
    CCES2Renderer* renderer() { return m_renderer.get(); }
    GLContext* context();
    // On an X11 window (not headless).
    bool isWindowed();
    // One report of the window system: a lifecycle event when it changes the
    // state, a layout for a new size.
    void handleWindowEvent(const WindowEvent& event);

protected:
    void placeFrame(const CCRect& frame) override;

private:
    // The fixed id of the mouse's finger.
    static constexpr int kMouseTouchId = 1;

    EAGLView(const CCRect& frame, const char* format, GLenum depth, bool retained, bool multisampling,
             unsigned int samples);
    bool setupSurfaceWithSharegroup(void* sharegroup);
    void pump();

    std::unique_ptr<CCES2Renderer> m_renderer;
    std::string m_pixelFormat;
    GLenum m_depthFormat;
    CCSize m_surfaceSize;
    bool m_multiSampling;
    unsigned int m_requestedSamples;
    bool m_autoresizes = false;
    bool m_multipleTouch = false;
    bool m_mouseDown = false;
    void* m_superview = nullptr;
    bool m_needsLayout = true;
    int m_pumpToken = 0;
    // Lifecycle state as the window last reported it.
    bool m_active = true;
    bool m_foreground = true;
    bool m_resignedByUnmap = false;
};

}  // namespace kite
