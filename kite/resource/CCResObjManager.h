// ResObjManager: the owner of all resource objects (ResObj) of one kind.
//
// It finds or makes the object for a path (a subclass's Create), starts loads
// for callers and routes each caller's completion to its listener, and
// releases objects nobody uses any more, spreading the work over frames:
//
//   AsyncLoad ─► load ended? ─yes─► deferred calls ─► next update calls them
//                  │ no
//                  └─► listener on the object; prepare / present / wait
//   ResObj::release ─► fast queue  (next update)
//                  └─► timed queue (due engine time; at most 6 a frame when
//                                   a delay memory is set)
//
// A listener of a load that has already ended is called at the next update,
// never from inside AsyncLoad, so callers never re-enter their own code.
// Handles and request ids start at 1 and are never reused.
//
// The engine clock and the process's memory use are read through sources the
// director installs (its frame clock, CCDevice::get_memory_usage); tests
// install their own. Without a source the clock is the installed Clock's
// wall time in milliseconds and the memory use reads as 0.
//
// Main thread only; no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kite/cocoa/CCObject.h"
#include "kite/resource/CCResObject.h"

namespace kite {

class ResObjManager : public CCObject {
public:
    // One listener call postponed to the next update. The part name is empty
    // for whole-resource loads; a manager that queues a part name holds the
    // part (SubReatin) first, and the delivery ends with SubRelease.
    struct DelayCallListner {
        ResObj::Listner* listener;
        ResObj* object;
        uint32_t request_id;
        std::string part_name;
    };

    static constexpr uint32_t kDefaultDelayReleaseTime = 5000;
    // With a delay memory set, a timed pass releases at most this many
    // objects, so that freeing textures and buffers does not stall a frame.
    static constexpr int kMaxReleasesPerPass = 6;
    // A timed pass after a pause longer than this may be skipped while
    // memory use is at most the delay memory.
    static constexpr uint32_t kMemoryGatePauseMillis = 1000;

    ResObjManager();
    // Destroys every object still held.
    ~ResObjManager() override;

    // Returns the existing object of the normalised name, or makes one: the
    // subclass object with the name and this manager, given
    // GetNextResourceHandle, retained and autoreleased, and AddResource'd.
    virtual ResObj* Create(const std::string& name) = 0;
    virtual void Load(ResObj* object, int flag) {
        (void)object;
        (void)flag;
    }
    virtual void Unload(ResObj* object) { (void)object; }
    // Runs after each timed-release pass.
    virtual void UpdateImple() {}
    // Frees the deferred listeners uncalled, then unloads and destroys every
    // object, whatever its reference count: references users still hold
    // must not be used afterwards.
    virtual void DestroyAll();
    virtual ResObj* GetByHandle(uint32_t handle);
    // Normalises the name; 0 when unknown.
    virtual uint32_t GetResourceHandleByName(const std::string& name);
    // The name as given; callers pass normalised names.
    virtual ResObj* GetByName(const std::string& name);

    uint32_t GetNextResourceHandle() { return ++m_last_handle; }
    uint32_t GetNextRequestId() { return ++m_last_request_id; }
    // An existing name keeps its first object.
    void AddResource(ResObj* object);
    // Forgets the object and gives back the manager's reference.
    void Remove(uint32_t handle);
    void Remove(const std::string& name);

    // Starts or joins the load of `name` for the listener (owned from now
    // on) and returns the request id under which the listener waits; the
    // object goes out through `object`. The latest caller's priority,
    // time-out and progress flag win.
    uint32_t AsyncLoad(const std::string& name, ResObj::Listner* listener, ResObj** object, uint16_t priority,
                       uint32_t loadTimeout, bool needNotifyLoadProgress);
    // Loads without a listener; an unloaded base object stays unloaded.
    ResObj* SyncLoad(const std::string& name);
    // Frees the listener of the request uncalled, also from inside another
    // listener's call; the load itself goes on.
    void CancelAsyncLoad(const std::string& name, uint32_t requestId);
    // False when the name is unknown or the object refuses.
    bool Reload(const std::string& name);

    void AddToFastReleaseQueue(ResObj* object);
    void AddToTimedReleaseQueue(ResObj* object, uint32_t dueTime);
    // Threshold in MB for timed releases; 0 = neither a gate nor a limit.
    void SetDelayMem(uint32_t megabytes) { m_delay_mem = megabytes; }
    uint32_t GetDelayMem() const { return m_delay_mem; }
    uint32_t GetDelayReleaseTime() const { return m_delay_release_time; }

    // Deferred calls, then the fast queue, then the timed queue.
    void update(float dt) override;

    // The engine clock in milliseconds, as objects and managers read it.
    static uint32_t GetEngTimeI();
    static void SetEngineTimeSource(std::function<uint32_t()> source);
    // The process's memory use in bytes.
    static void SetMemoryUsageSource(std::function<uint64_t()> source);
    // Forgets the memory gate's shared values (the last timed pass).
    static void ResetMemoryGate();

    // Queues a listener call for the next update, as AsyncLoad does for a
    // load that has ended; a part name must be held (SubReatin) already.
    void AddDelayCall(const DelayCallListner& call) { m_delay_calls.push_back(call); }

    size_t TimedQueueSizeForTest() const { return m_timed_release_queue.size(); }
    size_t ObjectCountForTest() const { return m_handle_map.size(); }

private:
    // Unloads or depresents by state mode, then Remove.
    void ReleaseStep(ResObj* object);
    void UpdateFastQueue();
    void UpdateTimedQueue();
    // Whether a gated pass runs now; records the pass when it does.
    bool PassMemoryGate(uint32_t now);
    // Whether the entry's object is to be released now.
    ResObj* DueObject(uint32_t dueTime, uint32_t handle);

    uint32_t m_last_handle = 0;
    std::map<std::string, ResObj*> m_name_map;
    // Holds the manager's one reference of each object.
    std::map<uint32_t, ResObj*> m_handle_map;
    std::set<uint32_t> m_fast_release_queue;
    // Due time to handle; equal due times in the order queued.
    std::multimap<uint32_t, uint32_t> m_timed_release_queue;
    std::vector<DelayCallListner> m_delay_calls;
    // The calls an update is making; null outside. A call cancelled or whose
    // object goes while they run is emptied there (listener and object
    // null), so that the update skips it.
    std::vector<DelayCallListner>* m_delivering = nullptr;
    uint32_t m_delay_release_time = kDefaultDelayReleaseTime;
    uint32_t m_last_request_id = 0;
    uint32_t m_delay_mem = 0;
};

}  // namespace kite
