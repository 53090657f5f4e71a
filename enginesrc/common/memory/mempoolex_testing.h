// Test seam of MemPoolEx: every heap block a pool takes (chunk, free-index
// stack, chunk arrays) comes from the function set here, so that tests can
// make any one of them fail. Not for product code. Set it only while no pool
// is in use on another thread.
#pragma once

#include <cstddef>

namespace mempoolex_testing {

using HeapAllocFn = void* (*)(std::size_t size);

// Installs fn (null restores malloc) and returns the function it replaces.
HeapAllocFn SetHeapAlloc(HeapAllocFn fn);

}  // namespace mempoolex_testing
