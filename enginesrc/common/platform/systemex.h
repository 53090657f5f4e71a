// A calendar day packed into 32 bits: year in bits 0-15, month in bits 16-23,
// day in bits 24-31 (each cut to its field's width).
#pragma once

unsigned int GetDayID(int year, int month, int day);
// Today in local time, as the C library's broken-down time gives it: years
// since 1900, month 0-11, day of month 1-31.
unsigned int GetDayID();
