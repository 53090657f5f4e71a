// Makes the fail_at-th heap block a MemPoolEx asks for (counted from 1 after
// construction) come back null, for as long as the object lives.
#pragma once

#include <cstdlib>

#include "enginesrc/common/memory/mempoolex_testing.h"

namespace kite {
namespace test {

class HeapFailure {
public:
    explicit HeapFailure(int fail_at) {
        s_calls = 0;
        s_fail_at = fail_at;
        m_previous = mempoolex_testing::SetHeapAlloc(&Alloc);
    }
    ~HeapFailure() { mempoolex_testing::SetHeapAlloc(m_previous); }
    HeapFailure(const HeapFailure&) = delete;
    HeapFailure& operator=(const HeapFailure&) = delete;

    // Heap blocks asked for so far, the failed one included.
    static int Calls() { return s_calls; }

private:
    static void* Alloc(std::size_t size) {
        return ++s_calls == s_fail_at ? nullptr : std::malloc(size);
    }

    static inline int s_calls = 0;
    static inline int s_fail_at = 0;
    mempoolex_testing::HeapAllocFn m_previous;
};

}  // namespace test
}  // namespace kite
