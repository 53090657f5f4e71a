// Millisecond sleep and wall-clock time.
#pragma once

// Sleeps the calling thread for `milliseconds`, resuming after signals.
void PISleep(unsigned long milliseconds);
// Wall-clock time in milliseconds (seconds * 1000 + microseconds / 1000),
// cut to 32 bits: it wraps every 49.7 days, so callers use differences only.
unsigned int PITime();
