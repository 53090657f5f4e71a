// The name of a Semaphore, formed in one place for the class and its tests.
#pragma once

#include <cstdio>

inline void FormatSemaphoreName(char (&name)[64], int pid, unsigned int time, int number) {
    std::snprintf(name, sizeof name, "/VTSem_%d_%u_%d", pid, time, number);
}
