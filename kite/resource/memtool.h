// MemTool: the data buffer of a ResLoadInfo. Every buffer a result carries is
// allocated here with one byte more than its length, that byte 0, so text
// formats can be parsed in place. Two running totals count the bytes handed
// out and given back; workers allocate and the main thread frees, so both
// are atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "kite/resource/ResRecords.h"

namespace kite {

class MemTool {
public:
    // Clears data, length and mark first. A length of 0 or less gives true
    // with no buffer; false (data null) when the heap is exhausted.
    static bool MallocResLoadInfo(ResLoadInfo& info, int length);
    // Makes `buffer` (from malloc, `length` bytes followed by a 0 byte) the
    // record's data without copying it; the record owns it from then on.
    // False, the buffer untouched and still the caller's, when the test
    // seam below refuses the length.
    static bool AdoptResLoadInfo(ResLoadInfo& info, unsigned char* buffer, int length);
    // Frees a successful record's buffer. A record whose load_result is not
    // 0 owns no buffer and is left untouched.
    static void FreeResLoadInfo(ResLoadInfo& info);

    // Test seam: a buffer longer than this many bytes is refused as if the
    // heap were exhausted; negative (the default) refuses none.
    static void SetFailAboveForTest(int64_t length) { s_fail_above.store(length); }

    static std::atomic<uint64_t> m_resload_size;
    static std::atomic<uint64_t> m_resunload_size;

private:
    static std::atomic<int64_t> s_fail_above;
};

}  // namespace kite
