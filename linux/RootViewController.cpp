#include "linux/RootViewController.h"

#include <cstdio>
#include <cstdlib>

#include "kite/platform/linux/EAGLView.h"
#include "kite/platform/linux/HostLinks.h"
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

void RootViewController::popUpdateAlert(const char* title, const char* message, const char* okText,
                                        const char* cancelText, const char* url) {
    auto text = [](const char* s) { return s ? s : ""; };
    std::fprintf(stderr, "update dialog \"%s\": %s [%s] [%s] (waiting for a button)\n", text(title),
                 text(message), text(cancelText), text(okText));
    m_bAlertPending = true;
    m_alertUrl = text(url);
}

bool RootViewController::pressAlertButton(int index) {
    if (!m_bAlertPending || (index != 0 && index != 1)) {
        std::fprintf(stderr, "update dialog: no button %d to press\n", index);
        return false;
    }
    m_bAlertPending = false;
    if (index == 1) OpenAddress(AppDownloadAddress(m_alertUrl.c_str()).c_str());
    return true;
}

}  // namespace kite
