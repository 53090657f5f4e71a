// AppController: the application delegate of the Linux host, where the
// process's launch and the platform's application events enter the engine.
//
// Launch, in this order: the window (the device profile's portrait bounds);
// the OpenGL view (RGBA8, depth 0x88F0 = 24-bit depth with 8-bit stencil, no
// multisampling), resizing with its parent and taking several fingers; the
// icon badge cleared, the status bar hidden and screen dimming off (no-ops
// on Linux, kept as state); the root view controller holding the view, as
// the window's root; the controller registered with CCApplication; run()
// (the launch handler, then the frame driver); only then the channel
// adapter's _VtInit. A failing launch handler leaves the process without
// ticks.
//
// Application events, effects in this order:
//   resign      director pause, adapter _VtPause
//   active      adapter _VtResume, director resume
//   background  application's handler, adapter _VtDidEnterBackground
//   foreground  adapter _VtWillEnterForeground, badge 0, application's handler
//   memwarn     application's ReceiveMemoryWarning
//   terminate   nothing of the engine
//
// The push token arrives as its description text ("<7a1b 2c3d ...>") and
// leaves as 64 hex characters in a 65-byte buffer that CCDevice::deviceToken
// points at; a text too long for the buffer gives the empty token. Linux has
// no push service: from its construction on, the controller takes the
// registrations the engine asks for and answers them on the host's next
// frame (pumpRemoteNotifications), with the host's token (kite
// --device-token) or else with the failure "remote notifications
// unavailable on Linux".
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "kite/cocoa/CCGeometry.h"
#include "kite/platform/linux/HostSystem.h"

namespace kite {

class EAGLView;
class RootViewController;

// The one window: bounds in points and its root view controller.
struct HostWindow {
    CCRect bounds;
    RootViewController* rootViewController = nullptr;
    bool keyAndVisible = false;
};

class AppController {
public:
    AppController();
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // Always true, whatever the launch handler answered.
    bool didFinishLaunching();

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    void applicationDidReceiveMemoryWarning();
    // One of the above by its event.
    void handleEvent(HostEvent event);

    // All four orientations; the view controllers narrow it.
    int supportedInterfaceOrientations() const { return 30; }
    bool handleOpenURL(const std::string& url) const {
        (void)url;
        return true;
    }
    bool prefersStatusBarHidden() const { return true; }

    void didRegisterForRemoteNotifications(const std::string& tokenDescription);
    void didFailToRegisterForRemoteNotifications(const std::string& errorDescription);
    // The token the host's push registration hands out, hex digits; empty
    // makes every registration fail.
    void setHostDeviceToken(const std::string& hex);
    // The host's frame: answers a registration asked for since the last one.
    void pumpRemoteNotifications();
    bool registrationPending() const { return m_bRegistrationPending; }

    HostWindow* window() { return m_window.get(); }
    RootViewController* viewController() { return m_viewController.get(); }
    EAGLView* glView() { return m_glView.get(); }
    // The trimmed token text, null when none.
    const std::string* deviceToken() const { return m_hasDeviceToken ? &m_deviceToken : nullptr; }

private:
    std::unique_ptr<HostWindow> m_window;
    std::unique_ptr<RootViewController> m_viewController;
    std::unique_ptr<EAGLView> m_glView;
    bool m_hasDeviceToken = false;
    std::string m_deviceToken;
    std::string m_hostDeviceToken;
    bool m_bRegistrationPending = false;
};

}  // namespace kite
