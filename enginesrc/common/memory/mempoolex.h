// MemPoolEx: a pool of fixed-size object slots carved from heap chunks.
//
// Every pooled class owns one of these (see classmempool.h), and each size
// class of CLMemPool is one. A chunk holds a fixed number of slots and goes
// back to the heap the moment its last slot is freed; nothing is kept in
// reserve, so a pool that swings between one object and none allocates and
// frees a chunk on every cycle.
//
// Chunk layout (x86-64, 16-byte alignment):
//
//   +--------------------------- chunk header ---------------------------+
//   | index (u32) | free_index (i32) | free_count (u32) | pad | stack ptr |
//   +------------------------------------------------------------------+
//   | back ptr | object 0 ... pad | back ptr | object 1 ... pad | ...     |
//   +------------------------------------------------------------------+
//              ^ 16-aligned                  ^ 16-aligned
//
// Each slot is a pointer back to its chunk followed by the object; the
// stride is the object size plus that pointer, rounded up so that every
// object address is 16-byte aligned (atomics and SSE members need it).
// The stack is a separate block of per-chunk u16 slot indices: the free
// slots of the chunk, most recently freed on top.
//
// Order is part of the contract: a fresh chunk hands out its slots from the
// highest index down, a chunk reuses its last freed slot first, and the
// chunk that most recently gained a free slot serves first.
//
// No lock: a pool shared between threads needs one of its own around every
// Alloc and Free. The constructor is constexpr so that every global pool is
// constant-initialised and usable from any other file's static initialiser.
#pragma once

#include <cstddef>
#include <cstdint>

class MemPoolEx {
public:
    // A slot index is 16 bits wide.
    static constexpr unsigned int kMaxObjectsPerChunk = 65536;
    static constexpr std::size_t kAlignment = alignof(std::max_align_t);

    constexpr MemPoolEx(unsigned int object_size, unsigned int objects_per_chunk,
                        const char* name) noexcept
        : m_chunks(nullptr),
          m_chunk_count(0),
          m_chunk_capacity(0),
          m_free_chunks(nullptr),
          m_free_chunk_count(0),
          m_free_chunk_capacity(0),
          m_object_size(object_size),
          m_objects_per_chunk(objects_per_chunk),
          m_name(name),
          m_stride_shift(TrailingZeros(Stride(object_size))),
          m_stride_inverse(OddInverse(Stride(object_size) >> m_stride_shift)) {}

    // Frees everything when no object is alive. A pool that still holds live
    // objects keeps its chunks and arrays: a late delete from another static
    // destructor must find them intact.
    ~MemPoolEx();

    MemPoolEx(const MemPoolEx&) = delete;
    MemPoolEx& operator=(const MemPoolEx&) = delete;

    // One slot of object-size bytes, 16-byte aligned, content undefined; null
    // when no memory can be had or the pool was built with 0 or more than
    // 65536 objects per chunk. A failure leaves the pool as it was.
    void* Alloc();
    // Gives back a slot that this pool's Alloc returned; null is ignored.
    void Free(void* object);

    unsigned int GetObjectSize() const { return m_object_size; }
    unsigned int GetObjectsPerChunk() const { return m_objects_per_chunk; }
    const char* GetName() const { return m_name; }
    unsigned int GetChunkCount() const { return m_chunk_count; }
    unsigned int GetFreeChunkCount() const { return m_free_chunk_count; }
    // Distance in bytes between two neighbouring slots of a chunk.
    std::size_t GetSlotStride() const;

private:
    struct Chunk;
    static const std::size_t kSlotsOffset;  // from chunk start to slot 0

    // Free finds a slot's index from its offset in the chunk, always a
    // whole number of strides: a shift by the stride's power of two and a
    // multiplication by the inverse of its odd part (mod 2^64) divide it
    // exactly, where a division instruction costs tens of cycles on every
    // freed object.
    static constexpr std::size_t Stride(unsigned int object_size) {
        return (std::size_t(object_size) + sizeof(void*) + kAlignment - 1) / kAlignment * kAlignment;
    }
    static constexpr unsigned int TrailingZeros(std::size_t n) {
        unsigned int zeros = 0;
        while (n != 0 && (n & 1) == 0) {
            n >>= 1;
            ++zeros;
        }
        return zeros;
    }
    static constexpr std::uint64_t OddInverse(std::uint64_t odd) {
        std::uint64_t x = odd;  // right to 3 bits; each step doubles that
        for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
        return x;
    }

    bool Increase();
    void CheckFree(unsigned int index);
    char* SlotBase(Chunk* chunk) const;

    Chunk** m_chunks;
    unsigned int m_chunk_count;
    unsigned int m_chunk_capacity;
    Chunk** m_free_chunks;
    unsigned int m_free_chunk_count;
    unsigned int m_free_chunk_capacity;
    unsigned int m_object_size;
    unsigned int m_objects_per_chunk;
    const char* m_name;
    unsigned int m_stride_shift;
    std::uint64_t m_stride_inverse;
};
