// CCEGLView: the engine's OpenGL view on Linux, the one instance of the view
// protocol the director draws through.
//
// It reads its frame from the platform view (EAGLView) once, when it is
// made: (larger, smaller) of the view's pixel size, so the frame is always
// landscape with the longer side as its width. Swaps, the end and keyboard
// requests go on to the platform view. Without a platform view the frame is
// 0 × 0 and isOpenGLReady() is false.
//
// end() is reached when the director purges: it ends the frame driver's
// display link (and with it the host's run loop, so the process ends) and
// takes the platform view out of the window. The view itself lives on until
// the process exits. Main thread only.
#pragma once

#include "kite/platform/CCEGLViewProtocol.h"

namespace kite {

class CCEGLView : public CCEGLViewProtocol {
public:
    CCEGLView();
    ~CCEGLView() override;

    // The one view, made on the first call.
    static CCEGLView* sharedOpenGLView();

    bool isOpenGLReady() override;
    void swapBuffers() override;
    void end() override;
    // Open: the platform view becomes the first responder (the keyboard
    // shows); closed: it resigns.
    void setIMEKeyboardState(bool bOpen) override;
    // Both scales become the factor and the platform view is laid out again.
    virtual bool setContentScaleFactor(float contentScaleFactor);

    // The screen adaptation rate the launch handler stores after setting the
    // design resolution; the edit box sizes its text field with it.
    static float screenAdaptRate;
};

}  // namespace kite
