// Deferred release.
//
// `autorelease` moves one reference of an object into the current pool; the
// pool gives it back (releases it) when it is drained. The director drains
// once per frame with CCPoolManager::pop. Pools nest: `push` opens a pool on
// top of the current one, `pop` drains it and returns to the one below; the
// bottom pool is only drained, never removed.
//
//   stack: [ bottom | ... | current ]    autorelease -> current
//
// Main thread only, with one exception: objects whose last reference is
// dropped on a worker thread (see CCObject::releaseAtomic) are queued here and
// deleted by the main thread at the next pop.
#pragma once

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

class CCAutoreleasePool : public CCObject {
public:
    CCAutoreleasePool();
    ~CCAutoreleasePool() override;

    // Appends an entry, counts it on the object and takes over one reference.
    void addObject(CCObject* pObject);
    // Takes out (without releasing) as many entries of the object as its pool
    // count says, as far as this pool holds them.
    void removeObject(CCObject* pObject);
    // Releases every entry once. Objects autoreleased while the pool drains
    // (by destructors) stay for the next drain.
    void clear();

    unsigned int count() const { return m_pEntries->count(); }

private:
    friend class CCPoolManager;
    // Removes up to `limit` entries of the object; answers how many it found.
    unsigned int removeEntries(CCObject* pObject, unsigned int limit);

    CCArray* m_pEntries;
    // Empty storage that the next drain swaps in (see clear); null while a
    // drain is using it.
    ccArray* m_pSpare;
};

class CCPoolManager {
public:
    static CCPoolManager* sharedPoolManager();
    static void purgePoolManager();

    CCPoolManager();
    ~CCPoolManager();

    // Drains every pool, bottom first.
    void finalize();
    void push();
    // Deletes the objects queued by worker threads, drains the current pool
    // and, when it is not the bottom one, removes it.
    void pop();
    // An object deleted directly leaves every pool on the stack, searched from
    // the top, up to its pool count.
    void removeObject(CCObject* pObject);
    void addObject(CCObject* pObject);
    // Pushes the first pool when there is none yet.
    CCAutoreleasePool* getCurReleasePool();

    unsigned int poolCount() const { return m_pPoolStack->count(); }

    // The end of an object whose last reference went away through
    // CCObject::releaseAtomic: deleted at once on the main thread (the thread
    // that created the manager) or while there is no manager; queued for the
    // next pop on any other thread.
    static void deleteOnMainThread(CCObject* pObject);

private:
    CCPoolManager(const CCPoolManager&) = delete;
    CCPoolManager& operator=(const CCPoolManager&) = delete;

    CCArray* m_pPoolStack;
    CCAutoreleasePool* m_pCurReleasePool;
};

}  // namespace kite
