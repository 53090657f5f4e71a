#include "linux/RootViewController.h"

#include <cstdlib>

#include "kite/platform/linux/EAGLView.h"
#include "kite/platform/linux/HostSystem.h"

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

int RootViewController::supportedInterfaceOrientations() const {
    return OrientationMaskForSystemVersion(HostSystem::device().systemVersion);
}

int RootViewController::OrientationMaskForSystemVersion(const char* version) {
    const double value = static_cast<float>(std::strtod(version ? version : "", nullptr));
    return value >= 6.0 && value < 6.1 ? 30 : 24;
}

}  // namespace kite
