// Profiling timers: named blocks of engine code timed by the wall clock.
//
//   CCProfilingBeginTimingBlock("name");
//   ... the block ...
//   CCProfilingEndTimingBlock("name");
//
// Each name has a CCProfilingTimer in the one CCProfiler, created by the
// first begin. A timer keeps its number of begins and the total, smallest,
// largest and a running average of its durations in milliseconds. The
// average halves the weight of all earlier runs at every end: it follows
// recent runs and is not the mean.
//
// Readings come from CCTime, so a test that installs its own clock times
// blocks exactly. Main thread only.
#pragma once

#include <string>

#include "kite/cocoa/CCObject.h"
#include "kite/support/CCTime.h"

namespace kite {

class CCDictionary;
class CCProfilingTimer;

class CCProfiler : public CCObject {
public:
    ~CCProfiler() override;

    // Created on first use and never destroyed.
    static CCProfiler* sharedProfiler();
    bool init();

    // A new timer under the name, replacing any timer of that name; the
    // profiler holds the only reference.
    CCProfilingTimer* createAndAddTimerWithName(const char* timerName);
    // The timer of that name, or null.
    CCProfilingTimer* timerWithName(const char* timerName);
    void releaseTimer(const char* timerName);
    void releaseAllTimers();
    // Visits every timer; writes nothing. Each timer's description() is the
    // text a caller would show.
    void displayTimers();

private:
    CCDictionary* m_pActiveTimers = nullptr;
};

class CCProfilingTimer : public CCObject {
public:
    // Sets the name and resets the figures; true.
    bool initWithName(const char* timerName);
    // Calls and figures back to their start; the start time becomes now.
    void reset();
    // "<name>: avg time, <average>ms" in one buffer shared by all timers,
    // valid until the next call.
    const char* description();

    const std::string& getName() const { return m_name; }
    const cc_timeval& getStartTime() const { return m_startTime; }
    double getAverageTime() const { return m_averageTime; }
    double getMinTime() const { return m_minTime; }
    double getMaxTime() const { return m_maxTime; }
    double getTotalTime() const { return m_totalTime; }
    unsigned int getNumberOfCalls() const { return m_numberOfCalls; }

private:
    friend void CCProfilingBeginTimingBlock(const char* timerName);
    friend void CCProfilingEndTimingBlock(const char* timerName);

    std::string m_name;
    cc_timeval m_startTime = {0, 0};
    double m_averageTime = 0.0;
    // Any real block is shorter than this first "smallest" duration of 10 s.
    double m_minTime = 10000.0;
    double m_maxTime = 0.0;
    double m_totalTime = 0.0;
    unsigned int m_numberOfCalls = 0;
};

// Starts the block's clock, creating its timer when needed, and counts a call.
void CCProfilingBeginTimingBlock(const char* timerName);
// Adds the time since the begin to the timer's figures. A name without a
// timer is reported and nothing is created.
void CCProfilingEndTimingBlock(const char* timerName);
// Resets the timer; a name without a timer is reported.
void CCProfilingResetTimingBlock(const char* timerName);

}  // namespace kite
