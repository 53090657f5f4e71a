// Event: wakes a thread sleeping on it. It keeps no signalled state: Signal
// wakes one current waiter or nobody, so a signal given while nobody waits is
// lost, and a waiter may also wake without a signal. Users therefore always
// wait with a time limit and look at their own queue after every return; a
// lost signal costs a worker at most one wait.
//
// Deadlines are measured on the monotonic clock, so setting the system time
// neither shortens nor stretches a pending wait.
#pragma once

#include <pthread.h>

class Event {
public:
    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Waits with no time limit; returns true.
    bool Wait();
    // Waits at most `milliseconds`: 0 when woken (by Signal, or spuriously),
    // 1 when the time ran out, -1 on any other failure.
    int Wait(unsigned long milliseconds);
    // Wakes one waiting thread, if there is one; returns true.
    bool Signal();

private:
    pthread_cond_t m_cond;
    pthread_mutex_t m_mutex;
};
