// CCObject: the reference-counted base of every engine object.
//
// Each object carries a process-wide id, a script id (0 until the script host
// binds it), a reference count and the number of entries it has in autorelease
// pools. `retain`/`release` are plain and main-thread only; the few classes
// whose objects travel between threads (the HTTP request and response)
// override them with `retainAtomic`/`releaseAtomic`, which never destroy an
// object on a worker: the last release there hands it to the main thread,
// which deletes it at the next pool drain.
//
// A third count, of the references a script holds, is kept for the script
// bindings alone: the engine itself never reads or writes it.
//
// Destruction first takes the object out of the autorelease pools (so deleting
// an autoreleased object directly is safe), then tells the installed script
// engine, when the object is bound to a script value or the engine wants to
// hear of every object (script type 2).
//
// Depends on: the pools (CCAutoreleasePool.h), the script engine manager
// (kite/script_support) and the engine log.
#pragma once

#include <cstdint>

namespace kite {

class CCObject;
class CCZone;
class CCAutoreleasePool;
class CCPoolManager;

// The copy protocol: one operation, which a class with its own copy overrides.
class CCCopying {
public:
    // Default: reports "not implement" and returns null.
    virtual CCObject* copyWithZone(CCZone* pZone);
};

// Passed down a chain of `copyWithZone` calls so that every class of the chain
// copies its share of the state into the one target object.
class CCZone {
public:
    explicit CCZone(CCObject* pObject = nullptr) : m_pCopyTarget(pObject) {}
    CCObject* m_pCopyTarget;
};

class CCObject : public CCCopying {
public:
    // Unique id from the process-wide counter (never 0): each thread takes
    // its ids in blocks, so ids on one thread follow each other by one while
    // no other thread takes a block in between.
    unsigned int m_uObjectId;
    // The script host writes the object's id here when it binds the object.
    int m_nScriptId;

    CCObject();
    // A copy is a new object: new id, count 1, no pool entries, no script id,
    // no script references.
    CCObject(const CCObject&);
    // Assignment copies nothing of the object's identity or counts.
    CCObject& operator=(const CCObject&) { return *this; }
    virtual ~CCObject();

    virtual void release();
    virtual void retain();
    // Hands the caller's reference to the current autorelease pool.
    CCObject* autorelease();
    // `copyWithZone(nullptr)`: a new object owned by the caller, or null when
    // the class cannot copy itself.
    CCObject* copy();
    bool isSingleReference() const { return m_uReference == 1; }
    unsigned int retainCount() const { return m_uReference; }
    // How many of the references are entries in autorelease pools, which the
    // pools give back when they drain.
    unsigned int poolEntryCount() const { return m_uPoolEntries; }

    // How many of the references a script holds: those it took with retain
    // and those a constructor or a copy handed it. Only the script bindings
    // keep this count, so that a script's release or autorelease gives up a
    // reference of its own and never one the engine holds. A copy or a clone
    // starts at 0 (the count belongs to one object, not to its settings).
    unsigned int scriptReferenceCount() const { return m_uScriptReferences; }
    void addScriptReference() { ++m_uScriptReferences; }
    // Takes one of the script's references back: false, and nothing changed,
    // when the script holds none.
    bool takeScriptReference() {
        if (m_uScriptReferences == 0) return false;
        --m_uScriptReferences;
        return true;
    }

    // Copies this object's settings onto the target and returns it. The base
    // copies nothing; with a null target it reports and returns null.
    virtual CCObject* clone(CCObject* pTarget);
    // Default: identity.
    virtual bool isEqual(const CCObject* pObject);
    virtual void update(float dt) { (void)dt; }

    // Test hook: sets the id counter to the last id handed out, so that the
    // wrap-around can be reached without creating 2^32 objects; the calling
    // thread's next object takes the next id.
    static void setObjectIdCounterForTest(uint32_t lastIssuedId);

protected:
    // Thread-safe forms of retain/release for classes whose objects are
    // retained and released on two threads. They work on the same count and
    // report the same assertion. A release that reaches 0 off the main thread
    // (the thread that created the pool manager) queues the object; the main
    // thread deletes it at the next CCPoolManager::pop.
    void retainAtomic();
    void releaseAtomic();

    unsigned int m_uReference;
    unsigned int m_uPoolEntries;
    unsigned int m_uScriptReferences;

    friend class CCAutoreleasePool;
    friend class CCPoolManager;
};

}  // namespace kite
