#include "kite/cocoa/CCAutoreleasePool.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

CCPoolManager* s_pPoolManager = nullptr;

// Objects whose last reference was dropped on a worker thread. Their
// destructors reach the pools and the script engine, which belong to the main
// thread, so they wait here for the next pop.
struct DeferredDeletes {
    std::mutex mutex;
    // The thread that created the pool manager; no thread while there is no
    // manager. Guarded by `mutex`.
    std::thread::id mainThread;
    std::vector<CCObject*> objects;  // guarded by `mutex`
    // Lets pop skip the lock in the usual frame where nothing was queued.
    std::atomic<bool> pending{false};
};

DeferredDeletes& Deferred() {
    // Never destroyed: a worker may drop a reference while the process exits.
    static DeferredDeletes* deferred = new DeferredDeletes();
    return *deferred;
}

void DeleteDeferredObjects() {
    DeferredDeletes& d = Deferred();
    if (!d.pending.load(std::memory_order_acquire)) return;
    std::vector<CCObject*> objects;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        objects.swap(d.objects);
        d.pending.store(false, std::memory_order_relaxed);
    }
    for (CCObject* object : objects) delete object;
}

}  // namespace

// ---- CCAutoreleasePool ----------------------------------------------------

CCAutoreleasePool::CCAutoreleasePool() : m_pEntries(new CCArray(1)), m_pSpare(nullptr) {}

CCAutoreleasePool::~CCAutoreleasePool() {
    m_pEntries->release();
    ccArrayFree(m_pSpare);
}

void CCAutoreleasePool::addObject(CCObject* pObject) {
    if (!KITE_ASSERT(pObject != NULL, "Invalid parameter!")) return;
    m_pEntries->addObject(pObject);
    KITE_ASSERT(pObject->m_uReference > 1, "reference count should be greater than 1");
    ++pObject->m_uPoolEntries;
    pObject->release();
}

unsigned int CCAutoreleasePool::removeEntries(CCObject* pObject, unsigned int limit) {
    unsigned int found = 0;
    while (found < limit) {
        unsigned int index = ccArrayGetIndexOfObject(m_pEntries->data, pObject);
        if (index == kCCNotFound) break;
        ccArrayRemoveObjectAtIndex(m_pEntries->data, index, false);
        ++found;
    }
    return found;
}

void CCAutoreleasePool::removeObject(CCObject* pObject) {
    pObject->m_uPoolEntries -= removeEntries(pObject, pObject->m_uPoolEntries);
}

void CCAutoreleasePool::clear() {
    ccArray* entries = m_pEntries->data;
    if (entries->num == 0) return;

    // Count the entries off first, so that an object destroyed by one of the
    // releases below does not look for itself in this pool.
    for (unsigned int i = entries->num; i-- > 0;) --entries->arr[i]->m_uPoolEntries;

    // Detach the entries before releasing them: a destructor that autoreleases
    // puts its object into the other storage, where it waits for the next
    // drain with a correct pool count, and a destructor that deletes another
    // pooled object directly cannot find (and shift) the entries being
    // released. The two storages take turns, so a steady frame allocates
    // nothing.
    ccArray* fresh = m_pSpare ? m_pSpare : ccArrayNew(entries->max);
    m_pSpare = nullptr;
    m_pEntries->data = fresh;
    ccArrayRemoveAllObjects(entries);  // releases from the last entry to the first
    if (m_pSpare)
        ccArrayFree(entries);  // a drain of this pool ran inside a destructor
    else
        m_pSpare = entries;
}

// ---- CCPoolManager --------------------------------------------------------

CCPoolManager* CCPoolManager::sharedPoolManager() {
    if (!s_pPoolManager) {
        s_pPoolManager = new CCPoolManager();
        DeferredDeletes& d = Deferred();
        std::lock_guard<std::mutex> lock(d.mutex);
        d.mainThread = std::this_thread::get_id();
    }
    return s_pPoolManager;
}

void CCPoolManager::purgePoolManager() {
    if (!s_pPoolManager) return;
    {
        // From here on, a last release on a worker deletes where it happens.
        DeferredDeletes& d = Deferred();
        std::lock_guard<std::mutex> lock(d.mutex);
        d.mainThread = std::thread::id();
    }
    DeleteDeferredObjects();
    delete s_pPoolManager;
    s_pPoolManager = nullptr;
}

void CCPoolManager::deleteOnMainThread(CCObject* pObject) {
    DeferredDeletes& d = Deferred();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.mainThread != std::thread::id() && d.mainThread != std::this_thread::get_id()) {
            d.objects.push_back(pObject);
            d.pending.store(true, std::memory_order_release);
            return;
        }
    }
    delete pObject;
}

CCPoolManager::CCPoolManager() : m_pPoolStack(new CCArray(1)), m_pCurReleasePool(nullptr) {}

CCPoolManager::~CCPoolManager() {
    finalize();
    m_pCurReleasePool = nullptr;
    if (m_pPoolStack->count() > 0) m_pPoolStack->removeObjectAtIndex(0);
    m_pPoolStack->release();
}

void CCPoolManager::finalize() {
    for (CCObject* pool : *m_pPoolStack) static_cast<CCAutoreleasePool*>(pool)->clear();
}

void CCPoolManager::push() {
    CCAutoreleasePool* pPool = new CCAutoreleasePool();
    m_pCurReleasePool = pPool;
    m_pPoolStack->addObject(pPool);
    pPool->release();  // the stack owns it now
}

void CCPoolManager::pop() {
    DeleteDeferredObjects();
    if (!m_pCurReleasePool) return;

    const unsigned int depth = m_pPoolStack->count();
    m_pCurReleasePool->clear();
    if (depth > 1) {
        // This pool is about to go: whatever destructors autoreleased into it
        // while it drained is drained too, not dropped with uneven counts.
        while (m_pCurReleasePool->count() > 0) m_pCurReleasePool->clear();
        m_pPoolStack->removeObjectAtIndex(depth - 1);
        m_pCurReleasePool =
            static_cast<CCAutoreleasePool*>(m_pPoolStack->objectAtIndex(depth - 2));
    }
}

CCAutoreleasePool* CCPoolManager::getCurReleasePool() {
    if (!m_pCurReleasePool) push();
    KITE_ASSERT(m_pCurReleasePool, "current auto release pool should not be null");
    return m_pCurReleasePool;
}

void CCPoolManager::addObject(CCObject* pObject) { getCurReleasePool()->addObject(pObject); }

void CCPoolManager::removeObject(CCObject* pObject) {
    if (!KITE_ASSERT(m_pCurReleasePool, "current auto release pool should not be null")) return;
    for (unsigned int i = m_pPoolStack->count(); i-- > 0 && pObject->m_uPoolEntries > 0;) {
        auto* pool = static_cast<CCAutoreleasePool*>(m_pPoolStack->data->arr[i]);
        pObject->m_uPoolEntries -= pool->removeEntries(pObject, pObject->m_uPoolEntries);
    }
}

}  // namespace kite
