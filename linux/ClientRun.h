// ClientRun: what the kite client watches over a run and reports at its end.
//
// Between ticks it counts the director's drawn frames and their mean frame
// time, prints the engine services the scheduler ran at the system priority
// in each of the first K frames ("tick <frame>: <class> <class> ..."), and
// once N frames are drawn writes the screenshot (the colour renderbuffer of
// the last drawn frame) and asks the application to exit; from then on it
// leaves the director alone, since the next tick purges it. A headless run
// whose director stays paused with no injected event left to wake it would
// never draw again: it is asked to exit too, with a line on stderr. When the
// game exits by itself (its scripts' ExitGame), the run ends with it: the
// screenshot is the last frame the game drew and the summary counts the
// frames drawn until then.
//
// The summary line: "frames=<n> dt_mean_ms=<x> size=<w>x<h> mode=headless|window".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "linux/HostOptions.h"

namespace kite {

class CCDirector;
class CCObject;

// Writes the frame the screen shows now (opaque, as the screen shows it) to
// `path` as PNG; false with *error saying why.
bool WriteScreenPNG(const std::string& path, std::string* error);

class ClientRun {
public:
    // `eventsPending` answers whether injected events are still to come.
    ClientRun(const HostOptions& options, std::function<bool()> eventsPending);
    ~ClientRun();
    ClientRun(const ClientRun&) = delete;
    ClientRun& operator=(const ClientRun&) = delete;

    // After a successful launch: takes the frame size and mode, hooks the
    // scheduler's trace and joins the run loop's sources.
    void start();
    void afterTick();
    // Once the run loop is over: the screenshot of a game that ended itself.
    void end();

    std::string summary() const;
    // When the last frame the director drew was done (the monotonic clock
    // of HostRunLoop::NowNs), 0 before the first; kept after the run for
    // the process's end to measure from.
    static int64_t LastFrameNs();
    // 1 when the screenshot could not be written.
    int status() const { return m_status; }

private:
    static void TraceService(CCObject* target, int priority, void* user);
    // The colour renderbuffer to the --screenshot file, when one is asked for.
    void WriteScreenshot();
    void finish();

    HostOptions m_options;
    std::function<bool()> m_eventsPending;
    CCDirector* m_director = nullptr;  // never touched once m_ended
    bool m_ended = false;
    bool m_finished = false;  // the run asked the game to exit
    unsigned int m_drawn = 0;
    unsigned int m_lastFrames = 0;  // the director's count at the last stamp
    unsigned int m_printed = 0;
    double m_dtSum = 0;
    unsigned int m_dtSamples = 0;
    std::vector<std::string> m_services;  // per traced frame, index frame - 1
    int m_width = 0;
    int m_height = 0;
    bool m_windowed = false;
    int m_sourceToken = 0;
    int m_status = 0;
};

}  // namespace kite
