// Follows the bytes a benchmark process holds on the C heap, so a benchmark
// can report the peak growth of a step (what it asked for at its worst, not
// what it kept). It replaces the C allocation functions for the whole
// executable: include it from the one source file of a benchmark, never
// from a library, and never beside counting_malloc.h. (new and delete reach
// malloc and free, so they are followed too.)
//
//   PeakHeap::Begin();             // the peak starts again from what is held
//   ... work ...
//   size_t grew = PeakHeap::Peak();   // most held above the start, in bytes
//
// Sizes are the allocator's usable sizes (malloc_usable_size), so a block
// counts with its rounding, as it does for the process.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace {

std::atomic<long> g_heapHeld{0};
std::atomic<long> g_heapStart{0};
std::atomic<long> g_heapPeak{0};

void HeapGrew(void* block) {
    if (!block) return;
    const long held = g_heapHeld.fetch_add(static_cast<long>(malloc_usable_size(block))) +
                      static_cast<long>(malloc_usable_size(block));
    long peak = g_heapPeak.load(std::memory_order_relaxed);
    while (held > peak && !g_heapPeak.compare_exchange_weak(peak, held)) {
    }
}

void HeapShrank(void* block) {
    if (block) g_heapHeld.fetch_sub(static_cast<long>(malloc_usable_size(block)));
}

struct PeakHeap {
    static void Begin() {
        const long held = g_heapHeld.load();
        g_heapStart.store(held);
        g_heapPeak.store(held);
    }
    // The most held above the start since Begin.
    static size_t Peak() {
        const long grew = g_heapPeak.load() - g_heapStart.load();
        return grew > 0 ? static_cast<size_t>(grew) : 0;
    }
    // What is held now above the start (negative: less than then).
    static long Held() { return g_heapHeld.load() - g_heapStart.load(); }
};

}  // namespace

extern "C" void* malloc(size_t n) {
    void* block = __libc_malloc(n);
    HeapGrew(block);
    return block;
}
extern "C" void* calloc(size_t n, size_t size) {
    void* block = __libc_calloc(n, size);
    HeapGrew(block);
    return block;
}
extern "C" void* realloc(void* old, size_t n) {
    const size_t before = old ? malloc_usable_size(old) : 0;
    void* block = __libc_realloc(old, n);
    if (!block) {
        // A size of 0 frees the old block; a failure leaves it as it was.
        if (old && n == 0) g_heapHeld.fetch_sub(static_cast<long>(before));
        return nullptr;
    }
    g_heapHeld.fetch_sub(static_cast<long>(before));
    HeapGrew(block);
    return block;
}
extern "C" void free(void* block) {
    HeapShrank(block);
    __libc_free(block);
}
extern "C" void* memalign(size_t alignment, size_t n) {
    void* block = __libc_memalign(alignment, n);
    HeapGrew(block);
    return block;
}
extern "C" void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
extern "C" int posix_memalign(void** out, size_t alignment, size_t n) {
    void* block = memalign(alignment, n);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
