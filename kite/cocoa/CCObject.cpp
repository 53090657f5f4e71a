#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/CCObjectCount.h"

#include <atomic>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {

namespace {
// The last id handed out to any thread. Every object takes an id, temporary
// points and sizes by the million included, and objects are built on worker
// threads too: a shared atomic increment on each would cost a locked
// instruction (and, with several threads, a contended cache line) per
// temporary. So each thread takes a block of kIdBlock ids at a time and hands
// them out one by one; ids stay unique, and on one thread they still follow
// each other by one for as long as no other thread takes a block meanwhile.
std::atomic<uint32_t> uObjectCount{0};
std::atomic<uint32_t> uLiveObjects{0};
const uint32_t kIdBlock = 4096;

// This thread's block: the last id handed out and how many are left.
thread_local uint32_t t_lastId = 0;
thread_local uint32_t t_idsLeft = 0;
uint32_t NextObjectId() {
    for (;;) {
        if (t_idsLeft == 0) {
            // Relaxed is enough: only uniqueness matters.
            t_lastId = uObjectCount.fetch_add(kIdBlock, std::memory_order_relaxed);
            t_idsLeft = kIdBlock;
        }
        --t_idsLeft;
        // 0 means "unbound" to the script host; after 4294967295 comes 1.
        if (++t_lastId != 0) return t_lastId;
    }
}

void ReportZeroCount() {
    CCLog(kLogError, "assertion failed:(%s) %s", "m_uReference > 0",
          "reference count should greater than 0");
}
}  // namespace

CCObject* CCCopying::copyWithZone(CCZone* pZone) {
    (void)pZone;
    KITE_ASSERT(0, "not implement");
    return nullptr;
}

CCObject::CCObject()
    : m_uObjectId(NextObjectId()), m_nScriptId(0), m_uReference(1), m_uPoolEntries(0) {
    uLiveObjects.fetch_add(1, std::memory_order_relaxed);
}

CCObject::CCObject(const CCObject&) : CCObject() {}

CCObject::~CCObject() {
    uLiveObjects.fetch_sub(1, std::memory_order_relaxed);
    // Leaving the pools first makes a direct delete of an autoreleased object
    // safe: no pool keeps a pointer to it.
    if (m_uPoolEntries > 0) CCPoolManager::sharedPoolManager()->removeObject(this);

    // Objects die by the million (points, sizes): an unbound object under an
    // engine that is not type 2 costs two loads and no call.
    CCScriptEngineManager* manager = CCScriptEngineManager::s_pSharedScriptEngineManager;
    if (manager && manager->m_pScriptEngine &&
        (m_nScriptId != 0 || manager->m_nScriptType == 2)) {
        manager->m_pScriptEngine->removeScriptObjectByCCObject(this);
    }
}

void CCObject::retain() {
    if (!KITE_ASSERT(m_uReference > 0, "reference count should greater than 0")) return;
    ++m_uReference;
}

void CCObject::release() {
    // A count of 0 means the object is already dead: report and touch nothing.
    if (!KITE_ASSERT(m_uReference > 0, "reference count should greater than 0")) return;
    if (--m_uReference == 0) delete this;
}

void CCObject::retainAtomic() {
    if (__atomic_load_n(&m_uReference, __ATOMIC_RELAXED) == 0) {
        ReportZeroCount();
        return;
    }
    // Taking a reference needs no ordering: the caller already holds one.
    __atomic_add_fetch(&m_uReference, 1, __ATOMIC_RELAXED);
}

void CCObject::releaseAtomic() {
    if (__atomic_load_n(&m_uReference, __ATOMIC_RELAXED) == 0) {
        ReportZeroCount();
        return;
    }
    // Release ordering publishes this thread's writes to whoever drops the
    // last reference; acquire makes that thread see them before destroying.
    if (__atomic_sub_fetch(&m_uReference, 1, __ATOMIC_ACQ_REL) == 0)
        CCPoolManager::deleteOnMainThread(this);
}

CCObject* CCObject::autorelease() {
    CCPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

CCObject* CCObject::copy() { return copyWithZone(nullptr); }

CCObject* CCObject::clone(CCObject* pTarget) {
    if (!pTarget) KITE_ASSERT(false, "clone is not implemented in CCObject");
    return pTarget;
}

bool CCObject::isEqual(const CCObject* pObject) { return this == pObject; }

unsigned int CCLiveObjectCount() { return uLiveObjects.load(std::memory_order_relaxed); }

void CCObject::setObjectIdCounterForTest(uint32_t lastIssuedId) {
    uObjectCount.store(lastIssuedId, std::memory_order_relaxed);
    // The calling thread's next id comes from the counter; other threads
    // finish the blocks they hold.
    t_idsLeft = 0;
}

}  // namespace kite
