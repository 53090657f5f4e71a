/*
 * Answers the recorder time in seconds since 2001, from the clock set through SetRecordClock when
 * one is set, else from the system clock moved back by the epoch gap.
 */
#include "kite/platform/linux/SoundRecord/RecordClock.h"

#include <chrono>

namespace kite {

namespace {

// Seconds from the Unix epoch to 1 January 2001 00:00 UTC.
constexpr double kUnixTo2001 = 978307200.0;

std::function<double()>& Clock() {
    static std::function<double()> clock;
    return clock;
}

}  // namespace

double RecordClockNow() {
    if (Clock()) return Clock()();
    const auto sinceUnix = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceUnix).count() - kUnixTo2001;
}

void SetRecordClock(std::function<double()> clock) { Clock() = std::move(clock); }

}  // namespace kite
