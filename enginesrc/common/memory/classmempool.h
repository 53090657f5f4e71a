// Per-class allocation over a MemPoolEx: a class takes its objects from one
// global pool of its own instead of the general heap.
//
//   // CCPoint.h, inside the class, in a public section:
//   KITE_MEM_POOL_DECLARE();
//
//   // its pool file, in the class's namespace:
//   KITE_MEM_POOL_DEFINE(CCPoint, 64)           // kite::g_CCPoint_mem_pool
//   KITE_MEM_POOL_DEFINE_LOCKED(JobRecv, 1024)  // plus g_JobRecv_mem_pool_lock
//
// The pool is built with sizeof(Class), the objects per chunk and the class
// name as its name. The locked form adds a global Mutex beside the pool, held
// around every Alloc and Free, for classes whose objects are made on one
// thread and deleted on another. Each pooled class also has a row in
// tools/mempool_roster.tsv, which the mempool_roster test holds the tree to.
//
// Size rule: a subclass inherits these functions, but only objects that fit
// the pool's slots go there. A larger subclass (one that adds fields) comes
// from the general heap; the sized delete, which receives the dynamic size
// through a virtual destructor, sends it back to the same place. Arrays of a
// pooled class are not pooled.
//
// An exhausted pool makes operator new throw std::bad_alloc; a constructor
// never sees a null address.
#pragma once

#include <cstddef>
#include <new>

#include "enginesrc/common/memory/mempoolex.h"
#include "enginesrc/common/platform/thread/mutex.h"

namespace classmempool {

inline void* New(MemPoolEx& pool, std::size_t size) {
    if (size > pool.GetObjectSize()) return ::operator new(size);
    void* object = pool.Alloc();
    if (object == nullptr) throw std::bad_alloc();
    return object;
}

inline void Delete(MemPoolEx& pool, void* object, std::size_t size) noexcept {
    if (object == nullptr) return;
    if (size > pool.GetObjectSize()) {
        ::operator delete(object);
        return;
    }
    pool.Free(object);
}

inline void* NewLocked(MemPoolEx& pool, Mutex& lock, std::size_t size) {
    if (size > pool.GetObjectSize()) return ::operator new(size);
    lock.Lock();
    void* object = pool.Alloc();
    lock.Unlock();
    if (object == nullptr) throw std::bad_alloc();
    return object;
}

inline void DeleteLocked(MemPoolEx& pool, Mutex& lock, void* object, std::size_t size) noexcept {
    if (object == nullptr) return;
    if (size > pool.GetObjectSize()) {
        ::operator delete(object);
        return;
    }
    lock.Lock();
    pool.Free(object);
    lock.Unlock();
}

}  // namespace classmempool

// Inside the class body, in a public section.
#define KITE_MEM_POOL_DECLARE()                     \
    static void* operator new(std::size_t size);   \
    static void operator delete(void* object, std::size_t size) noexcept

#define KITE_MEM_POOL_CHECK_COUNT_(PerChunk)                                          \
    static_assert((PerChunk) >= 1 && (PerChunk) <= MemPoolEx::kMaxObjectsPerChunk, \
                  "objects per chunk must be 1 to 65536")

// In the class's namespace, in exactly one source file.
#define KITE_MEM_POOL_DEFINE(Class, PerChunk)                                         \
    KITE_MEM_POOL_CHECK_COUNT_(PerChunk);                                             \
    MemPoolEx g_##Class##_mem_pool(sizeof(Class), (PerChunk), #Class);                \
    void* Class::operator new(std::size_t size) {                                     \
        return ::classmempool::New(g_##Class##_mem_pool, size);                       \
    }                                                                                 \
    void Class::operator delete(void* object, std::size_t size) noexcept {            \
        ::classmempool::Delete(g_##Class##_mem_pool, object, size);                   \
    }                                                                                 \
    static_assert(true, "")

#define KITE_MEM_POOL_DEFINE_LOCKED(Class, PerChunk)                                   \
    KITE_MEM_POOL_CHECK_COUNT_(PerChunk);                                             \
    MemPoolEx g_##Class##_mem_pool(sizeof(Class), (PerChunk), #Class);                \
    Mutex g_##Class##_mem_pool_lock;                                                  \
    void* Class::operator new(std::size_t size) {                                     \
        return ::classmempool::NewLocked(g_##Class##_mem_pool,                        \
                                         g_##Class##_mem_pool_lock, size);            \
    }                                                                                 \
    void Class::operator delete(void* object, std::size_t size) noexcept {            \
        ::classmempool::DeleteLocked(g_##Class##_mem_pool, g_##Class##_mem_pool_lock, \
                                     object, size);                                   \
    }                                                                                 \
    static_assert(true, "")
