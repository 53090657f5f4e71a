// Counts the C allocations of a benchmark process while `g_counting` is set,
// so a benchmark can report allocations per frame or per object beside its
// time. It replaces malloc, calloc and realloc for the whole executable:
// include it from the one source file of a benchmark, never from a library.
// (new and delete reach malloc, so they are counted too.)
#pragma once

#include <atomic>
#include <cstddef>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_bytes{0};
std::atomic<long> g_allocations{0};
void CountAllocation(size_t n) {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(static_cast<long>(n), std::memory_order_relaxed);
}
}  // namespace

extern "C" void* malloc(size_t n) {
    CountAllocation(n);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
    CountAllocation(n * size);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
    CountAllocation(n);
    return __libc_realloc(p, n);
}
