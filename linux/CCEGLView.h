// CCEGLView (host stand-in): the OpenGL view of the director, 960 × 640
// points, one pixel a point, on the headless EGL context (or an X11 window).
//
// A view made without a context (the test constructor) draws nowhere and
// only counts its buffer swaps. end() stops the frame driver and destroys the
// view; the director calls it when it purges.
#pragma once

#include <memory>
#include <string>

#include "kite/cocoa/CCGeometry.h"
#include "linux/gl/GLContext.h"

namespace kite {

class EGLTouchDelegate;

class CCEGLView {
public:
    // A view of the given design size without a GL context.
    explicit CCEGLView(const CCSize& designSize = CCSizeMake(960, 640));
    // A view on a new context; null (with *error filled) when none can be made.
    static CCEGLView* create(const GLContextConfig& config, std::string* error);
    virtual ~CCEGLView();

    void swapBuffers();
    void setViewPortInPoints(float x, float y, float w, float h);
    const CCSize& getDesignResolutionSize() const { return m_designSize; }
    CCSize getVisibleSize() const { return m_designSize; }
    CCPoint getVisibleOrigin() const { return CCPointZero; }
    void setTouchDelegate(EGLTouchDelegate* pDelegate) { m_pDelegate = pDelegate; }
    EGLTouchDelegate* getDelegate() const { return m_pDelegate; }
    void setIMEKeyboardState(bool) {}
    void end();

    GLContext* getContext() { return m_context.get(); }
    unsigned int getSwapCount() const { return m_swaps; }

private:
    std::unique_ptr<GLContext> m_context;
    CCSize m_designSize;
    EGLTouchDelegate* m_pDelegate = nullptr;
    unsigned int m_swaps = 0;
};

}  // namespace kite
