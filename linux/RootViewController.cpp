#include "linux/RootViewController.h"

#include "kite/platform/linux/EAGLView.h"

namespace kite {

RootViewController::RootViewController(const CCRect& windowBounds) {
    const float w = windowBounds.size.width;
    const float h = windowBounds.size.height;
    m_bounds = CCRectMake(0, 0, w > h ? w : h, w > h ? h : w);
}

void RootViewController::addSubview(EAGLView* view) {
    view->setSuperview(this);
    view->setFrame(m_bounds);
}

}  // namespace kite
