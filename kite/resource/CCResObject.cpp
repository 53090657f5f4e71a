#include "kite/resource/CCResObject.h"

#include <cstdlib>
#include <utility>

#include "kite/platform/CCCommon.h"
#include "kite/resource/ByteBuffer.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/pathtool.h"

namespace kite {

namespace {

// The object's link to the resource service. Nothing is parsed on the
// worker: presenting happens on the main thread, from the completion.
class ResLoadCallback final : public IResourceLoadListner {
public:
    explicit ResLoadCallback(ResObj* object) : m_object(object) {}

    void ParserResource(ResLoadInfo& info) override { (void)info; }
    void OperationCompleted(uint64_t handle, ResLoadInfo& info) override {
        m_object->_OnAsyncPrepareFinish(handle, info);
    }
    void Free() override { delete this; }

private:
    // Not held: an object that goes away while preparing aborts its request
    // first, so the service frees this callback without completing it.
    ResObj* m_object;
};

}  // namespace

ResObj::ResObj(const char* path, ResObjManager* manager)
    : m_res_name(PathTool::NormalizePath(path)),
      m_manager(manager),
      m_delay_release_time(manager ? manager->GetDelayReleaseTime() : 0) {}

ResObj::~ResObj() {
    // Gone from inside a listener's call: the listeners still waiting in
    // that notification (and in any it runs within) end uncalled.
    for (Notification* n = m_notifying; n; n = n->outer) {
        n->object_gone = true;
        for (auto& entry : n->pending) entry.second->Free();
        n->pending.clear();
    }
    m_notifying = nullptr;
    Unload();
    // A failed object keeps the bytes its presentation failed on, and Unload
    // leaves a failed object alone; this is their last chance to be freed.
    FreeRawStream();
    m_manager = nullptr;
}

void ResObj::retain() { CCObject::retain(); }

void ResObj::release(bool force) {
    if (!force && m_owner_ref_count == 1 && retainCount() <= 1) {
        KITE_ASSERT(retainCount() > 1, ("ResObj::release error " + m_res_name).c_str());
        OnRefCountZero(false);
        return;
    }
    // The base release deletes the object when this is the last reference.
    const unsigned int before = retainCount();
    CCObject::release();
    if (before > 1 && before - 1 <= m_owner_ref_count) OnRefCountZero(false);
}

void ResObj::PrepareResAsync() {
    if (m_state != kResStateUnloaded) return;
    if (m_state_mode != kResModeNormal && m_state_mode != kResModePartial) return;
    m_request_handle = ResService::sharedResService()->RequestAsyncLoad(
        m_res_name.c_str(), new ResLoadCallback(this), m_priority, RES_REQUEST_LOCAL, 0, "");
    m_state = kResStatePreparing;
}

void ResObj::SyncLoad() {
    if (m_state == kResStatePreparing) {
        if (g_sharedResService) g_sharedResService->AbortAsyncLoad(m_request_handle);
        m_state = kResStateUnloaded;
    }
    PrepareResSync();
    if (m_state == kResStatePrepared) {
        m_present_async = false;
        Present();
    }
}

void ResObj::Present() {
    if (m_state != kResStatePrepared || m_state_mode == kResModeHeld) return;
    if (m_present_async) {
        m_state = kResStatePresenting;
        PresentImplAsync();
        return;
    }
    PresentImpl();
    m_state = kResStateOk;
    NotifyLoadFinish();
}

void ResObj::Depresent(bool force) {
    if (m_state != kResStateOk) return;
    if (m_state_mode == kResModeHeld && !force) return;
    DepresentImpl();
    m_state = kResStatePrepared;
}

void ResObj::Unload() {
    for (auto& entry : TakeListners()) entry.second->Free();
    if (m_state == kResStateUnloaded || m_state == kResStateFailed) return;
    switch (m_state) {
        case kResStateOk:
            Depresent(true);
            break;
        case kResStatePreparing:
            if (g_sharedResService) g_sharedResService->AbortAsyncLoad(m_request_handle);
            break;
        case kResStatePresenting:
            AbortPresentImpl();
            break;
        default:
            break;
    }
    FreeRawStream();
    m_state = kResStateUnloaded;
}

bool ResObj::Reload() {
    if (m_release_mode == kResReleaseNever) return false;
    Unload();
    PrepareResAsync();
    return true;
}

void ResObj::CallLoadedListners() {
    // A listener may cancel another caller's load of this object (a caller
    // that goes away from inside this notification): the rest is kept where
    // RemoveLoadedListner finds it, and each listener is taken out just
    // before its call. A listener may also drop the object's last
    // reference; the object then marks the notification, and nothing here
    // touches it again.
    Notification notification;
    notification.pending = TakeListners();
    notification.outer = m_notifying;
    // The object points at this frame only while it lasts: either it is
    // restored below, or the object is gone and nothing reads it again.
    // The optimiser cannot see the second case and warns of the first.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    m_notifying = &notification;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    while (!notification.object_gone && !notification.pending.empty()) {
        Listner* listener = notification.pending.begin()->second;
        notification.pending.erase(notification.pending.begin());
        listener->OnPreparedCompleted(this);
        listener->Free();
    }
    if (!notification.object_gone) m_notifying = notification.outer;
}

