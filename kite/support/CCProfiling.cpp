/*
 * Keeps one lazily created CCProfiler whose dictionary maps names to CCProfilingTimer objects,
 * plus the free begin, end and reset functions that feed those timers. A begin looks the name up,
 * creates the timer on a miss, stamps its start time from CCTime and counts a call. An end reads
 * CCTime again and folds the elapsed milliseconds into that timer's figures. For each name, a
 * begin must come before its end, because an end never creates a timer.
 */
#include "kite/support/CCProfiling.h"

#include <algorithm>
#include <cstdio>

#include "kite/cocoa/CCDictionary.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

CCProfiler* g_sSharedProfiler = nullptr;

// The timer of a name, or null; a null name has none.
CCProfilingTimer* findTimer(const char* timerName) {
    if (!timerName) return nullptr;
    return CCProfiler::sharedProfiler()->timerWithName(timerName);
}

}  // namespace

// ---------------------------------------------------------------------------
// CCProfiler

CCProfiler* CCProfiler::sharedProfiler() {
    // init runs right after construction so the dictionary exists before any lookup goes through
    // the returned pointer.
    if (!g_sSharedProfiler) {
        g_sSharedProfiler = new CCProfiler();
        g_sSharedProfiler->init();
    }
    return g_sSharedProfiler;
}

CCProfiler::~CCProfiler() {
    if (m_pActiveTimers) m_pActiveTimers->release();
}

bool CCProfiler::init() {
    // The check keeps a second init from replacing a dictionary that already holds timers.
    if (!m_pActiveTimers) m_pActiveTimers = new CCDictionary();
    return true;
}

CCProfilingTimer* CCProfiler::createAndAddTimerWithName(const char* timerName) {
    if (!KITE_ASSERT(timerName, "CCProfiler: a timer needs a name")) return nullptr;
    CCProfilingTimer* timer = new CCProfilingTimer();
    timer->initWithName(timerName);
    m_pActiveTimers->setObject(timer, timerName);
    // setObject has taken its own reference, so dropping the creation reference leaves the
    // dictionary as the sole owner; the returned pointer stays valid only while the entry remains.
    timer->release();
    return timer;
}

CCProfilingTimer* CCProfiler::timerWithName(const char* timerName) {
    if (!timerName) return nullptr;
    return static_cast<CCProfilingTimer*>(m_pActiveTimers->objectForKey(timerName));
}

void CCProfiler::releaseTimer(const char* timerName) {
    if (timerName) m_pActiveTimers->removeObjectForKey(timerName);
}

void CCProfiler::releaseAllTimers() { m_pActiveTimers->removeAllObjects(); }

void CCProfiler::displayTimers() {
    for (CCDictElement* element : *m_pActiveTimers)
        static_cast<CCProfilingTimer*>(element->getObject())->description();
}

// ---------------------------------------------------------------------------
// CCProfilingTimer

bool CCProfilingTimer::initWithName(const char* timerName) {
    // A null name becomes the empty string, because a std::string cannot be built from null.
    m_name = timerName ? timerName : "";
    reset();
    return true;
}

void CCProfilingTimer::reset() {
    m_numberOfCalls = 0;
    m_averageTime = 0.0;
    m_totalTime = 0.0;
    m_minTime = 10000.0;
    m_maxTime = 0.0;
    CCTime::gettimeofdayKite(&m_startTime, nullptr);
}

const char* CCProfilingTimer::description() {
    static char s_description[256];
    std::snprintf(s_description, sizeof s_description, "%s: avg time, %fms", m_name.c_str(),
                  m_averageTime);
    return s_description;
}

// ---------------------------------------------------------------------------
// Timing blocks

void CCProfilingBeginTimingBlock(const char* timerName) {
    if (!KITE_ASSERT(timerName, "CCProfilingBeginTimingBlock: no timer name")) return;
    CCProfiler* profiler = CCProfiler::sharedProfiler();
    CCProfilingTimer* timer = profiler->timerWithName(timerName);
    if (!timer) timer = profiler->createAndAddTimerWithName(timerName);
    // A block begun twice without an end restarts; both begins count.
    CCTime::gettimeofdayKite(&timer->m_startTime, nullptr);
    ++timer->m_numberOfCalls;
}

void CCProfilingEndTimingBlock(const char* timerName) {
    CCProfilingTimer* timer = findTimer(timerName);
    if (!KITE_ASSERT(timer, "CCProfilingTimer  not found")) return;

    cc_timeval now;
    CCTime::gettimeofdayKite(&now, nullptr);
    // The duration is in milliseconds, as a double, from the begin's stamp to now.
    const double duration = CCTime::timersubKite(&timer->m_startTime, &now);

    // Example: starting from 0, ends of 4 ms and then 8 ms give averages of 2 and then 5.
    timer->m_averageTime = (timer->m_averageTime + duration) / 2.0;
    timer->m_totalTime += duration;
    timer->m_maxTime = std::max(timer->m_maxTime, duration);
    // The first end after a reset replaces the starting value of 10000 with its own duration.
    timer->m_minTime = std::min(timer->m_minTime, duration);
}

void CCProfilingResetTimingBlock(const char* timerName) {
    CCProfilingTimer* timer = findTimer(timerName);
    if (!KITE_ASSERT(timer, "CCProfilingTimer not found")) return;
    timer->reset();
}

}  // namespace kite
