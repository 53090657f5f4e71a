/*
 * Wraps an optional GL context as the director's view. create() builds the context first and
 * returns null when that fails, taking the design size from the config's width and height. end()
 * halts the frame driver before destroying the view.
 */
#include "linux/CCEGLView.h"

#include <GLES2/gl2.h>

#include "linux/CCDirectorCaller.h"

namespace kite {

CCEGLView::CCEGLView(const CCSize& designSize) : m_designSize(designSize) {}

CCEGLView* CCEGLView::create(const GLContextConfig& config, std::string* error) {
    std::unique_ptr<GLContext> context = GLContext::Create(config, error);
    if (!context) return nullptr;
    // The config's pixel width and height become the design size in points.
    CCEGLView* view = new CCEGLView(CCSizeMake(static_cast<float>(config.width), static_cast<float>(config.height)));
    view->m_context = std::move(context);
    return view;
}

CCEGLView::~CCEGLView() {}

void CCEGLView::swapBuffers() {
    ++m_swaps;
    if (m_context) m_context->SwapBuffers();
}

void CCEGLView::setViewPortInPoints(float x, float y, float w, float h) {
    glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w), static_cast<GLsizei>(h));
}

// The view must have been made with new and must not be touched after end(); the driver is stopped
// first.
void CCEGLView::end() {
    CCDirectorCaller::sharedDirectorCaller()->stop();
    delete this;
}

}  // namespace kite
