#include "enginesrc/common/platform/system.h"

#include <errno.h>
#include <sys/time.h>
#include <time.h>

void PISleep(unsigned long milliseconds) {
    // nanosleep rather than a microsecond sleep: the microsecond count of a
    // long sleep would not fit its 32-bit argument.
    timespec left;
    left.tv_sec = static_cast<time_t>(milliseconds / 1000);
    left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

unsigned int PITime() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<unsigned int>(static_cast<unsigned long long>(tv.tv_sec) * 1000u +
                                     static_cast<unsigned long long>(tv.tv_usec) / 1000u);
}
