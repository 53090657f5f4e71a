// _ThreadQueue: a bounded first-in-first-out queue between threads, the one
// crossing point of every network thread boundary (socket thread to main
// thread, main thread to connect threads and back).
//
//   slots:  [ . | a | b | c | . ]      capacity 4, slot count 5
//                 ^read       ^write
//
// Pushers and poppers hold different locks, so one pusher and one popper
// never wait for each other. Two semaphores count the stored items and the
// free slots; the free one never lets more than `capacity` items in, so the
// write index never laps the read index (hence one slot more than needed).
// The semaphore's post and wait also order a slot's write before its read.
//
// TryPush and TryPop never wait, whatever time-out they are given; Push
// waits for a free slot.
#pragma once

#include <atomic>
#include <new>

#include "enginesrc/common/platform/thread/mutex.h"
#include "enginesrc/common/platform/thread/semaphore.h"

template <typename T>
class _ThreadQueue {
public:
    explicit _ThreadQueue(unsigned int capacity)
        : m_readIndex(0),
          m_writeIndex(0),
          m_items(0),
          m_free(static_cast<int>(capacity)),
          m_slots(new T[capacity + 1]()),
          m_slotCount(capacity + 1),
          m_stored(0) {}
    ~_ThreadQueue() { delete[] m_slots; }
    _ThreadQueue(const _ThreadQueue&) = delete;
    _ThreadQueue& operator=(const _ThreadQueue&) = delete;

    // False when every slot is taken.
    bool TryPush(const T& item, unsigned int /*ms*/) {
        if (m_free.TryDown(0) != 0) return false;
        LockAndPush(item);
        return true;
    }

    // False when the queue is empty.
    bool TryPop(T& out, unsigned int /*ms*/) {
        if (m_items.TryDown(0) != 0) return false;
        LockAndPop(out);
        return true;
    }

    // Waits for a free slot. False only when the semaphore fails.
    bool Push(const T& item) {
        if (m_free.Down() != 0) return false;
        LockAndPush(item);
        return true;
    }

    unsigned int Capacity() const { return m_slotCount - 1; }
    // Items stored now; another thread may change it the next moment.
    unsigned int Count() const {
        const int stored = m_stored.load(std::memory_order_relaxed);
        return stored > 0 ? static_cast<unsigned int>(stored) : 0u;
    }

private:
    void LockAndPush(const T& item) {
        m_pushLock.Lock();
        m_slots[m_writeIndex] = item;
        m_writeIndex = (m_writeIndex + 1) % m_slotCount;
        m_pushLock.Unlock();
        m_items.Up();
        // Counted only once it can be popped, so a count seen by another
        // thread never promises an item TryPop cannot yet take. A pop may
        // then run before the add: the count dips below 0 for a moment.
        m_stored.fetch_add(1, std::memory_order_relaxed);
    }

    void LockAndPop(T& out) {
        m_popLock.Lock();
        out = m_slots[m_readIndex];
        m_readIndex = (m_readIndex + 1) % m_slotCount;
        m_popLock.Unlock();
        m_stored.fetch_sub(1, std::memory_order_relaxed);
        m_free.Up();
    }

    unsigned int m_readIndex;
    unsigned int m_writeIndex;
    Mutex m_popLock;
    Mutex m_pushLock;
    Semaphore m_items;
    Semaphore m_free;
    T* m_slots;
    unsigned int m_slotCount;
    std::atomic<int> m_stored;
};
