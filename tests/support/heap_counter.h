// HeapCounter: what the process asks the heap for while the counter lives,
// so a test can hold a reader to a memory cap:
//   - bytes() and blocks(): every malloc and operator new, freed or not (a
//     total proportional to the input);
//   - largest(): the largest single block (a hostile size field refused
//     before anything was allocated for it);
//   - peak(): the most held at once above what was held when the counter was
//     made, however many blocks it makes and frees on the way. Blocks made
//     before it and freed since count as negative, so the figure is never
//     above the growth; a freed block counts as given back when it is freed,
//     whatever the sanitizer's quarantine then does with it.
// It works in the sanitizer build (AddressSanitizer's allocation hooks);
// elsewhere `supported()` is false and every figure stays 0, and a test
// should skip the check. One counter at a time; every thread counts.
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

class HeapCounter {
public:
    HeapCounter() {
        // The hooks go in with the first counter, not at the first
        // supported() call: a counter made before it would count nothing.
        supported();
        Counts& counts = State();
        counts.bytes.store(0);
        counts.blocks.store(0);
        counts.largest.store(0);
        counts.held.store(0);
        counts.peak.store(0);
        counts.active.store(true);
    }
    ~HeapCounter() { State().active.store(false); }
    HeapCounter(const HeapCounter&) = delete;
    HeapCounter& operator=(const HeapCounter&) = delete;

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
    size_t bytes() const { return State().bytes.load(); }
    size_t blocks() const { return State().blocks.load(); }
    size_t largest() const { return State().largest.load(); }
    size_t peak() const {
        const long value = State().peak.load();
        return value > 0 ? static_cast<size_t>(value) : 0;
    }

private:
    struct Counts {
        std::atomic<size_t> bytes{0};
        std::atomic<size_t> blocks{0};
        std::atomic<size_t> largest{0};
        std::atomic<long> held{0};
        std::atomic<long> peak{0};
        std::atomic<bool> active{false};
    };
    static Counts& State() {
        static Counts counts;
        return counts;
    }
#if defined(KITE_TEST_HEAP_HOOKS)
    static void OnMalloc(const volatile void*, size_t size) {
        Counts& counts = State();
        if (!counts.active.load(std::memory_order_relaxed)) return;
        counts.bytes.fetch_add(size, std::memory_order_relaxed);
        counts.blocks.fetch_add(1, std::memory_order_relaxed);
        size_t largest = counts.largest.load(std::memory_order_relaxed);
        while (size > largest && !counts.largest.compare_exchange_weak(largest, size)) {
        }
        const long held = counts.held.fetch_add(static_cast<long>(size)) + static_cast<long>(size);
        long peak = counts.peak.load(std::memory_order_relaxed);
        while (held > peak && !counts.peak.compare_exchange_weak(peak, held)) {
        }
    }
    // Called before the block is given back, while its size is still known.
    static void OnFree(const volatile void* block) {
        Counts& counts = State();
        if (!counts.active.load(std::memory_order_relaxed) || !block) return;
        counts.held.fetch_sub(static_cast<long>(__sanitizer_get_allocated_size(block)));
    }
#endif
};

}  // namespace test
}  // namespace kite
