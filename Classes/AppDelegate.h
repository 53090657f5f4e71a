// AppDelegate: the game's application class, as far as the Linux host needs
// it until the application layer brings the real one.
//
// The launch handler starts what the client runs today: the director, the
// client log in the resource root, the version line, the OpenGL view, the
// configuration and the animation on an empty scene. It fails (and purges
// the director it made, so that the log is written out) when the view has
// no GL. The lifecycle handlers have nothing to do yet. ExitGame() asks to
// exit: the next frame update stops the game and ends the director once,
// and the director's purge then ends the frame loop.
//
// The shell makes the one instance before main. Main thread only.
#pragma once

#include "kite/platform/linux/CCApplication.h"

namespace kite {

class AppDelegate : public CCApplication {
public:
    AppDelegate();
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void frameUpdate() override;
    void ExitGame() override;

private:
    bool m_exitRequested = false;
    bool m_stopped = false;
};

}  // namespace kite
