/*
 * Adapts the platform EAGLView to the engine's view protocol. Each call looks up the shared
 * platform view and forwards to it, and does nothing when there is none. The frame size is fixed
 * once, in the constructor, and end() stops the frame driver before it removes the view.
 */
#include "kite/platform/linux/CCEGLView.h"

#include "kite/platform/linux/CCDirectorCaller.h"
#include "kite/platform/linux/EAGLView.h"

namespace kite {

float CCEGLView::screenAdaptRate = 1.0f;

CCEGLView::CCEGLView() {
    if (EAGLView* view = EAGLView::sharedEGLView()) {
        const float w = static_cast<float>(view->getWidth());
        const float h = static_cast<float>(view->getHeight());
        // Example: a 600×800 view gives w > h false, so the frame is 800×600.
        setFrameSize(w > h ? w : h, w > h ? h : w);
    }
    screenAdaptRate = 1.0f;
}

CCEGLView::~CCEGLView() {}

CCEGLView* CCEGLView::sharedOpenGLView() {
    static CCEGLView view;
    return &view;
}

bool CCEGLView::isOpenGLReady() { return EAGLView::sharedEGLView() != nullptr; }

void CCEGLView::swapBuffers() {
    if (EAGLView* view = EAGLView::sharedEGLView()) view->swapBuffers();
}

void CCEGLView::end() {
    CCDirectorCaller::destroy();
    if (EAGLView* view = EAGLView::sharedEGLView()) view->removeFromSuperview();
}

void CCEGLView::setIMEKeyboardState(bool bOpen) {
    EAGLView* view = EAGLView::sharedEGLView();
    if (!view) return;
    if (bOpen)
        view->becomeFirstResponder();
    else
        view->resignFirstResponder();
}

bool CCEGLView::setContentScaleFactor(float contentScaleFactor) {
    // Returns true whether or not a platform view exists to be laid out.
    m_fScaleX = m_fScaleY = contentScaleFactor;
    if (EAGLView* view = EAGLView::sharedEGLView()) view->setNeedsLayout();
    return true;
}

}  // namespace kite
