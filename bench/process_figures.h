// What a long benchmark reads of the whole process: its CPU time and its
// resident memory, for runs that take seconds on a shared machine.
#pragma once

#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace bench {

// The process's CPU time (every thread: the GL driver's too), in ns: the
// long-text runs take seconds on a shared machine, where the wall clock
// would time the neighbours.
inline double ProcessCpuNs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Resident bytes from /proc/self/statm; 0 when it cannot be read.
inline long ResidentBytes() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace bench
