// PeakHeap: the most heap the process held at once, above what it held when
// the counter was made, so a test can hold a reader to a memory cap however
// many blocks it makes and frees on the way. It works in the sanitizer build
// (AddressSanitizer's allocation hooks; a freed block counts as given back
// when it is freed, whatever the sanitizer's quarantine then does with it);
// elsewhere `supported()` is false and `peak()` stays 0, and a test should
// skip the check. One counter at a time; every thread counts.
#pragma once

#include <atomic>
#include <cstddef>

#include "tests/support/asan_build.h"

#if defined(KITE_TEST_HEAP_HOOKS)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace kite {
namespace test {

class PeakHeap {
public:
    PeakHeap() {
        Held().store(0);
        Peak().store(0);
        Active().store(true);
    }
    ~PeakHeap() { Active().store(false); }
    PeakHeap(const PeakHeap&) = delete;
    PeakHeap& operator=(const PeakHeap&) = delete;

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
    // The most held at once since the counter was made, in bytes. Blocks
    // made before it and freed since count as negative, so the figure is
    // never above the growth.
    size_t peak() const {
        const long value = Peak().load();
        return value > 0 ? static_cast<size_t>(value) : 0;
    }

private:
    static std::atomic<long>& Held() {
        static std::atomic<long> value{0};
        return value;
    }
    static std::atomic<long>& Peak() {
        static std::atomic<long> value{0};
        return value;
    }
    static std::atomic<bool>& Active() {
        static std::atomic<bool> value{false};
        return value;
    }
#if defined(KITE_TEST_HEAP_HOOKS)
    static void OnMalloc(const volatile void*, size_t size) {
        if (!Active().load(std::memory_order_relaxed)) return;
        const long held = Held().fetch_add(static_cast<long>(size)) + static_cast<long>(size);
        long seen = Peak().load(std::memory_order_relaxed);
        while (held > seen && !Peak().compare_exchange_weak(seen, held)) {
        }
    }
    // Called before the block is given back, while its size is still known.
    static void OnFree(const volatile void* block) {
        if (!Active().load(std::memory_order_relaxed) || !block) return;
        Held().fetch_sub(static_cast<long>(__sanitizer_get_allocated_size(block)));
    }
#endif
};

}  // namespace test
}  // namespace kite
