// CLMemPool: a size-class allocator for variable-sized buffers, safe to use
// from any thread.
//
// An ascending table of class sizes, one MemPoolEx and one Mutex per class.
// A request takes the first class that holds it, or the general heap when
// it is larger than the largest class. A 32-bit header word in front of
// every block records where it came from, so Free needs only the address:
//
//   class block:  [ class i (u32) | up to size i bytes ... ]  (one pool slot)
//   heap block:   [ length (u32) | class count (u32) | length bytes ... ]
//                                                    ^ returned address
//
// The word just before the address is always the class index, or the class
// count for a heap block; a heap block keeps its length one word further
// out so that ReAlloc knows how many bytes to carry over. Class blocks are
// 4-byte aligned, heap blocks 8-byte aligned: these are byte buffers.
//
// Each class is locked only around its one MemPoolEx call, so different
// classes never block each other; heap blocks take no lock.
#pragma once

#include <cstdint>

class MemPoolEx;
class Mutex;

class CLMemPool {
public:
    explicit CLMemPool(const char* name);
    // Frees every class pool, lock and table when no class block is alive.
    // With blocks still out (a late Free from another static destructor
    // must stay safe) everything is left in place.
    virtual ~CLMemPool();

    CLMemPool(const CLMemPool&) = delete;
    CLMemPool& operator=(const CLMemPool&) = delete;

    // Copies the size table and creates the class pools and locks; call once,
    // right after construction. False (and no classes: every request then
    // goes to the heap) when the table is empty or not strictly ascending, a
    // size leaves no room for the header, the objects per chunk are not 1 to
    // 65536, the pool was already initialised or memory ran out.
    bool Init(const unsigned int* sizes, unsigned int count, unsigned int objects_per_chunk);

    // A block of at least size bytes, or null when no memory can be had or
    // size plus the header does not fit 32 bits.
    void* Alloc(unsigned int size);
    // Releases a block of Alloc or ReAlloc; null is ignored.
    void Free(void* block);
    // A block of at least size bytes holding the old block's bytes (as many
    // as both hold). Returns the same block when it is already big enough,
    // behaves as Alloc for null, and leaves the old block untouched when it
    // returns null.
    void* ReAlloc(void* block, unsigned int size);

    const char* GetName() const { return m_name; }
    unsigned int GetClassCount() const { return m_count; }
    // The capacity of class index, 0 past the table.
    unsigned int GetClassSize(unsigned int index) const;
    // Chunks class index holds now (takes its lock); 0 past the table.
    unsigned int GetClassChunkCount(unsigned int index) const;
    // The header word of a block: its class, or the class count for a heap
    // block.
    static unsigned int GetBlockClass(const void* block);

private:
    unsigned int ClassFor(unsigned int size) const;
    unsigned int Capacity(const void* block, unsigned int block_class) const;
    void Release();

    unsigned int* m_sizes;
    MemPoolEx** m_pools;
    unsigned int m_count;
    Mutex* m_locks;
    const char* m_name;
};
