// ResObj: the base of every loadable resource (csprite images, meshes,
// skeletons).
//
// One object stands for one normalised resource path. It asks the resource
// service for the file's bytes, keeps them as its raw stream, has its
// subclass turn them into engine objects ("presenting"), tells the callers
// waiting for it, and when only its owner's references are left hands itself
// to its manager for a fast or a timed release.
//
//   0 unloaded ─PrepareResAsync─► 1 preparing ─bytes─► 2 prepared ─Present─► 4 ok
//                                      │ failed                │ async  ▲     │
//                                      ▼                       ▼        │     │ Depresent
//                                 5 failed (stays)       3 presenting ──┘     ▼
//                                                         (or 5)          2 prepared
//   Unload: 1, 2, 3 and 4 go back to 0 with the raw stream freed.
//
// The base owns the state machine, the listeners, the raw stream and the
// release decision; a subclass supplies the presenting steps. Main thread
// only: the service's completion reaches the object from the service's
// main-thread delivery, and nothing here is locked.
//
// Depends on: the resource service (requests and aborts), the path tool, and
// the manager (ResObjManager) for releases and the engine clock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kite/cocoa/CCObject.h"
#include "kite/resource/ResRecords.h"

namespace kite {

class ByteBuffer;
class ResObjManager;

// Load states.
enum ResObjState {
    kResStateUnloaded = 0,
    kResStatePreparing = 1,
    kResStatePrepared = 2,
    kResStatePresenting = 3,
    kResStateOk = 4,
    kResStateFailed = 5,
};

// How an object is prepared and released.
enum ResObjStateMode {
    // Prepared through the resource service; released by unloading.
    kResModeNormal = 0,
    // The bytes were handed over directly; released by depresenting.
    kResModeEmbedded = 1,
    // Neither presented, depresented (unless forced) nor released.
    kResModeHeld = 2,
    // Prepared like mode 0, but only part of it is wanted (one animation).
    kResModePartial = 3,
};

// What happens when the last user lets go.
enum ResObjReleaseMode {
    kResReleaseFast = 0,
    kResReleaseTimed = 1,
    kResReleaseNever = 2,
};

class ResObj : public CCObject {
public:
    // The callback of one load. The object that receives a listener owns it
    // and ends its life with Free, exactly once, after at most one
    // OnPreparedCompleted.
    class Listner {
    public:
        virtual void OnPreparedCompleted(ResObj* object) = 0;
        virtual void Free() = 0;

    protected:
        ~Listner() = default;
    };

    static constexpr uint16_t kDefaultPriority = 0xFFDF;
    static constexpr uint32_t kNoLoadTimeout = 0xFFFFFFFFu;

    // The path is normalised. The delay release time is the manager's (none:
    // 0).
    ResObj(const char* path, ResObjManager* manager);
    // Unloads, and frees a raw stream that a failed load left behind.
    ~ResObj() override;

    // A plain release only gives back one reference; a subclass whose users'
    // releases must go through the release decision overrides it to call
    // release(false).
    using CCObject::release;
    void retain() override;
    // Gives back one reference, and asks the manager to release the object
    // once only the owner's references are left. Without force, a release of
    // the owner's own last reference is refused (assertion) and turned into
    // that request.
    virtual void release(bool force);

    // Presenting steps of the subclass; nothing in the base.
    // Builds the engine objects from the raw stream at once.
    virtual void PresentImpl() {}
    // Drops what presenting built; the raw stream stays.
    virtual void DepresentImpl() {}
    // Starts presenting elsewhere and returns; when done, sets the state to
    // ok or failed and calls NotifyLoadFinish (possibly inside this call).
    virtual void PresentImplAsync() {}
    // Stops an asynchronous presentation; its completion must not arrive.
    virtual void AbortPresentImpl() {}
    // Holds and lets go of a named part (an animation).
    virtual void SubReatin(const std::string& name) { (void)name; }
    virtual void SubRelease(const std::string& name) { (void)name; }
    // Whether a request for the whole object can be answered now with what
    // it holds. A request that cannot waits as a listener for a load in
    // flight, so an object whose load state stays presenting without one
    // (serving parts of itself) must answer here or start what it needs.
    virtual bool ReadyForWholeRequest() { return IsInAir(); }

