// Time bounds that hold on a loaded machine as on an idle one.
//
// Work that must stay cheap (a refusal that does not inflate what a file
// claims, a parse that does not scan again per level, a read that does not
// loop over a lying count) is measured in the thread's own processor time,
// which the machine's other work does not add to, and held to a multiple of
// a baseline: comparable work measured in the same run, so that a sanitized
// build, a slow processor or neighbours thrashing the caches move both sides
// alike. The least of a few runs drops the odd page fault or migration.
//
//   const double shallow = LeastThreadCpuMs([&] { parser.Parse(sixTags); });
//   const double deep = LeastThreadCpuMs([&] { parser.Parse(twelveTags); });
//   EXPECT_TRUE(CpuAtMostTimes(deep, 8, shallow));
//
// A timed wait that must run out at its limit is held to the limit below and
// to a hang guard above (RanOutAtItsLimit): load wakes a thread late by
// milliseconds, so only a wrong clock, a wrong unit or a lost wake-up reaches
// the guard.
//
// Linux only (CLOCK_THREAD_CPUTIME_ID).
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <limits>

namespace kite {
namespace test {

// The processor time this thread has run, in milliseconds.
inline double ThreadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The least processor time of this thread over `runs` runs of `work`.
template <typename Work>
double LeastThreadCpuMs(Work&& work, int runs = 3) {
    double least = std::numeric_limits<double>::infinity();
    for (int i = 0; i < runs; ++i) {
        const double start = ThreadCpuMs();
        work();
        least = std::min(least, ThreadCpuMs() - start);
    }
    return least;
}

// Below this a ratio of processor times says nothing: a cold cache or a page
// fault alone costs tens of microseconds. Every fault these bounds catch
// costs hundreds of times more.
constexpr double kCpuGrainMs = 1.0;

// Success when `ms` of processor time is at most `factor` times the
// baseline's `baselineMs` (or within the grain).
inline ::testing::AssertionResult CpuAtMostTimes(double ms, double factor, double baselineMs) {
    if (ms <= std::max(factor * baselineMs, kCpuGrainMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ms << " ms of processor time, over " << factor
                                         << " times the baseline's " << baselineMs << " ms";
}

// How late past its limit a timed wait may end before it counts as hung.
constexpr double kLateWakeUpMs = 5000;

// Success when a wait of `limitMs` took `elapsedMs`: at least its limit
// (less `earlyMs` where the waited-on call rounds) and less than the limit
// plus kLateWakeUpMs.
inline ::testing::AssertionResult RanOutAtItsLimit(double elapsedMs, double limitMs, double earlyMs = 0) {
    if (elapsedMs < limitMs - earlyMs)
        return ::testing::AssertionFailure() << "ended after " << elapsedMs << " ms, before its limit of "
                                             << limitMs << " ms";
    if (elapsedMs >= limitMs + kLateWakeUpMs)
        return ::testing::AssertionFailure() << "ended after " << elapsedMs << " ms, " << kLateWakeUpMs
                                             << " ms or more past its limit of " << limitMs << " ms";
    return ::testing::AssertionSuccess();
}

}  // namespace test
}  // namespace kite
