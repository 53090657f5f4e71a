// CommonTimer: a stopwatch over the wall clock and the processor clock,
// running from construction or the last reset. The results are 32-bit and
// wrap: microseconds after about 71 minutes, milliseconds after 49.7 days.
#pragma once

#include <sys/time.h>
#include <time.h>

class CommonTimer {
public:
    CommonTimer();
    void reset();

    unsigned int getMilliseconds() const;
    unsigned int getMicroseconds() const;
    // Processor time used by the whole process since the start.
    unsigned int getMillisecondsCPU() const;
    unsigned int getMicrosecondsCPU() const;

private:
    timeval m_start;
    clock_t m_startClock;
};
