/*
 * Hands out, takes over and gives back the data buffers of load records, and keeps two running
 * totals: a malloc or an adoption adds the buffer's length to m_resload_size, and a free adds it
 * to m_resunload_size, so their difference is the bytes records still hold. A zero-length record
 * never has a buffer or a count, and a free acts only on a record whose load_result is ok.
 */
#include "kite/resource/memtool.h"

#include <cstddef>
#include <cstdlib>

namespace kite {

std::atomic<uint64_t> MemTool::m_resload_size{0};
std::atomic<uint64_t> MemTool::m_resunload_size{0};
std::atomic<int64_t> MemTool::s_fail_above{-1};

bool MemTool::MallocResLoadInfo(ResLoadInfo& info, int length) {
    info.data = nullptr;
    info.data_len = 0;
    info.data_mark = 0;
    // A length of 0 or less leaves both totals unchanged.
    if (length <= 0) return true;
    const int64_t limit = s_fail_above.load(std::memory_order_relaxed);
    if (limit >= 0 && length > limit) return false;
    // The length is at most INT_MAX, so adding one in size_t cannot wrap.
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    if (!buffer) return false;
    buffer[length] = 0;
    info.data = buffer;
    info.data_len = length;
    m_resload_size.fetch_add(static_cast<uint64_t>(length), std::memory_order_relaxed);
    return true;
}

bool MemTool::AdoptResLoadInfo(ResLoadInfo& info, unsigned char* buffer, int length) {
    info.data = nullptr;
    info.data_len = 0;
    info.data_mark = 0;
    const int64_t limit = s_fail_above.load(std::memory_order_relaxed);
    if (length < 0 || (limit >= 0 && length > limit)) return false;
    // A zero-length record is skipped by FreeResLoadInfo, so the buffer is freed here; otherwise
    // nothing would ever free it.
    if (length == 0) {
        std::free(buffer);
        return true;
    }
    info.data = buffer;
    info.data_len = length;
    m_resload_size.fetch_add(static_cast<uint64_t>(length), std::memory_order_relaxed);
    return true;
}

void MemTool::FreeResLoadInfo(ResLoadInfo& info) {
    if (info.load_result != kResLoadOk || info.data_len == 0) return;
    m_resunload_size.fetch_add(static_cast<uint64_t>(info.data_len), std::memory_order_relaxed);
    std::free(info.data);
    info.data = nullptr;
    info.data_len = 0;
    info.data_mark = 0;
}

}  // namespace kite
