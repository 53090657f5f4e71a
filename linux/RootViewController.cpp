/*
 * Stands in on Linux for the screens a root view controller shows over the game. The channel login
 * is throttled by a clock and a last-accepted time kept at file level, shared by every controller.
 * The update dialog is logged, then held until pressAlertButton answers it. The photo picker and
 * camera go to a HostPhotoPicker that setPickerSource rebuilds, and the pay view is only logged.
 * The constructor turns the window landscape and installs an empty picker source, so the picker
 * calls always have a picker to reach. PressUpdateAlertButton finds the controller through the
 * registered root view.
 */
#include "linux/RootViewController.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Classes/PlatformSdk.h"
#include "kite/CCDirector.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/EAGLView.h"
#include "kite/platform/linux/HostPhotoPicker.h"
#include "kite/platform/linux/HostSystem.h"

namespace kite {

namespace {

// A second login request within this many seconds of the last accepted one is
// the same tap repeated; the channel's login screen is already on its way.
const int64_t kMinLoginTimeClick = 3;
// Seconds of the last login request that got through, shared by all controllers.
// ResetLoginThrottle puts it back to 0, which lets the next request through on the system clock.
// With an injected clock that starts below 3, the first request is still refused, since now - 0 <
// 3.
int64_t s_lastLoginClickTime = 0;
// Set by SetLoginClock; while empty, LoginNow falls back to std::time.
std::function<int64_t()> s_loginClock;

int64_t LoginNow() { return s_loginClock ? s_loginClock() : static_cast<int64_t>(std::time(nullptr)); }

const char* Text(const char* s) { return s ? s : ""; }

}  // namespace

// The idiom is read once, here, and decides for every picker this controller later builds whether
// it covers the view.
RootViewController::RootViewController(const CCRect& windowBounds)
    : m_bPhone(HostSystem::device().idiom == kDeviceIdiomPhone) {
    const float w = windowBounds.size.width;
    const float h = windowBounds.size.height;
    // Longer side first, e.g. a 640x1136 window gives a 1136x640 view; a square window stays
    // square.
    m_bounds = CCRectMake(0, 0, w > h ? w : h, w > h ? h : w);
    // An empty file leaves the library unavailable, and m_picker is never null afterwards, since
    // setPickerSource always builds one.
    setPickerSource("", "");
}

RootViewController::~RootViewController() = default;

void RootViewController::addSubview(EAGLView* view) {
    view->setSuperview(this);
    view->setFrame(m_bounds);
}

int RootViewController::supportedInterfaceOrientations() const {
    return OrientationMaskForSystemVersion(HostSystem::device().systemVersion);
}

int RootViewController::OrientationMaskForSystemVersion(const char* version) {
    // Unparsable or null text reads as 0.0 and gives 24; "7.0" gives 24; "6.0" and "6.1" give 30.
    const double value = static_cast<float>(std::strtod(version ? version : "", nullptr));
    return value >= 6.0 && value < 6.1 ? 30 : 24;
}

void RootViewController::viewWillAppear(bool) { CCDirector::sharedDirector()->resume(); }

void RootViewController::viewWillDisappear(bool) { CCDirector::sharedDirector()->pause(); }

void RootViewController::pushLoginView() {
    PlatformSdk* sdk = PlatformSdk::sharedVtSdk();
    // The adapter gets this controller before the throttle check, so even a refused repeat tap
    // leaves it pointed at the current controller.
    sdk->setRootViewController(this);
    const int64_t now = LoginNow();
    // A refused request does not move the window. For example, if a request is accepted at 100,
    // one at 102 (2 < 3) is dropped and the time stays 100; one at 103 goes through.
    if (now - s_lastLoginClickTime < kMinLoginTimeClick) return;
    s_lastLoginClickTime = now;
    sdk->_VtPushLogin();
}

void RootViewController::SetLoginClock(std::function<int64_t()> clock) { s_loginClock = std::move(clock); }

void RootViewController::ResetLoginThrottle() { s_lastLoginClickTime = 0; }

void RootViewController::popUpdateAlert(const char* title, const char* message, const char* okText,
                                        const char* cancelText, const char* url) {
    // In the client log too, so a run's log shows what the player was asked
    // and where the OK button leads.
    CCLog(kLogInfo, "update dialog \"%s\": %s [%s] [%s] url=%s (waiting for a button)", Text(title), Text(message),
          Text(cancelText), Text(okText), Text(url));
    std::fprintf(stderr, "update dialog \"%s\": %s [%s] [%s] url=%s (waiting for a button)\n", Text(title),
                 Text(message), Text(cancelText), Text(okText), Text(url));
    // Overwrites any dialog still waiting: only the newest URL is kept.
    m_bAlertPending = true;
    m_updateUrl = Text(url);
}

bool RootViewController::pressAlertButton(int index) {
    if (!m_bAlertPending || (index != 0 && index != 1)) {
        std::fprintf(stderr, "update dialog: no button %d to press\n", index);
        return false;
    }
    // Either button closes the dialog; only index 1 (OK) follows the stored URL.
    m_bAlertPending = false;
    if (index == 1) CCDevice::jumpToAppDownloadLink(m_updateUrl.c_str());
    return true;
}

void RootViewController::setPickerSource(const std::string& file, const std::string& cacheFolder) {
    // The callback pauses the director when the picker covers the view and resumes it when
    // uncovered. It captures this, which is sound because the controller owns the picker and
    // destroys it with itself.
    m_picker = std::make_unique<HostPhotoPicker>(file, cacheFolder, m_bPhone, [this](bool covered) {
        if (covered)
            viewWillDisappear(false);
        else
            viewWillAppear(false);
    });
}

bool RootViewController::openPhotoLibrary() { return m_picker->openPhotoLibrary(); }

bool RootViewController::openCamera() {
    std::fprintf(stderr, "openCamera begin\n");
    // The two stderr lines bracket the picker call, so a log shows whether it returned.
    const bool shown = m_picker->openCamera();
    std::fprintf(stderr, "openCamera end\n");
    return shown;
}

void RootViewController::pumpPicker(std::time_t now) { m_picker->Pump(now); }

void RootViewController::pushPay(void*) { std::fprintf(stderr, "pay view not shown: no pay screen on Linux\n"); }

bool PressUpdateAlertButton(int index) {
    // Null both when no root view is registered and when the registered one is some other
    // RootViewServices.
    auto* controller = dynamic_cast<RootViewController*>(RegisteredRootView());
    if (!controller) {
        std::fprintf(stderr, "update dialog: no root view controller to press button %d on\n", index);
        return false;
    }
    return controller->pressAlertButton(index);
}

}  // namespace kite
