#include "kite/resource/CCResObjManager.h"

#include <iterator>
#include <utility>

#include "kite/platform/CCCommon.h"
#include "kite/resource/pathtool.h"
#include "kite/support/CCTime.h"

namespace kite {

namespace {

std::function<uint32_t()>& EngineTimeSource() {
    static std::function<uint32_t()> source;
    return source;
}

std::function<uint64_t()>& MemoryUsageSource() {
    static std::function<uint64_t()> source;
    return source;
}

// Shared by every manager: when the last gated timed pass ran, and whether
// memory use was at most its manager's threshold then.
struct MemoryGate {
    bool passed = false;
    uint32_t last_pass = 0;
    bool memory_low = false;
};

MemoryGate& Gate() {
    static MemoryGate gate;
    return gate;
}

}  // namespace

uint32_t ResObjManager::GetEngTimeI() {
    if (EngineTimeSource()) return EngineTimeSource()();
    cc_timeval now;
    CCTime::gettimeofdayKite(&now, nullptr);
    return static_cast<uint32_t>(static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000);
}

void ResObjManager::SetEngineTimeSource(std::function<uint32_t()> source) { EngineTimeSource() = std::move(source); }

void ResObjManager::SetMemoryUsageSource(std::function<uint64_t()> source) { MemoryUsageSource() = std::move(source); }

void ResObjManager::ResetMemoryGate() { Gate() = MemoryGate(); }

ResObjManager::ResObjManager() = default;

ResObjManager::~ResObjManager() { DestroyAll(); }

ResObj* ResObjManager::GetByHandle(uint32_t handle) {
    auto found = m_handle_map.find(handle);
    return found == m_handle_map.end() ? nullptr : found->second;
}

uint32_t ResObjManager::GetResourceHandleByName(const std::string& name) {
    ResObj* object = GetByName(PathTool::NormalizePath(name));
    return object ? object->GetHandle() : 0;
}

ResObj* ResObjManager::GetByName(const std::string& name) {
    auto found = m_name_map.find(name);
    return found == m_name_map.end() ? nullptr : found->second;
}

void ResObjManager::AddResource(ResObj* object) {
    if (!object) return;
    m_name_map.emplace(object->GetResName(), object);
    m_handle_map.emplace(object->GetHandle(), object);
}

void ResObjManager::Remove(uint32_t handle) {
    auto found = m_handle_map.find(handle);
    if (found == m_handle_map.end()) return;
    ResObj* object = found->second;
    object->DetachFromManager();
    m_handle_map.erase(found);
    auto named = m_name_map.find(object->GetResName());
    if (named != m_name_map.end() && named->second == object) m_name_map.erase(named);
    // A deferred call must not outlive its object: it ends uncalled.
    for (auto it = m_delay_calls.begin(); it != m_delay_calls.end();) {
        if (it->object != object) {
            ++it;
            continue;
        }
        DelayCallListner call = std::move(*it);
        it = m_delay_calls.erase(it);
        if (call.listener) call.listener->Free();
        object->SubRelease(call.part_name);
    }
    if (m_delivering) {
        for (DelayCallListner& call : *m_delivering) {
            if (call.object != object) continue;
            ResObj::Listner* listener = call.listener;
            call.listener = nullptr;
            call.object = nullptr;
            if (!listener) continue;  // made or under way: it ends without SubRelease
            listener->Free();
            object->SubRelease(call.part_name);
        }
    }
    object->release(true);
}

void ResObjManager::Remove(const std::string& name) {
    ResObj* object = GetByName(PathTool::NormalizePath(name));
    if (object) Remove(object->GetHandle());
}

uint32_t ResObjManager::AsyncLoad(const std::string& name, ResObj::Listner* listener, ResObj** out,
                                  uint16_t priority, uint32_t loadTimeout, bool needNotifyLoadProgress) {
    const uint32_t requestId = GetNextRequestId();
    ResObj* object = Create(PathTool::NormalizePath(name));
    if (out) *out = object;
    if (!object) {
        CCLog(kLogError, "ResObjManager::AsyncLoad: no object for %s", name.c_str());
        if (listener) listener->Free();
        return requestId;
    }
    object->SetPriority(priority);
    object->SetLoadTimeout(loadTimeout);
    object->SetNeedNotifyLoadProgress(needNotifyLoadProgress);

    // A prepared object presents before the listener joins: a synchronous
    // presentation ends the load inside this call, and the listener must
    // then wait for the next update like any other of an ended load.
    if (object->GetCurrentState() == kResStatePrepared) object->Present();
    if (object->ReadyForWholeRequest()) {
        if (listener) m_delay_calls.push_back({listener, object, requestId, std::string()});
        return requestId;
    }
    object->AddLoadedListner(requestId, listener);
    if (object->GetCurrentState() == kResStateUnloaded) object->PrepareResAsync();
    return requestId;
}

ResObj* ResObjManager::SyncLoad(const std::string& name) {
    ResObj* object = Create(PathTool::NormalizePath(name));
    if (!object) return nullptr;
    if (object->IsInAir()) {
        object->Present();
    } else {
        object->SyncLoad();
    }
    return object;
}

void ResObjManager::CancelAsyncLoad(const std::string& name, uint32_t requestId) {
    ResObj* object = GetByName(PathTool::NormalizePath(name));
    for (auto it = m_delay_calls.begin(); it != m_delay_calls.end(); ++it) {
        if (it->request_id != requestId || it->object != object) continue;
        DelayCallListner call = std::move(*it);
        m_delay_calls.erase(it);
        if (call.listener) call.listener->Free();
        call.object->SubRelease(call.part_name);
        return;
    }
    if (m_delivering) {
        for (DelayCallListner& call : *m_delivering) {
            if (!call.listener || call.request_id != requestId || call.object != object) continue;
            ResObj::Listner* listener = call.listener;
            call.listener = nullptr;
            listener->Free();
            call.object->SubRelease(call.part_name);
            return;
        }
    }
    if (object) object->RemoveLoadedListner(requestId);
}

bool ResObjManager::Reload(const std::string& name) {
    ResObj* object = GetByName(PathTool::NormalizePath(name));
    return object ? object->Reload() : false;
}

void ResObjManager::AddToFastReleaseQueue(ResObj* object) {
    if (object) m_fast_release_queue.insert(object->GetHandle());
}

void ResObjManager::AddToTimedReleaseQueue(ResObj* object, uint32_t dueTime) {
    if (object) m_timed_release_queue.emplace(dueTime, object->GetHandle());
}

void ResObjManager::DestroyAll() {
    std::vector<DelayCallListner> calls;
    calls.swap(m_delay_calls);
    for (DelayCallListner& call : calls)
        if (call.listener) call.listener->Free();
    if (m_delivering) {
        for (DelayCallListner& call : *m_delivering) {
            if (call.listener) call.listener->Free();
            call.listener = nullptr;
            call.object = nullptr;
        }
    }

    std::map<uint32_t, ResObj*> objects;
    objects.swap(m_handle_map);
    m_name_map.clear();
    for (auto& entry : objects) {
        ResObj* object = entry.second;
        object->DetachFromManager();
        // Unloaded while the subclass still exists: its presenting steps run.
        object->Unload();
        delete object;
    }
}

void ResObjManager::update(float dt) {
    (void)dt;
    // Calls queued by the listeners go to m_delay_calls and wait for the
    // next update; this vector keeps its size while the calls run.
    std::vector<DelayCallListner> calls;
    calls.swap(m_delay_calls);
    std::vector<DelayCallListner>* outer = m_delivering;
    m_delivering = &calls;
    for (DelayCallListner& call : calls) {
        ResObj::Listner* listener = call.listener;
        if (!listener) continue;
        // Taken before the call: a cancel of its own request from inside it
        // finds nothing left to free.
        call.listener = nullptr;
        listener->OnPreparedCompleted(call.object);
        listener->Free();
        if (call.object) call.object->SubRelease(call.part_name);
    }
    m_delivering = outer;
    UpdateFastQueue();
    UpdateTimedQueue();
}

void ResObjManager::ReleaseStep(ResObj* object) {
    switch (object->GetResStateMode()) {
        case kResModeNormal:
        case kResModePartial:
            object->Unload();
            break;
        case kResModeEmbedded:
            if (object->IsOk()) object->Depresent(false);
            break;
        default:
            break;
    }
    Remove(object->GetHandle());
}

void ResObjManager::UpdateFastQueue() {
    // Taken out first: releases made by the release steps wait for the next
    // update instead of being dropped with this pass.
    std::set<uint32_t> handles;
    handles.swap(m_fast_release_queue);
    for (uint32_t handle : handles) {
        ResObj* object = GetByHandle(handle);
        if (object && object->IsFreeable()) ReleaseStep(object);
    }
}

ResObj* ResObjManager::DueObject(uint32_t dueTime, uint32_t handle) {
    ResObj* object = GetByHandle(handle);
    // An older entry of an object released again later is not its due time.
    if (!object || !object->IsFreeable() || dueTime < object->GetExpectReleaseTime()) return nullptr;
    return object;
}

void ResObjManager::UpdateTimedQueue() {
    const uint32_t now = GetEngTimeI();
    if (m_delay_mem == 0) {
        // Entries queued by the release steps (through listeners they free)
        // are due at now or later and wait for a later pass.
        for (auto it = m_timed_release_queue.begin(); it != m_timed_release_queue.end() && it->first < now; ++it) {
            if (ResObj* object = DueObject(it->first, it->second)) ReleaseStep(object);
        }
        m_timed_release_queue.erase(m_timed_release_queue.begin(), m_timed_release_queue.lower_bound(now));
        UpdateImple();
        return;
    }

    if (!PassMemoryGate(now)) return;
    int released = 0;
    auto lastReleased = m_timed_release_queue.end();
    for (auto it = m_timed_release_queue.begin(); it != m_timed_release_queue.end() && it->first < now; ++it) {
        ResObj* object = DueObject(it->first, it->second);
        if (!object) continue;
        ReleaseStep(object);
        lastReleased = it;
        if (++released == kMaxReleasesPerPass) break;
    }
    if (lastReleased != m_timed_release_queue.end())
        m_timed_release_queue.erase(m_timed_release_queue.begin(), lastReleased);
    UpdateImple();
}

bool ResObjManager::PassMemoryGate(uint32_t now) {
    MemoryGate& gate = Gate();
    const bool paused = gate.passed && now - gate.last_pass > kMemoryGatePauseMillis;
    const bool skip = paused && gate.memory_low;
    // A skipped pass counts as a pass for the pause: the next frame measures
    // again. Without that, one skip after a pause would skip every later
    // pass, since the pause would only grow and the flag never change.
    gate.passed = true;
    gate.last_pass = now;
    if (skip) return false;
    const uint64_t bytes = MemoryUsageSource() ? MemoryUsageSource()() : 0;
    gate.memory_low = (bytes >> 20) <= m_delay_mem;
    return true;
}

}  // namespace kite
