// Mutex: a plain, non-recursive lock. A thread must not lock a Mutex it
// already holds. Each call reports whether the native call succeeded.
#pragma once

#include <pthread.h>

class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    bool Lock();
    // Never waits: false when another thread holds the lock.
    bool TryLock();
    bool Unlock();

private:
    pthread_mutex_t m_mutex;
};
