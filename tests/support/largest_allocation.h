// LargestAllocation: notes the largest single heap block the process asks for
// while it lives, so a test can show that a hostile size field was refused
// before anything was allocated for it. It works in the sanitizer build
// (AddressSanitizer's allocation hooks); elsewhere `supported()` is false and
// `largest()` stays 0, and a test should skip the size check.
#pragma once

#include <atomic>
#include <cstddef>

#include "tests/support/asan_build.h"

#if defined(KITE_TEST_HEAP_HOOKS)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
#endif

namespace kite {
namespace test {

class LargestAllocation {
public:
    LargestAllocation() {
        Largest().store(0);
        Active().store(true);
    }
    ~LargestAllocation() { Active().store(false); }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    static bool supported() {
#if defined(KITE_TEST_HEAP_HOOKS)
        // The hooks cannot be removed, so they are installed once and
        // consult the flag.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        return installed;
#else
        return false;
#endif
    }
    size_t largest() const { return Largest().load(); }

private:
    static std::atomic<size_t>& Largest() {
        static std::atomic<size_t> value{0};
        return value;
    }
    static std::atomic<bool>& Active() {
        static std::atomic<bool> value{false};
        return value;
    }
    static void OnMalloc(const volatile void*, size_t size) {
        if (!Active().load(std::memory_order_relaxed)) return;
        size_t seen = Largest().load(std::memory_order_relaxed);
        while (size > seen && !Largest().compare_exchange_weak(seen, size)) {
        }
    }
    static void OnFree(const volatile void*) {}
};

}  // namespace test
}  // namespace kite
