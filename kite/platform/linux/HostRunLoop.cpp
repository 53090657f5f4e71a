#include "kite/platform/linux/HostRunLoop.h"

#include <time.h>

#include <algorithm>

namespace kite {

namespace {
void SleepUntil(int64_t deadlineNs) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(deadlineNs / HostRunLoop::kNsPerSecond);
    ts.tv_nsec = static_cast<long>(deadlineNs % HostRunLoop::kNsPerSecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        // Interrupted by a signal: sleep on to the same deadline.
    }
}
}  // namespace

// ------------------------------------------------------------ DisplayLink

DisplayLink::DisplayLink(std::function<void()> callback) : m_callback(std::move(callback)) {}

DisplayLink::~DisplayLink() { invalidate(); }

void DisplayLink::setFrameInterval(int refreshes) {
    m_frameInterval = refreshes < 1 ? 1 : refreshes;
    m_startNs = HostRunLoop::NowNs();
    m_ticks = 0;
}

void DisplayLink::addToRunLoop(HostRunLoop& loop) {
    if (m_loop) m_loop->remove(this);
    m_startNs = HostRunLoop::NowNs();
    m_ticks = 0;
    loop.add(this);
    m_loop = &loop;
}

void DisplayLink::invalidate() {
    if (!m_loop) return;
    m_loop->remove(this);
    m_loop = nullptr;
}

// ------------------------------------------------------------ HostRunLoop

HostRunLoop& HostRunLoop::main() {
    static HostRunLoop* loop = new HostRunLoop();  // lives as long as the process
    return *loop;
}

int64_t HostRunLoop::NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

int64_t HostRunLoop::Deadline(const DisplayLink& link) {
    // Whole schedule from its start, so 1/60 s never accumulates rounding.
    return link.m_startNs + (link.m_ticks + 1) * link.m_frameInterval * kNsPerSecond / kRefreshRate;
}

void HostRunLoop::add(DisplayLink* link) { m_links.push_back(link); }

void HostRunLoop::remove(DisplayLink* link) {
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

int HostRunLoop::addEventSource(std::function<void()> pump) {
    int token = m_nextToken++;
    m_sources.emplace_back(token, std::move(pump));
    return token;
}

void HostRunLoop::removeEventSource(int token) {
    m_sources.erase(std::remove_if(m_sources.begin(), m_sources.end(),
                                   [token](const std::pair<int, std::function<void()>>& s) { return s.first == token; }),
                    m_sources.end());
}

void HostRunLoop::pumpSources() {
    // A source may add or remove sources (its own included) while it runs:
    // walk the tokens of this moment and call those still registered.
    std::vector<int> tokens;
    for (const auto& source : m_sources) tokens.push_back(source.first);
    for (int token : tokens) {
        std::function<void()> pump;
        for (const auto& source : m_sources)
            if (source.first == token) pump = source.second;
        if (pump) pump();
    }
}

bool HostRunLoop::runOnce() {
    if (m_links.empty()) return false;
    DisplayLink* link = *std::min_element(m_links.begin(), m_links.end(), [](DisplayLink* a, DisplayLink* b) {
        return Deadline(*a) < Deadline(*b);
    });
    const int64_t deadline = Deadline(*link);
    const bool atOnce = m_unpaced || m_tickAtOnce;
    m_tickAtOnce = false;
    if (!atOnce) SleepUntil(deadline);
    const int64_t now = NowNs();
    const int64_t period = link->m_frameInterval * kNsPerSecond / kRefreshRate;
    if (atOnce || now - deadline > period) {
        link->m_startNs = now;
        link->m_ticks = 0;
    } else {
        ++link->m_ticks;
    }
    // The tick may invalidate and free its own link: nothing of the link is
    // touched after the call.
    std::function<void()> callback = link->m_callback;
    ++m_tickCount;
    if (callback) callback();
    // The last link went inside that tick: the loop is over, and nothing may
    // reach the engine that just shut down.
    if (m_links.empty()) return true;
    pumpSources();
    return true;
}

void HostRunLoop::run() {
    pumpSources();
    while (runOnce()) {
    }
}

}  // namespace kite
