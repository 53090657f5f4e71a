/*
 * CommonTimer keeps one wall-clock start from gettimeofday and one processor-clock start from
 * clock. reset takes both, and each getter subtracts its start from a fresh reading.
 */
#include "enginesrc/common/platform/timer.h"

CommonTimer::CommonTimer() { reset(); }

void CommonTimer::reset() {
    m_startClock = clock();
    // Both clocks are read together, so wall time and processor time count from nearly the same
    // moment.
    gettimeofday(&m_start, nullptr);
}

// The microsecond difference may be negative (1.9 s to 2.1 s is 1 s and
// -800000 us); the sum is formed in signed 64 bits and then cut to 32.
unsigned int CommonTimer::getMilliseconds() const {
    timeval now;
    gettimeofday(&now, nullptr);
    long long sec = static_cast<long long>(now.tv_sec) - m_start.tv_sec;
    long long usec = static_cast<long long>(now.tv_usec) - m_start.tv_usec;
    return static_cast<unsigned int>(sec * 1000 + usec / 1000);
}

unsigned int CommonTimer::getMicroseconds() const {
    timeval now;
    gettimeofday(&now, nullptr);
    long long sec = static_cast<long long>(now.tv_sec) - m_start.tv_sec;
    long long usec = static_cast<long long>(now.tv_usec) - m_start.tv_usec;
    // For example, 2 s and -300000 us give 1700000 us.
    return static_cast<unsigned int>(sec * 1000000 + usec);
}

unsigned int CommonTimer::getMillisecondsCPU() const {
    float ticks = static_cast<float>(clock() - m_startClock);
    // Ticks are divided by ticks per millisecond; with CLOCKS_PER_SEC at 1000000, 2500000 ticks
    // give 2500 ms.
    return static_cast<unsigned int>(static_cast<unsigned long long>(ticks / (CLOCKS_PER_SEC / 1000.0)));
}

unsigned int CommonTimer::getMicrosecondsCPU() const {
    float ticks = static_cast<float>(clock() - m_startClock);
    return static_cast<unsigned int>(static_cast<unsigned long long>(ticks / (CLOCKS_PER_SEC / 1000000.0)));
}
