// RootViewController (placeholder): the view controller whose view holds the
// OpenGL view. Its view is the window turned landscape, the only orientation
// the game is shown in; the system screens it presents (channel login,
// update dialog, photo picker) come with the shell services.
#pragma once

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

    // The two landscape orientations.
    int supportedInterfaceOrientations() const { return 24; }
    bool prefersStatusBarHidden() const { return true; }

private:
    CCRect m_bounds;
    bool m_fullScreen = false;
};

}  // namespace kite
