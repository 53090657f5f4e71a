/*
 * Init copies a strictly ascending size table and builds one MemPoolEx and one Mutex per class,
 * each slot being the class size plus a 4-byte header. Alloc picks the first class that fits
 * through ClassFor and writes that class index in front of the slot; larger requests go to malloc
 * with two header words, the length and the class count. Free and ReAlloc read the word before the
 * address through HeaderOf to send the block back where it came from. m_count stays 0 until Init
 * succeeds, and it is also the marker for a heap block.
 */
#include "enginesrc/common/memory/clmempool.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "enginesrc/common/memory/mempoolex.h"
#include "enginesrc/common/platform/thread/mutex.h"

namespace {

// The class-index word that sits just before every returned address.
constexpr unsigned int kHeader = sizeof(uint32_t);
constexpr unsigned int kMaxSize = 0xFFFFFFFFu;

// Steps back one 32-bit word from a returned address to reach its class word.
uint32_t* HeaderOf(const void* block) {
    return const_cast<uint32_t*>(static_cast<const uint32_t*>(block)) - 1;
}

}  // namespace

CLMemPool::CLMemPool(const char* name)
    : m_sizes(nullptr), m_pools(nullptr), m_count(0), m_locks(nullptr), m_name(name) {}

CLMemPool::~CLMemPool() {
    for (unsigned int i = 0; i < m_count; ++i) {
        if (m_pools[i]->GetChunkCount() != 0) return;
    }
    Release();
}

void CLMemPool::Release() {
    if (m_pools != nullptr) {
        for (unsigned int i = 0; i < m_count; ++i) delete m_pools[i];
    }
    delete[] m_pools;
    delete[] m_locks;
    delete[] m_sizes;
    m_pools = nullptr;
    m_locks = nullptr;
    m_sizes = nullptr;
    m_count = 0;
}

bool CLMemPool::Init(const unsigned int* sizes, unsigned int count, unsigned int objects_per_chunk) {
    if (m_count != 0 || sizes == nullptr || count == 0 || objects_per_chunk == 0 ||
        objects_per_chunk > MemPoolEx::kMaxObjectsPerChunk) {
        return false;
    }
    for (unsigned int i = 0; i < count; ++i) {
        // The header must fit beside each size in 32 bits, and each size must exceed the one
        // before it: {16, 32} passes, {32, 32} fails.
        if (sizes[i] > kMaxSize - kHeader) return false;
        if (i > 0 && sizes[i] <= sizes[i - 1]) return false;
    }
    m_sizes = new (std::nothrow) unsigned int[count];
    m_pools = new (std::nothrow) MemPoolEx*[count]();
    m_locks = new (std::nothrow) Mutex[count];
    bool ok = m_sizes != nullptr && m_pools != nullptr && m_locks != nullptr;
    for (unsigned int i = 0; ok && i < count; ++i) {
        m_sizes[i] = sizes[i];
        // The header is part of the slot: a 16-byte class gets 20-byte objects.
        m_pools[i] = new (std::nothrow) MemPoolEx(sizes[i] + kHeader, objects_per_chunk, m_name);
        ok = m_pools[i] != nullptr;
    }
    // m_count stays 0 until everything is in place, so a failed Init leaves
    // a pool whose every request goes to the heap.
    if (!ok) {
        if (m_pools != nullptr) {
            for (unsigned int i = 0; i < count; ++i) delete m_pools[i];
        }
        Release();
        return false;
    }
    m_count = count;
    return true;
}

unsigned int CLMemPool::ClassFor(unsigned int size) const {
    unsigned int i = 0;
    while (i < m_count && m_sizes[i] < size) ++i;
    return i;
}

unsigned int CLMemPool::GetClassSize(unsigned int index) const {
    return index < m_count ? m_sizes[index] : 0;
}

unsigned int CLMemPool::GetClassChunkCount(unsigned int index) const {
    if (index >= m_count) return 0;
    // Taken because Alloc and Free on other threads change the chunk count.
    m_locks[index].Lock();
    const unsigned int chunks = m_pools[index]->GetChunkCount();
    m_locks[index].Unlock();
    return chunks;
}

unsigned int CLMemPool::GetBlockClass(const void* block) {
    return *HeaderOf(block);
}

void* CLMemPool::Alloc(unsigned int size) {
    const unsigned int c = ClassFor(size);
    if (c < m_count) {
        m_locks[c].Lock();
        void* slot = m_pools[c]->Alloc();
        m_locks[c].Unlock();
        if (slot == nullptr) return nullptr;
        auto* header = static_cast<uint32_t*>(slot);
        *header = c;
        return header + 1;
    }
    // The sum is formed in size_t, so it cannot wrap before it reaches malloc.
    if (size > kMaxSize - kHeader) return nullptr;
    auto* words = static_cast<uint32_t*>(std::malloc(std::size_t(size) + 2 * kHeader));
    if (words == nullptr) return nullptr;
    words[0] = size;
    // The length goes one word further out, so HeaderOf still finds the class count.
    words[1] = m_count;
    return words + 2;
}

void CLMemPool::Free(void* block) {
    if (block == nullptr) return;
    uint32_t* header = HeaderOf(block);
    const unsigned int c = *header;
    if (c == m_count) {
        // Step back past the length word to the address malloc returned.
        std::free(header - 1);
    } else if (c < m_count) {
        m_locks[c].Lock();
        m_pools[c]->Free(header);
        m_locks[c].Unlock();
    }
    // Any other header is not ours: leaking the block beats freeing a guess.
}

unsigned int CLMemPool::Capacity(const void* block, unsigned int block_class) const {
    // For a heap block, the length is stored one word before the class word.
    return block_class < m_count ? m_sizes[block_class] : HeaderOf(block)[-1];
}

void* CLMemPool::ReAlloc(void* block, unsigned int size) {
    if (block == nullptr) return Alloc(size);
    const unsigned int c = *HeaderOf(block);
    // A class word past m_count does not belong to this pool, so the block is left untouched.
    if (c > m_count) return nullptr;
    const unsigned int capacity = Capacity(block, c);
    if (size <= capacity) return block;
    void* grown = Alloc(size);
    if (grown == nullptr) return nullptr;
    // The old capacity is below size here, so the copy fits in the new block.
    std::memcpy(grown, block, capacity);
    Free(block);
    return grown;
}
