#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/CCObjectCount.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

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

// The live count is kept per thread for the same reason: a relaxed atomic
// increment is still a locked instruction, and one in every constructor and
// destructor was most of a temporary's cost. Each thread adds to and takes
// from its own counter (a plain load and store; it may go below zero where
// objects made elsewhere die); CCLiveObjectCount adds up every thread's and
// those of the threads that ended.
struct LiveCounter {
    std::atomic<int64_t> count{0};
};

// Never destroyed: threads may end while statics are being destroyed.
struct LiveRegistry {
    std::mutex mutex;
    std::vector<LiveCounter*> counters;  // of the running threads
    int64_t ended = 0;                   // the sum of the ended threads'
};
LiveRegistry& Registry() {
    static LiveRegistry* registry = new LiveRegistry();
    return *registry;
}

// Joins the registry at the thread's first object, leaves it at its end.
struct LiveRegistration {
    LiveCounter counter;
    LiveRegistration();
    ~LiveRegistration();
};

thread_local LiveCounter* t_live = nullptr;
// Set once the thread's registration is gone: objects that die after it (in
// other thread-local destructors) count straight into the ended sum.
thread_local bool t_liveEnded = false;

LiveRegistration::LiveRegistration() {
    LiveRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.counters.push_back(&counter);
}

LiveRegistration::~LiveRegistration() {
    LiveRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.ended += counter.count.load(std::memory_order_relaxed);
    for (size_t i = 0; i < registry.counters.size(); ++i) {
        if (registry.counters[i] == &counter) {
            registry.counters[i] = registry.counters.back();
            registry.counters.pop_back();
            break;
        }
    }
    t_live = nullptr;
    t_liveEnded = true;
}

void CountLive(int64_t delta) {
    LiveCounter* counter = t_live;
    if (__builtin_expect(counter == nullptr, 0)) {
        if (t_liveEnded) {
            LiveRegistry& registry = Registry();
            std::lock_guard<std::mutex> lock(registry.mutex);
            registry.ended += delta;
            return;
        }
        static thread_local LiveRegistration registration;
        t_live = counter = &registration.counter;
    }
    // Only this thread writes its counter; readers load it whole.
    counter->count.store(counter->count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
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
    : m_uObjectId(NextObjectId()), m_nScriptId(0), m_uReference(1), m_uPoolEntries(0), m_uScriptReferences(0) {
    CountLive(1);
}

CCObject::CCObject(const CCObject&) : CCObject() {}

CCObject::~CCObject() {
    CountLive(-1);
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

unsigned int CCLiveObjectCount() {
    LiveRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    int64_t live = registry.ended;
    for (const LiveCounter* counter : registry.counters) live += counter->count.load(std::memory_order_relaxed);
    return static_cast<unsigned int>(live);
}

void CCObject::setObjectIdCounterForTest(uint32_t lastIssuedId) {
    uObjectCount.store(lastIssuedId, std::memory_order_relaxed);
    // The calling thread's next id comes from the counter; other threads
    // finish the blocks they hold.
    t_idsLeft = 0;
}

}  // namespace kite
