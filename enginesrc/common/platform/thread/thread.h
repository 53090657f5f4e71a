// Thread: one native (POSIX) thread, started with a function, an argument and
// a stack size. Workers stop their loops by a flag of their own, wake the
// worker, then Join. Destroying an attached Thread detaches it; it never
// waits. Reports by return value only: nothing here logs or throws.
//
// There is no way to kill a single thread: the only native means (signal 9)
// ends the whole process, so a worker must be asked to stop instead.
#pragma once

#include <pthread.h>

class Thread {
public:
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts a joinable thread calling fn(arg). A stack size the platform
    // refuses (0, or below its minimum) leaves the default stack size.
    // False when the thread could not be created, or when a thread is still
    // attached (it would otherwise be lost without a join or detach).
    bool Run(void* (*fn)(void*), void* arg, unsigned int stackSize);
    // Waits for the attached thread to end and empties this object. False
    // without a thread, or when the wait fails (the thread stays attached).
    bool Join();
    // Lets the attached thread, if any, run on by itself; empties this object.
    void Detach();
    // Priorities are not changed on this platform.
    bool SetPriority(int priority);

    // Whether a thread is attached (started and not yet joined or detached).
    bool IsAttached() const { return m_attached; }
    pthread_t GetThreadID() const { return m_thread; }
    static pthread_t GetCurrentThreadID();

    // Entry of every thread: runs the start record's function, frees the
    // record and returns the function's result as the exit value.
    static void* ThreadProc(void* record);

private:
    pthread_t m_thread;
    bool m_attached;
};
