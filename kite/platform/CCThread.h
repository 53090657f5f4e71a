// CCThread: the autorelease pool of a worker thread. Every worker keeps one
// on its stack from its first statement to its return: it makes the pool at
// the start (createAutoreleasePool) and its destruction releases the pool and
// whatever the thread autoreleased into it. Linux has no platform autorelease
// pools, so here both do nothing; the workers still follow the pattern so a
// platform that needs the pool gets it.
//
// CCLock: a lock whose operations do nothing; nothing calls it.
#pragma once

namespace kite {

class CCThread {
public:
    CCThread();
    ~CCThread();
    CCThread(const CCThread&) = delete;
    CCThread& operator=(const CCThread&) = delete;

    // A second call keeps only the newest pool.
    void createAutoreleasePool();

private:
    void* m_pAutoreasePool;
};

class CCLock {
public:
    CCLock();
    ~CCLock();
    void lock();
    void unlock();
};

}  // namespace kite
