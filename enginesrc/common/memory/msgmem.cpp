#include "enginesrc/common/memory/msgmem.h"

#include <cstdint>

namespace msgmempool {

namespace {

const unsigned int kClassSizes[MsgMemPool::kClassCount] = {
    16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 16384, 65536, 262144,
};

}  // namespace

MsgMemPool::MsgMemPool() : CLMemPool("MsgMem") {
    Init(kClassSizes, kClassCount, kObjectsPerChunk);
}

MsgMemPool g_msg_mem_pool;

}  // namespace msgmempool

static_assert(sizeof(MsgMem) == 1, "a message buffer is counted in bytes");

void* MsgMem::operator new[](std::size_t size) noexcept {
    // The pool counts in 32 bits; a larger request must not wrap to a small one.
    if (size > UINT32_MAX) return nullptr;
    return msgmempool::g_msg_mem_pool.Alloc(static_cast<unsigned int>(size));
}

void MsgMem::operator delete[](void* block) noexcept {
    msgmempool::g_msg_mem_pool.Free(block);
}
