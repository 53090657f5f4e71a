// RootViewController (placeholder): the view controller whose view holds the
// OpenGL view. Its view is the window turned landscape, the only orientation
// the game is shown in; the system screens it presents (channel login,
// update dialog, photo picker) come with the shell services.
#pragma once

#include <string>

#include "kite/cocoa/CCGeometry.h"

namespace kite {

class EAGLView;

class RootViewController {
public:
    // The controller's view takes the window's bounds turned landscape:
    // (larger, smaller) side.
    explicit RootViewController(const CCRect& windowBounds);

    const CCRect& viewBounds() const { return m_bounds; }
    void setWantsFullScreenLayout(bool on) { m_fullScreen = on; }
    bool wantsFullScreenLayout() const { return m_fullScreen; }
    // Puts the OpenGL view into this controller's view, filling it.
    void addSubview(EAGLView* view);

    // All four orientations (30) on systems 6.0 and 6.1.x, else the two
    // landscape ones (24); the host device's system version decides.
    int supportedInterfaceOrientations() const;
    // The version text is read as a single-precision float, so "6.1.3" and
    // "6.1" (just below 6.1 in that precision) count as 6.0.
    static int OrientationMaskForSystemVersion(const char* version);
    bool prefersStatusBarHidden() const { return true; }

    // The update dialog: Linux has no system alert, so its texts go to
    // standard error (cancel button first) and it waits until a button is
    // pressed. OK (index 1) opens the address as an app download; cancel
    // (index 0) only closes it. A newer dialog replaces a waiting one.
    void popUpdateAlert(const char* title, const char* message, const char* okText,
                        const char* cancelText, const char* url);
    bool alertPending() const { return m_bAlertPending; }
    // False (logged) when no dialog waits or the index is no button.
    bool pressAlertButton(int index);

private:
    CCRect m_bounds;
    bool m_bAlertPending = false;
    std::string m_alertUrl;
    bool m_fullScreen = false;
};

}  // namespace kite