    // From unloaded (modes 0 and 3): requests the bytes from the service.
    void PrepareResAsync();
    // Nothing in the base.
    void PrepareResSync() {}
    // Aborts a request in flight (listeners stay) and presents a prepared
    // object synchronously; an unloaded base object stays unloaded.
    void SyncLoad();
    // From prepared (not in mode 2): presents, synchronously or not.
    void Present();
    // From ok: back to prepared. In mode 2 only when forced.
    void Depresent(bool force);
    // Frees the listeners uncalled, stops what is in flight and frees the
    // raw stream. A failed object stays failed.
    void Unload();
    // Unload and prepare again; false in release mode 2.
    bool Reload();
    void NotifyLoadFinish() { CallLoadedListners(); }
    // Calls every listener registered so far, in ascending request-id order;
    // listeners added meanwhile wait for the next notification, and ones
    // removed meanwhile are not called.
    void CallLoadedListners();
    // Takes ownership of the listener.
    void AddLoadedListner(uint32_t requestId, Listner* listener);
    // Frees the listener of that id without calling it, also when it is
    // still waiting for its call in a notification under way.
    void RemoveLoadedListner(uint32_t requestId);
    // The service's completion.
    void _OnAsyncPrepareFinish(uint64_t handle, const ResLoadInfo& info);
    // Takes a copy of the bytes as the raw stream; prepared, embedded.
    void SetAsEmbeded(const void* bytes, uint32_t length);
    // Prepared, embedded; the subclass provides the content.
    void SetAsEmbededByFlag();
    void OnRefCountZero(bool force);

    bool IsOk() const { return m_state == kResStateOk; }
    bool IsError() const { return m_state == kResStateFailed; }
    // The load has ended, either way.
    bool IsInAir() const { return m_state == kResStateOk || m_state == kResStateFailed; }
    // Only the owner's references are left.
    bool IsFreeable() const { return retainCount() <= m_owner_ref_count; }
    void DetachFromManager() { m_manager = nullptr; }

    void SetResState(int32_t mode) { m_state_mode = mode; }
    int32_t GetResStateMode() const { return m_state_mode; }
    void SetHandle(uint32_t handle) { m_handle = handle; }
    uint32_t GetHandle() const { return m_handle; }
    std::string GetResName() const { return m_res_name; }
    int32_t GetCurrentState() const { return m_state; }
    void SetPriority(uint16_t priority) { m_priority = priority; }
    uint16_t GetPriority() const { return m_priority; }
    void SetLoadTimeout(uint32_t timeout) { m_load_timeout = timeout; }
    uint32_t GetLoadTimeout() const { return m_load_timeout; }
    void SetNeedNotifyLoadProgress(bool notify) { m_notify_progress = notify; }
    bool GetNeedNotifyLoadProgress() const { return m_notify_progress; }
    void SetDelayReleaseTime(uint32_t ms) { m_delay_release_time = ms; }
    uint32_t GetDelayReleaseTime() const { return m_delay_release_time; }
    uint32_t GetExpectReleaseTime() const { return m_expect_release_time; }
    int32_t GetReleaseMode() const { return m_release_mode; }
    uint32_t GetOwnerRefCount() const { return m_owner_ref_count; }
    ResObjManager* GetManager() const { return m_manager; }
    // The bytes as loaded; null when there are none.
    const ByteBuffer* GetOrgResStream() const { return m_org_res_stream; }

protected:
    void SetCurrentState(int32_t state) { m_state = state; }
    void SetReleaseMode(int32_t mode) { m_release_mode = mode; }
    void SetOwnerRefCount(uint32_t count) { m_owner_ref_count = count; }
    void SetPresentAsync(bool async) { m_present_async = async; }
    // Lets go of the bytes, keeping the listeners (Unload frees them), for
    // a subclass whose presentation fails and must still tell its callers.
    void FreeRawStream();

private:
    // Moves the listeners out first, so that the calls may add new ones.
    std::map<uint32_t, Listner*> TakeListners();

    std::string m_res_name;
    uint32_t m_handle = 0;
    int32_t m_state = kResStateUnloaded;
    ByteBuffer* m_org_res_stream = nullptr;
    int32_t m_state_mode = kResModeNormal;
    int32_t m_release_mode = kResReleaseTimed;
    uint64_t m_request_handle = 0;
    uint16_t m_priority = kDefaultPriority;
    std::map<uint32_t, Listner*> m_loaded_listners;
    // A notification under way: the listeners it has yet to call, and
    // whether the object went away during one of the calls.
    struct Notification {
        std::map<uint32_t, Listner*> pending;
        bool object_gone = false;
        Notification* outer = nullptr;
    };
    Notification* m_notifying = nullptr;
    uint32_t m_expect_release_time = 0;
    ResObjManager* m_manager;
    bool m_present_async = false;
    uint32_t m_delay_release_time;
    uint32_t m_load_timeout = kNoLoadTimeout;
    bool m_notify_progress = false;
    uint32_t m_owner_ref_count = 0;
};

}  // namespace kite
