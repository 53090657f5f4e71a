/*
 * Event pairs a condition variable with its own mutex. Waits hold the mutex only around the wait,
 * and Signal wakes a waiter without taking it.
 */
#include "enginesrc/common/platform/thread/event.h"

#include <errno.h>

#include "enginesrc/common/platform/thread/event_deadline.h"

Event::Event() {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Must come before pthread_cond_init, because the timed wait's deadline is computed on
    // CLOCK_MONOTONIC too.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
    pthread_mutex_init(&m_mutex, nullptr);
}

Event::~Event() {
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

bool Event::Wait() {
    pthread_mutex_lock(&m_mutex);
    pthread_cond_wait(&m_cond, &m_mutex);
    pthread_mutex_unlock(&m_mutex);
    return true;
}

int Event::Wait(unsigned long milliseconds) {
    pthread_mutex_lock(&m_mutex);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const timespec deadline = EventDeadline(now, milliseconds);
    int rc = pthread_cond_timedwait(&m_cond, &m_mutex, &deadline);
    pthread_mutex_unlock(&m_mutex);
    if (rc == 0) return 0;
    // Any other error code from the timed wait, such as an invalid deadline, gives -1.
    return rc == ETIMEDOUT ? 1 : -1;
}

bool Event::Signal() {
    pthread_cond_signal(&m_cond);
    return true;
}
