/*
 * Packs a calendar day into one 32-bit value, either from given parts or from today's local date.
 */
#include "enginesrc/common/platform/systemex.h"

#include <time.h>

// For example, year 124, month 0, day 5 gives 0x0500007C.
unsigned int GetDayID(int year, int month, int day) {
    return (static_cast<unsigned int>(year) & 0xFFFFu) |
           ((static_cast<unsigned int>(month) & 0xFFu) << 16) |
           ((static_cast<unsigned int>(day) & 0xFFu) << 24);
}

unsigned int GetDayID() {
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    return GetDayID(local.tm_year, local.tm_mon, local.tm_mday);
}
