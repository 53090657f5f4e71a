// HostMain: the host's application main, in place of the system's: it
// launches the application delegate, carries the platform's application
// events to it, and runs the main run loop until the director's purge ends
// the frame driver.
//
// Between ticks the run loop also pumps the window, the injected events, the
// channel kit's notifications (the host's kit, HostChannelKit.h, lives for
// the run), the background music's finish callbacks and the message boxes
// other threads raised. "terminate" runs nothing of the engine in the delegate; the host
// then closes the process the way the frame limit does, through the
// application's ExitGame, so the client log is written out.
#pragma once

#include <functional>
#include <string>

#include "linux/HostOptions.h"

namespace kite {

// 0 after a full run, 1 when the launch failed or the screenshot or a shot
// of the events file could not be written, 2 for a bad events file (each
// bad line reported, nothing run), channel kit script or kit journal.
// Prints the run's summary line last. `processEndsAfter`: the caller ends
// the process as soon as this returns (the client's main), so the GL
// context of the run is left to the process's end (GLContext.h).
// `gameStarted` says whether the game's scripts have started; the first
// tick it answers true for anchors the events file's "start+N" frames
// (none: they never run).
int HostMain(const HostOptions& options, bool processEndsAfter = false, std::function<bool()> gameStarted = nullptr);

class EventScript;

// Reads the --events file with every verb a run knows (the channel kit's
// "kit" lines and "stats" among them): false with *error holding a line for
// each problem, the file's bad lines each named. HostMain reads the file so;
// the client checks it the same way with its other paths, before it makes
// anything.
bool LoadHostEvents(const HostOptions& options, EventScript* script, std::string* error);

}  // namespace kite
