#include "kite/resource/memtool.h"

#include <cstddef>
#include <new>

namespace kite {

std::atomic<uint64_t> MemTool::m_resload_size{0};
std::atomic<uint64_t> MemTool::m_resunload_size{0};
std::atomic<int64_t> MemTool::s_fail_above{-1};

bool MemTool::MallocResLoadInfo(ResLoadInfo& info, int length) {
    info.data = nullptr;
    info.data_len = 0;
    info.data_mark = 0;
    if (length <= 0) return true;
    const int64_t limit = s_fail_above.load(std::memory_order_relaxed);
    if (limit >= 0 && length > limit) return false;
    auto* buffer = new (std::nothrow) unsigned char[static_cast<std::size_t>(length) + 1];
    if (!buffer) return false;
    buffer[length] = 0;
    info.data = buffer;
    info.data_len = length;
    m_resload_size.fetch_add(static_cast<uint64_t>(length), std::memory_order_relaxed);
    return true;
}

void MemTool::FreeResLoadInfo(ResLoadInfo& info) {
    if (info.load_result != kResLoadOk || info.data_len == 0) return;
    m_resunload_size.fetch_add(static_cast<uint64_t>(info.data_len), std::memory_order_relaxed);
    delete[] info.data;
    info.data = nullptr;
    info.data_len = 0;
    info.data_mark = 0;
}

}  // namespace kite
