// The absolute deadline of a timed event wait, kept apart so its carry from
// nanoseconds into seconds can be checked without waiting.
#pragma once

#include <time.h>

// `now` plus `milliseconds`, with tv_nsec kept below one second.
inline timespec EventDeadline(const timespec& now, unsigned long milliseconds) {
    timespec deadline;
    deadline.tv_sec = now.tv_sec + static_cast<time_t>(milliseconds / 1000);
    long nsec = now.tv_nsec + static_cast<long>(milliseconds % 1000) * 1000000L;
    if (nsec >= 1000000000L) {
        nsec -= 1000000000L;
        deadline.tv_sec += 1;
    }
    deadline.tv_nsec = nsec;
    return deadline;
}
