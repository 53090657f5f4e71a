#include "enginesrc/common/memory/mempoolex.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "enginesrc/common/memory/mempoolex_testing.h"

struct MemPoolEx::Chunk {
    uint32_t index;       // position in the chunk array
    int32_t free_index;   // position in the free-chunk array, -1 while full
    uint32_t free_count;  // free slots = height of the stack
    uint16_t* stack;      // free slot indices, last freed on top
};

namespace {

constexpr std::size_t RoundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

mempoolex_testing::HeapAllocFn g_heap_alloc = nullptr;

void* HeapAlloc(std::size_t size) {
    return g_heap_alloc ? g_heap_alloc(size) : std::malloc(size);
}

// Arrays start at 4 entries and double; the chunk count is 32-bit.
bool NextCapacity(unsigned int capacity, unsigned int* next) {
    if (capacity == 0) {
        *next = 4;
        return true;
    }
    if (capacity > 0x7FFFFFFFu) return false;
    *next = capacity * 2;
    return true;
}

}  // namespace

namespace mempoolex_testing {

HeapAllocFn SetHeapAlloc(HeapAllocFn fn) {
    HeapAllocFn previous = g_heap_alloc;
    g_heap_alloc = fn;
    return previous;
}

}  // namespace mempoolex_testing

// The first slot starts where its object lands on an aligned address; the
// chunk block itself comes from malloc, which aligns to max_align_t.
const std::size_t MemPoolEx::kSlotsOffset =
    RoundUp(sizeof(Chunk) + sizeof(void*), kAlignment) - sizeof(void*);

MemPoolEx::~MemPoolEx() {
    // A chunk is released the moment its last object goes, so a chunk that
    // is still here holds a live object: leave everything for a late Free.
    if (m_chunk_count != 0) return;
    std::free(m_chunks);
    std::free(m_free_chunks);
    m_chunks = nullptr;
    m_free_chunks = nullptr;
    m_chunk_capacity = 0;
    m_free_chunk_capacity = 0;
}

std::size_t MemPoolEx::GetSlotStride() const {
    return Stride(m_object_size);
}

char* MemPoolEx::SlotBase(Chunk* chunk) const {
    return reinterpret_cast<char*>(chunk) + kSlotsOffset;
}

bool MemPoolEx::Increase() {
    static_assert((kSlotsOffset + sizeof(void*)) % kAlignment == 0, "first object misaligned");
    if (m_objects_per_chunk == 0 || m_objects_per_chunk > kMaxObjectsPerChunk) return false;

    // Take every block first and change nothing until all of them are here,
    // so that a failure leaves the pool exactly as it was.
    const std::size_t stride = GetSlotStride();
    void* block = HeapAlloc(kSlotsOffset + stride * m_objects_per_chunk);
    auto* stack = block == nullptr ? nullptr
                                   : static_cast<uint16_t*>(HeapAlloc(sizeof(uint16_t) * m_objects_per_chunk));
    Chunk** chunks = m_chunks;
    unsigned int chunk_capacity = m_chunk_capacity;
    Chunk** free_chunks = m_free_chunks;
    bool ok = block != nullptr && stack != nullptr;
    if (ok && m_chunk_count == m_chunk_capacity) {
        ok = NextCapacity(m_chunk_capacity, &chunk_capacity) &&
             (chunks = static_cast<Chunk**>(HeapAlloc(sizeof(Chunk*) * chunk_capacity))) != nullptr;
        if (ok && m_chunk_count != 0) std::memcpy(chunks, m_chunks, sizeof(Chunk*) * m_chunk_count);
    }
    // The free-chunk array grows with the chunk array (4, then doubling), so
    // it always has room for every chunk and Free never has to allocate.
    if (ok && m_free_chunk_capacity < chunk_capacity) {
        free_chunks = static_cast<Chunk**>(HeapAlloc(sizeof(Chunk*) * chunk_capacity));
        ok = free_chunks != nullptr;
        if (ok && m_free_chunk_count != 0) {
            std::memcpy(free_chunks, m_free_chunks, sizeof(Chunk*) * m_free_chunk_count);
        }
    }
    if (!ok) {
        std::free(block);
        std::free(stack);
        if (chunks != m_chunks) std::free(chunks);
        if (free_chunks != m_free_chunks) std::free(free_chunks);
        return false;
    }
    if (chunks != m_chunks) {
        std::free(m_chunks);
        m_chunks = chunks;
        m_chunk_capacity = chunk_capacity;
    }
    if (free_chunks != m_free_chunks) {
        std::free(m_free_chunks);
        m_free_chunks = free_chunks;
        m_free_chunk_capacity = chunk_capacity;
    }

    auto* chunk = new (block) Chunk{m_chunk_count, static_cast<int32_t>(m_free_chunk_count),
                                    m_objects_per_chunk, stack};
    m_chunks[m_chunk_count++] = chunk;
    m_free_chunks[m_free_chunk_count++] = chunk;
    // Index i at stack position i: slot n-1 sits on top and is served first.
    char* slot = SlotBase(chunk);
    for (unsigned int i = 0; i < m_objects_per_chunk; ++i, slot += stride) {
        *reinterpret_cast<Chunk**>(slot) = chunk;
        stack[i] = static_cast<uint16_t>(i);
    }
    return true;
}

void* MemPoolEx::Alloc() {
    if (m_free_chunk_count == 0 && !Increase()) return nullptr;
    Chunk* chunk = m_free_chunks[m_free_chunk_count - 1];
    const unsigned int slot = chunk->stack[--chunk->free_count];
    if (chunk->free_count == 0) {
        // A full chunk is always the last entry: it was the one serving.
        --m_free_chunk_count;
        chunk->free_index = -1;
    }
    return SlotBase(chunk) + slot * GetSlotStride() + sizeof(void*);
}

void MemPoolEx::Free(void* object) {
    if (object == nullptr) return;
    char* slot = static_cast<char*>(object) - sizeof(void*);
    Chunk* chunk = *reinterpret_cast<Chunk**>(slot);
    const auto offset = static_cast<std::uint64_t>(slot - SlotBase(chunk));
    const auto index = static_cast<uint16_t>((offset >> m_stride_shift) * m_stride_inverse);
    chunk->stack[chunk->free_count++] = index;
    if (chunk->free_count == 1) {
        chunk->free_index = static_cast<int32_t>(m_free_chunk_count);
        m_free_chunks[m_free_chunk_count++] = chunk;
    }
    if (chunk->free_count == m_objects_per_chunk) CheckFree(chunk->index);
}

void MemPoolEx::CheckFree(unsigned int index) {
    if (index >= m_chunk_count) return;
    Chunk* chunk = m_chunks[index];
    if (chunk->free_count != m_objects_per_chunk) return;

    // Swap-remove from both arrays. Taking the last free entry into the hole
    // changes which chunk serves next; the moved chunk's recorded position
    // must follow it, or it could never be released.
    const auto free_index = static_cast<unsigned int>(chunk->free_index);
    const unsigned int last_free = --m_free_chunk_count;
    if (free_index != last_free) {
        Chunk* moved = m_free_chunks[last_free];
        m_free_chunks[free_index] = moved;
        moved->free_index = static_cast<int32_t>(free_index);
    }
    const unsigned int last = --m_chunk_count;
    if (index != last) {
        Chunk* moved = m_chunks[last];
        m_chunks[index] = moved;
        moved->index = index;
    }
    std::free(chunk->stack);
    std::free(chunk);
}
