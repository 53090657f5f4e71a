// AllocationCount: the bytes and blocks the process asks the heap for while
// it lives (every malloc and operator new, freed or not), so a test can hold
// a reader's total allocation to a cap proportional to its input. It works
// in the sanitizer build (AddressSanitizer's allocation hooks); elsewhere
// `supported()` is false and the counts stay 0, and a test should skip the
// check. One counter at a time.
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

class AllocationCount {
public:
    AllocationCount() {
        Bytes().store(0);
        Blocks().store(0);
        Active().store(true);
    }
    ~AllocationCount() { Active().store(false); }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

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
    size_t bytes() const { return Bytes().load(); }
    size_t blocks() const { return Blocks().load(); }

private:
    static std::atomic<size_t>& Bytes() {
        static std::atomic<size_t> value{0};
        return value;
    }
    static std::atomic<size_t>& Blocks() {
        static std::atomic<size_t> value{0};
        return value;
    }
    static std::atomic<bool>& Active() {
        static std::atomic<bool> value{false};
        return value;
    }
    static void OnMalloc(const volatile void*, size_t size) {
        if (!Active().load(std::memory_order_relaxed)) return;
        Bytes().fetch_add(size, std::memory_order_relaxed);
        Blocks().fetch_add(1, std::memory_order_relaxed);
    }
    static void OnFree(const volatile void*) {}
};

}  // namespace test
}  // namespace kite
