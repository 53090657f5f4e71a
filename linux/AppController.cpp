/*
 * Connects the Linux host's launch, lifecycle events and push-token registration to the engine.
 * The constructor installs a registrar on CCDevice that only raises a pending flag.
 * pumpRemoteNotifications, run on each host frame, answers that flag with success or failure.
 * Success trims the description text into a file-scope buffer that CCDevice::deviceToken points
 * at, and both outcomes end in CCDevice::getDeviceIdFinish. didFinishLaunching builds the window,
 * the GL view and the root view controller and hands the controller to CCApplication before
 * starting it. handleEvent routes each host event to one lifecycle method. sRegistrarOwner, shared
 * by every instance, lets only the latest controller uninstall the registrar.
 */
#include "linux/AppController.h"

#include <cstdio>
#include <cstring>

#include "Classes/PlatformSdk.h"
#include "kite/CCDirector.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/EAGLView.h"
#include "linux/RootViewController.h"

namespace kite {

namespace {
// 64 hex characters of a 32-byte token and the NUL.
char sDeviceToken[65];
// The controller whose registrar CCDevice holds; a controller that outlives
// its replacement must not take the newer one's away.
AppController* sRegistrarOwner = nullptr;
}  // namespace

AppController::AppController() {
    // Before the launch handler, which may already ask for the push token.
    CCDevice::setRemoteNotificationRegistrar([this](int) { m_bRegistrationPending = true; });
    // Ownership is taken after installing, so a newer controller overwrites both the registrar and
    // the owner, and only that newer controller's destructor clears them.
    sRegistrarOwner = this;
}

// The registered pointer is compared through the same cast used in didFinishLaunching, so it
// matches only this controller's own view controller.
AppController::~AppController() {
    // The engine must not reach a controller that is gone.
    if (m_viewController &&
        CCApplication::getRootViewController() == static_cast<RootViewServices*>(m_viewController.get()))
        CCApplication::setRootViewController(nullptr);
    if (sRegistrarOwner == this) {
        CCDevice::setRemoteNotificationRegistrar(nullptr);
        sRegistrarOwner = nullptr;
    }
}

// Stored as given, with no check on its digits or length; the next pump formats it.
void AppController::setHostDeviceToken(const std::string& hex) { m_hostDeviceToken = hex; }

bool AppController::didFinishLaunching() {
    const DeviceProfile& device = HostSystem::device();
    m_window.reset(new HostWindow());
    m_window->bounds = CCRectMake(0, 0, device.width, device.height);

    // viewWithFrame may yield null; the view setup and addSubview below are skipped then, but the
    // launch goes on without a GL view.
    m_glView.reset(EAGLView::viewWithFrame(m_window->bounds, kEAGLColorFormatRGBA8, 0x88F0, false, nullptr, false,
                                           0));
    if (m_glView) {
        m_glView->setAutoresizesWithParent(true);
        m_glView->setMultipleTouchEnabled(true);
    }

    HostSystem::setIconBadgeNumber(0);
    HostSystem::setStatusBarHidden(true);
    HostSystem::setIdleTimerDisabled(true);

    // The unique_ptr owns the controller; the window and CCApplication only hold raw pointers to
    // it, which the destructor withdraws from CCApplication.
    m_viewController.reset(new RootViewController(m_window->bounds));
    m_viewController->setWantsFullScreenLayout(true);
    if (m_glView) m_viewController->addSubview(m_glView.get());
    m_window->rootViewController = m_viewController.get();
    m_window->keyAndVisible = true;

    // The engine reaches the controller through its services' type.
    CCApplication::setRootViewController(static_cast<RootViewServices*>(m_viewController.get()));
    // run() comes before _VtInit, so the adapter starts only after the engine's launch handler has
    // been called.
    CCApplication::sharedApplication()->run();

    PlatformSdk::sharedVtSdk()->_VtInit();
    return true;
}

// Pausing stops the director first and the adapter second; becoming active reverses that order.
void AppController::applicationWillResignActive() {
    CCDirector::sharedDirector()->pause();
    PlatformSdk::sharedVtSdk()->_VtPause();
}

void AppController::applicationDidBecomeActive() {
    PlatformSdk::sharedVtSdk()->_VtResume();
    CCDirector::sharedDirector()->resume();
}

void AppController::applicationDidEnterBackground() {
    CCApplication::sharedApplication()->applicationDidEnterBackground();
    PlatformSdk::sharedVtSdk()->_VtDidEnterBackground();
}

void AppController::applicationWillEnterForeground() {
    PlatformSdk::sharedVtSdk()->_VtWillEnterForeground();
    HostSystem::setIconBadgeNumber(0);
    CCApplication::sharedApplication()->applicationWillEnterForeground();
}

void AppController::applicationWillTerminate() {}

void AppController::applicationDidReceiveMemoryWarning() { CCApplication::sharedApplication()->ReceiveMemoryWarning(); }

// Any value outside the six listed events falls through the switch and does nothing.
void AppController::handleEvent(HostEvent event) {
    switch (event) {
        case HostEvent::kResign:
            applicationWillResignActive();
            break;
        case HostEvent::kActive:
            applicationDidBecomeActive();
            break;
        case HostEvent::kBackground:
            applicationDidEnterBackground();
            break;
        case HostEvent::kForeground:
            applicationWillEnterForeground();
            break;
        case HostEvent::kMemoryWarning:
            applicationDidReceiveMemoryWarning();
            break;
        case HostEvent::kTerminate:
            applicationWillTerminate();
            break;
    }
}

// The flag is cleared before answering, so a registration requested from within the callbacks is
// kept and answered on the next frame.
void AppController::pumpRemoteNotifications() {
    if (!m_bRegistrationPending) return;
    m_bRegistrationPending = false;
    if (m_hostDeviceToken.empty()) {
        didFailToRegisterForRemoteNotifications("remote notifications unavailable on Linux");
        return;
    }
    // The form the system describes a token in: "<7a1b2c3d 4e5f6071 ...>".
    std::string description = "<";
    // Groups of eight: "7a1b2c3d4e5f6071" becomes "<7a1b2c3d 4e5f6071>"; a length that is not a
    // multiple of 8 leaves a shorter last group.
    for (size_t i = 0; i < m_hostDeviceToken.size(); i += 8) {
        if (i) description += ' ';
        description += m_hostDeviceToken.substr(i, 8);
    }
    didRegisterForRemoteNotifications(description + ">");
}

void AppController::didRegisterForRemoteNotifications(const std::string& tokenDescription) {
    std::fprintf(stderr, "devicetoken : %s\n", tokenDescription.c_str());
    // Any run of '<' and '>' at either end is cut, then every space is dropped: "<7a1b2c3d
    // 4e5f6071>" gives "7a1b2c3d4e5f6071". Text made only of brackets, or empty text, gives an
    // empty token that still counts as received.
    size_t first = tokenDescription.find_first_not_of("<>");
    size_t last = tokenDescription.find_last_not_of("<>");
    std::string token;
    if (first != std::string::npos) {
        for (char c : tokenDescription.substr(first, last - first + 1))
            if (c != ' ') token += c;
    }
    m_deviceToken = token;
    m_hasDeviceToken = true;
    // 64 characters plus the NUL fill the 65 bytes exactly; 65 characters are refused.
    if (token.size() + 1 > sizeof sDeviceToken) {
        std::fprintf(stderr, "device token too long %d\n", static_cast<int>(token.size()));
        // Half a token would be a wrong one: the scripts get none instead.
        sDeviceToken[0] = '\0';
    } else {
        std::memcpy(sDeviceToken, token.c_str(), token.size() + 1);
    }
    // The buffer is static, so the pointer stays valid after this controller is destroyed.
    CCDevice::deviceToken = sDeviceToken;
    CCDevice::getDeviceIdFinish();
}

void AppController::didFailToRegisterForRemoteNotifications(const std::string& errorDescription) {
    std::fprintf(stderr, "Error register for notification: %s\n", errorDescription.c_str());
    m_hasDeviceToken = false;
    m_deviceToken.clear();
    // Failure gives a null pointer, unlike the too-long case, which gives an empty string.
    CCDevice::deviceToken = nullptr;
    CCDevice::getDeviceIdFinish();
}

}  // namespace kite
