// LiveHeap: the bytes the process's heap holds at this moment, so a test can
// hold what a structure keeps to a bound proportional to its input. Unlike
// HeapCounter's totals, memory freed again does not count: a layout that renders
// and drops a bitmap per piece costs only what it keeps. It reads
// AddressSanitizer's allocator statistics (the sanitizer build, GCC or
// clang); elsewhere `supported()` is false and a test should skip the check.
// Every thread's heap counts: measure while no worker allocates.
#pragma once

#include <cstddef>

#include "tests/support/asan_build.h"

#if defined(KITE_TEST_HEAP_HOOKS)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kite {
namespace test {

struct LiveHeap {
    static bool supported() {
#if defined(KITE_TEST_HEAP_HOOKS)
        return true;
#else
        return false;
#endif
    }
    static size_t bytes() {
#if defined(KITE_TEST_HEAP_HOOKS)
        return __sanitizer_get_current_allocated_bytes();
#else
        return 0;
#endif
    }
};

}  // namespace test
}  // namespace kite
