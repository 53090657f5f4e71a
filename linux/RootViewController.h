// RootViewController: the view controller whose view holds the OpenGL view,
// and the place the system's own screens are shown over the game from: the
// channel login, the update dialog, the photo picker and a pay view.
//
// Its view is the window turned landscape, the only orientation the game is
// shown in. The channel adapter finds the login through the controller's
// PlatformLoginViewHost side. Linux has none of those screens, so each has a stand-in that
// keeps the answers the engine and the scripts get:
//   login        handed to the channel adapter, at most once every 3 seconds
//   update       texts on standard error (cancel button first); waits until
//                PressUpdateAlertButton presses 0 (cancel) or 1 (OK)
//   photos       the host's picture (kite --picker-source) is picked on the
//                next frame (HostPhotoPicker); without one, unavailable
//   camera       always unavailable
//   pay view     nothing to present; logged
// Covering the game (a full-screen picker on the phone idiom) pauses the
// director until it is uncovered. Diagnostics go to standard error, standing
// in for the system log. Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "Classes/PlatFormAdapter.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/platform/linux/CCDevice.h"

namespace kite {

class EAGLView;
class HostPhotoPicker;

class RootViewController : public RootViewServices, public PlatformLoginViewHost {
public:
    // The controller's view takes the window's bounds turned landscape:
    // (larger, smaller) side. The idiom of the host's device decides whether
    // a picker covers the view (phone) or is a popover beside it (tablet).
    explicit RootViewController(const CCRect& windowBounds);
    ~RootViewController() override;

    const CCRect& viewBounds() const { return m_bounds; }
    void setWantsFullScreenLayout(bool on) { m_fullScreen = on; }
    bool wantsFullScreenLayout() const { return m_fullScreen; }
    // Puts the OpenGL view into this controller's view, filling it.
    void addSubview(EAGLView* view);

    // All four orientations (30) on systems 6.0 and 6.1.x, else the two
    // landscape ones (24); the host device's system version decides.
    int supportedInterfaceOrientations() const;
    // The version text is read as a single-precision float, so "6.1" and
    // "6.1.3" (just below 6.1 in that precision) still give 30.
    static int OrientationMaskForSystemVersion(const char* version);
    bool prefersStatusBarHidden() const { return true; }

    // The view uncovered (director resumed) and about to be covered
    // (director paused).
    void viewWillAppear(bool animated);
    void viewWillDisappear(bool animated);

    // Hands this controller to the channel adapter, then asks it for the
    // login unless the last accepted request was less than 3 seconds ago.
    void pushLoginView() override;
    // Seconds since 1970 for the login throttle; the system clock when null.
    static void SetLoginClock(std::function<int64_t()> clock);
    // Forgets the last accepted login request.
    static void ResetLoginThrottle();

    // A new dialog replaces a waiting one.
    void popUpdateAlert(const char* title, const char* message, const char* okText,
                        const char* cancelText, const char* url) override;
    bool alertPending() const { return m_bAlertPending; }
    // False (logged) when no dialog waits or the index is no button.
    bool pressAlertButton(int index);

    // The photo library's picture and the folder picks are stored in; an
    // empty file leaves the library unavailable (the default).
    void setPickerSource(const std::string& file, const std::string& cacheFolder);
    bool openPhotoLibrary() override;
    bool openCamera() override;
    // The host's frame: finishes a pick in progress, naming its file by
    // `now` (seconds since 1970).
    void pumpPicker(std::time_t now);

    // The pay view's controller: nothing to present on Linux.
    void pushPay(void* viewController);

private:
    CCRect m_bounds;
    bool m_bAlertPending = false;
    std::string m_updateUrl;
    bool m_fullScreen = false;
    bool m_bPhone;
    std::unique_ptr<HostPhotoPicker> m_picker;
};

// Presses a button of the update dialog waiting on the registered root view
// controller: 0 cancel, 1 OK. The host's test hook; false (logged) when no
// controller is registered or no dialog waits.
bool PressUpdateAlertButton(int index);

}  // namespace kite