void ResObj::AddLoadedListner(uint32_t requestId, Listner* listener) {
    if (!listener) return;
    auto inserted = m_loaded_listners.emplace(requestId, listener);
    if (!inserted.second) {
        // A request id names one listener; a second one would be lost.
        CCLog(kLogError, "ResObj::AddLoadedListner: request id %u is taken on %s", requestId, m_res_name.c_str());
        listener->Free();
    }
}

void ResObj::RemoveLoadedListner(uint32_t requestId) {
    std::map<uint32_t, Listner*>* owner = &m_loaded_listners;
    auto found = owner->find(requestId);
    if (found == owner->end() && m_notifying) {
        owner = &m_notifying->pending;
        found = owner->find(requestId);
    }
    if (found == owner->end()) return;
    Listner* listener = found->second;
    owner->erase(found);
    listener->Free();
}

void ResObj::_OnAsyncPrepareFinish(uint64_t handle, const ResLoadInfo& info) {
    (void)handle;
    if (m_state != kResStatePreparing) return;
    if (info.load_result != kResLoadOk) {
        m_state = kResStateFailed;
        NotifyLoadFinish();
        return;
    }
    FreeRawStream();
    const uint32_t length = info.data_len > 0 ? static_cast<uint32_t>(info.data_len) : 0;
    m_org_res_stream = new ByteBuffer(length);
    if (info.data) m_org_res_stream->append(info.data, length);
    m_state = kResStatePrepared;
    Present();
}

void ResObj::SetAsEmbeded(const void* bytes, uint32_t length) {
    Unload();
    m_state_mode = kResModeEmbedded;
    FreeRawStream();
    m_org_res_stream = new ByteBuffer(length);
    if (bytes) m_org_res_stream->append(bytes, length);
    m_state = kResStatePrepared;
}

void ResObj::SetAsEmbededByFlag() {
    Unload();
    m_state_mode = kResModeEmbedded;
    m_state = kResStatePrepared;
}

void ResObj::OnRefCountZero(bool force) {
    if (!m_manager) return;
    if (m_release_mode == kResReleaseFast || force) {
        m_manager->AddToFastReleaseQueue(this);
    } else if (m_release_mode == kResReleaseTimed) {
        m_expect_release_time =
            ResObjManager::GetEngTimeI() + m_delay_release_time + static_cast<uint32_t>(std::rand() % 1000);
        m_manager->AddToTimedReleaseQueue(this, m_expect_release_time);
    }
}

void ResObj::FreeRawStream() {
    delete m_org_res_stream;
    m_org_res_stream = nullptr;
}

std::map<uint32_t, ResObj::Listner*> ResObj::TakeListners() {
    std::map<uint32_t, Listner*> taken;
    taken.swap(m_loaded_listners);
    return taken;
}

}  // namespace kite
