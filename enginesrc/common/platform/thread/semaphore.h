// Semaphore: a counting semaphore over a named POSIX semaphore whose name is
// made unique to this object: "/VTSem_<process id>_<PITime>_<number>", the
// number counting the semaphores this process has made (the first is 1).
//
// The process id keeps two processes apart that make a semaphore in the same
// millisecond with the same number (a forked child starts with its parent's
// count), and the semaphore is created exclusively: should the name exist
// all the same (left by a crashed process), the next number is tried. Only a
// semaphore this object created is unlinked at destruction, so one object can
// never remove another's name.
//
// When no semaphore could be created the handle is null and Down, TryDown and
// Up report failure. Reports by return value only; nothing here logs.
#pragma once

#include <semaphore.h>

#include <atomic>

class Semaphore {
public:
    explicit Semaphore(int initialCount);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits until the count is positive and decrements it: 0, or -1 on failure.
    int Down();
    // Decrements a positive count without ever waiting; the argument is not
    // used. 0 when it decremented, -1 otherwise (count 0 included).
    int TryDown(unsigned long milliseconds);
    // Increments the count, waking one waiter: 0, or -1 on failure.
    int Up();

    const char* GetName() const { return m_name; }

    // Numbers the names; incremented once per creation attempt.
    static std::atomic<int> m_sem_count;

private:
    sem_t* m_sem;
    char m_name[64];
};
