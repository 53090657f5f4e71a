/*
 * Thread starts a native thread by handing a heap StartRecord with the function and argument to
 * ThreadProc, which frees it before calling the function. m_attached tracks whether a join or
 * detach is still owed, and Join and Detach clear it.
 */
#include "enginesrc/common/platform/thread/thread.h"

#include <new>

namespace {
// Owned by the new thread once it runs; freed by Run when creation fails.
struct StartRecord {
    void* (*fn)(void*);
    void* arg;
};
}  // namespace

Thread::Thread() : m_thread(), m_attached(false) {}

Thread::~Thread() { Detach(); }

bool Thread::Run(void* (*fn)(void*), void* arg, unsigned int stackSize) {
    if (m_attached || !fn) return false;
    // nothrow new yields null instead of throwing, so an allocation failure is reported as false.
    auto* record = new (std::nothrow) StartRecord{fn, arg};
    if (!record) return false;

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete record;
        return false;
    }
    // A refused size (0, below the minimum) keeps the default; not an error.
    pthread_attr_setstacksize(&attr, stackSize);
    int rc = pthread_create(&m_thread, &attr, &Thread::ThreadProc, record);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete record;
        return false;
    }
    m_attached = true;
    return true;
}

bool Thread::Join() {
    if (!m_attached) return false;
    if (pthread_join(m_thread, nullptr) != 0) return false;
    m_attached = false;
    return true;
}

void Thread::Detach() {
    if (!m_attached) return;
    pthread_detach(m_thread);
    m_attached = false;
}

bool Thread::SetPriority(int) { return false; }

pthread_t Thread::GetCurrentThreadID() { return pthread_self(); }

void* Thread::ThreadProc(void* record) {
    auto* start = static_cast<StartRecord*>(record);
    void* (*fn)(void*) = start->fn;
    void* arg = start->arg;
    // Freed before fn runs, so the record does not outlive a function that never returns.
    delete start;
    return fn(arg);
}
