// Message memory: the network's buffers. Every message buffer is an array of
// MsgMem bytes whose allocation goes to one process-wide size-class pool,
// "MsgMem": twelve classes of 16 B to 256 KiB (after 4096 straight to 16384,
// 65536 and 262144), 64 blocks per chunk, and the heap above that. The
// socket thread and the main thread use it at the same time.
//
// A class's first block costs a whole chunk of 64: a little over 1, 4 and
// 16 MiB for the three largest classes. The chunk goes back to the heap when
// its last block is freed.
#pragma once

#include <cstddef>

#include "enginesrc/common/memory/clmempool.h"

namespace msgmempool {

class MsgMemPool : public CLMemPool {
public:
    static constexpr unsigned int kClassCount = 12;
    static constexpr unsigned int kObjectsPerChunk = 64;

    MsgMemPool();
};

// Built before main, destroyed at exit.
extern MsgMemPool g_msg_mem_pool;

}  // namespace msgmempool

// One byte of a message buffer: `new MsgMem[n]` takes n bytes from the
// message pool and gives null (never throws) when it cannot, also for more
// than 4 GiB; `delete[]` gives them back.
struct MsgMem {
    unsigned char byte;

    static void* operator new[](std::size_t size) noexcept;
    static void operator delete[](void* block) noexcept;
};
