// The main thread's run loop on Linux, in place of the system's: display
// links fire on a 60 Hz refresh of CLOCK_MONOTONIC, and between ticks the
// event sources are pumped (window-system events, injected events, results
// other subsystems queue for the main thread).
//
// A display link fires every `frameInterval` refreshes on absolute deadlines,
// so the rate does not drift with the time a tick takes; a tick more than one
// period late starts a fresh schedule rather than firing a burst. Unpaced, the
// loop fires ticks back to back without sleeping (runs as fast as the
// machine allows, for tests and offline runs).
//
//   deadline k = start + k × interval × 1/60 s
//   |--tick--|.....sleep.....|--tick--|.....sleep.....|
//            ^ pump sources           ^ pump sources
//
// run() returns once no display link is left, which is how the process
// ends: the director's purge ends the view, and the view's end removes the
// link. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kite {

class HostRunLoop;

class DisplayLink {
public:
    explicit DisplayLink(std::function<void()> callback);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Refreshes per tick; below 1 counts as 1.
    void setFrameInterval(int refreshes);
    int frameInterval() const { return m_frameInterval; }
    // The first tick comes one period from now.
    void addToRunLoop(HostRunLoop& loop);
    // No tick after this, also when called from inside its own tick.
    void invalidate();
    bool isValid() const { return m_loop != nullptr; }

private:
    friend class HostRunLoop;
    std::function<void()> m_callback;
    int m_frameInterval = 1;
    HostRunLoop* m_loop = nullptr;
    int64_t m_startNs = 0;   // start of the current schedule
    int64_t m_ticks = 0;     // ticks since m_startNs
};

class HostRunLoop {
public:
    static constexpr int64_t kNsPerSecond = 1000000000;
    static constexpr int kRefreshRate = 60;

    HostRunLoop() = default;
    HostRunLoop(const HostRunLoop&) = delete;
    HostRunLoop& operator=(const HostRunLoop&) = delete;

    static HostRunLoop& main();

    void setUnpaced(bool unpaced) { m_unpaced = unpaced; }
    bool isUnpaced() const { return m_unpaced; }

    // Pumped once before the first tick and after every tick; returns the
    // token that removes it.
    int addEventSource(std::function<void()> pump);
    void removeEventSource(int token);

    // Pumps the sources, then fires ticks until no display link is left.
    void run();
    // Waits for the earliest display link's deadline (unless unpaced), fires
    // it and pumps the sources; false when there was no link to fire.
    bool runOnce();
    void pumpSources();

    // The next tick fires without waiting for its deadline, once (the
    // schedule then starts afresh from it): for a tick that only ends the
    // program, which has no frame to pace.
    void tickAtOnce() { m_tickAtOnce = true; }

    size_t displayLinkCount() const { return m_links.size(); }
    // Ticks fired since the loop was made.
    uint64_t tickCount() const { return m_tickCount; }

    static int64_t NowNs();

private:
    friend class DisplayLink;
    void add(DisplayLink* link);
    void remove(DisplayLink* link);
    static int64_t Deadline(const DisplayLink& link);

    std::vector<DisplayLink*> m_links;
    std::vector<std::pair<int, std::function<void()>>> m_sources;
    int m_nextToken = 1;
    bool m_unpaced = false;
    bool m_tickAtOnce = false;
    uint64_t m_tickCount = 0;
};

}  // namespace kite
