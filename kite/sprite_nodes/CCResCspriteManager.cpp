/*
 * Implements the single csprite manager, its load paths and the handle that holds one animation.
 * Create keeps one resource per normalised path. AsyncAnimatinLoad switches that resource to
 * partial mode and then takes one of three paths. It delivers on the next update when the
 * animation is already present or the resource failed. It joins the listener to a request already
 * in flight. Otherwise it adds the request and starts or continues presenting, depending on the
 * resource's state. UpdateImple drains the release queue by handle, and the loader retains its
 * resource until it cancels and gives its animation back.
 */
#include "kite/sprite_nodes/CCResCspriteManager.h"

#include <vector>

#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "kite/resource/pathtool.h"
#include "kite/sprite_nodes/CCResCsprite.h"

namespace kite {

namespace {
// The shared instance. Only the constructor sets it, and the destructor clears it only when it
// still names that manager.
CCResCspriteManager* g_sharedResCspriteManger = nullptr;
}  // namespace

CCResCspriteManager::CCResCspriteManager() {
    KITE_ASSERT(g_sharedResCspriteManger == NULL,
                "CCResCspriteManager:Attempted to allocate a second instance of a singleton.");
    g_sharedResCspriteManger = this;
    CCResCspriteLoader::SetManager(this);
}

CCResCspriteManager::~CCResCspriteManager() {
    DestroyAll();
    if (g_sharedResCspriteManger == this) g_sharedResCspriteManger = nullptr;
    if (CCResCspriteLoader::GetManager() == this) CCResCspriteLoader::SetManager(nullptr);
}

CCResCspriteManager* CCResCspriteManager::sharedCCResCspriteManger() {
    // The constructor stores itself in the shared pointer, so the result of new need not be kept.
    if (!g_sharedResCspriteManger) new CCResCspriteManager();
    return g_sharedResCspriteManger;
}

CCResCspriteManager* CCResCspriteManager::existingManager() { return g_sharedResCspriteManger; }

ResObj* CCResCspriteManager::Create(const std::string& name) {
    const std::string normalised = PathTool::NormalizePath(name.c_str());
    // A second request for the same path gets the existing resource and takes no new reference.
    if (ResObj* existing = GetByName(normalised)) return existing;
    CCLog(kLogDebug, "CCResCspriteManager::Create %s", normalised.c_str());
    CCResCsprite* resource = new CCResCsprite(normalised.c_str(), this);
    resource->SetHandle(GetNextResourceHandle());
    // The retain is balanced by the autorelease when the pool drains, so whoever keeps the
    // resource past that must retain it, as the loader and the sprite do.
    resource->retain();
    resource->autorelease();
    AddResource(resource);
    return resource;
}

uint32_t CCResCspriteManager::AsyncAnimatinLoad(const std::string& name, const std::string& animation,
                                                ResObj::Listner* listener, ResObj** out, uint16_t priority,
                                                uint32_t loadTimeout, bool notifyProgress) {
    const std::string normalised = PathTool::NormalizePath(name.c_str());
    // The id is taken first, so even a failed call returns a fresh id.
    const uint32_t requestId = GetNextRequestId();
    CCResCsprite* resource = dynamic_cast<CCResCsprite*>(Create(normalised));
    if (!resource) {
        CCLog(kLogError, "CCResCspriteManager: %s is not a csprite resource", normalised.c_str());
        // No one will ever call this listener, so it is freed here.
        if (listener) listener->Free();
        return requestId;
    }
    // The mode is set on every call, before any state is looked at, so a resource made for a
    // whole-file load switches to partial.
    resource->SetResState(kResModePartial);
    resource->SetPriority(priority);
    resource->SetLoadTimeout(loadTimeout);
    resource->SetNeedNotifyLoadProgress(notifyProgress);
    if (out) *out = resource;

    // Takes the animation's sub-reference. With a listener, the delay call delivers it at the next
    // update. Without one, the reference is given back at once. The lambda captures by reference
    // and runs only inside this call.
    auto deliverNextFrame = [&] {
        resource->SubReatin(animation);
        if (listener) AddDelayCall({listener, resource, requestId, animation});
        else resource->SubRelease(animation);
    };
    // A failed resource counts as delivered, so the listener still learns the outcome.
    if (resource->IsAnimatinPresented(animation) || resource->IsError()) {
        deliverNextFrame();
        return requestId;
    }
    // A request already in flight only gains this listener; no second decode is asked for.
    if (resource->IsAnimatinPresenting(animation)) {
        resource->AddLoadedListner(requestId, listener);
        return requestId;
    }
    // Added before the state switch, so whichever prepare or present runs next covers this
    // animation.
    resource->AddAnimatinPresentRequest(animation);
    switch (resource->GetCurrentState()) {
        case kResStateUnloaded:
            resource->AddLoadedListner(requestId, listener);
            resource->PrepareResAsync();
            break;
        case kResStatePreparing:
            resource->AddLoadedListner(requestId, listener);
            break;
        case kResStatePrepared:
        case kResStatePresenting:
        case kResStateOk:
            // With the bytes already read, the decode starts here. If it finished at once or
            // failed, delivery is on the next frame; otherwise the listener waits for the load.
            resource->PresentImplAsync();
            if (resource->IsError() || resource->GetAnimationState() == kCspriteAnimPresent) {
                deliverNextFrame();
            } else {
                resource->AddLoadedListner(requestId, listener);
            }
            break;
        default:
            // Failed above; nothing more.
            if (listener) listener->Free();
            break;
    }
    return requestId;
}

void CCResCspriteManager::AddAToAnimatonTimedAReleaseQueue(CCResCsprite* resource, uint32_t releaseTime) {
    // Keyed by release time in engine ms. The value is the handle rather than a pointer, so a
    // resource that has gone is simply not found.
    if (resource) m_animation_release_queue.emplace(releaseTime, resource->GetHandle());
}

void CCResCspriteManager::UpdateImple() {
    const uint32_t now = GetEngTimeI();
    std::vector<uint32_t> handles;
    // lower_bound takes only entries due strictly before now. With now 1000, an entry at 999 is
    // taken and one at 1000 waits for the next frame.
    auto end = m_animation_release_queue.lower_bound(now);
    for (auto it = m_animation_release_queue.begin(); it != end; ++it) handles.push_back(it->second);
    // Handles are copied out and the range is erased before any resource is called, so entries
    // added during the calls stay queued and the walk is not disturbed.
    m_animation_release_queue.erase(m_animation_release_queue.begin(), end);
    for (uint32_t handle : handles)
        if (CCResCsprite* resource = dynamic_cast<CCResCsprite*>(GetByHandle(handle)))
            resource->DelayDeleteAnimatinClean(now);
}

// ---- the animation loader

CCResAnimatonCspriteLoader::CCResAnimatonCspriteLoader(const std::string& name, const std::string& animation,
                                                       ResObj::Listner* listener, uint16_t priority)
    : m_res_name(name), m_anim_name(animation), m_manager(CCResCspriteManager::existingManager()) {
    // With no manager, m_res stays null and the destructor has nothing to undo.
    if (!m_manager) {
        CCLog(kLogError, "CCResAnimatonCspriteLoader: no csprite manager to load %s", name.c_str());
        if (listener) listener->Free();
        return;
    }
    // "*" and "default" load the whole file through the base loader; any other name loads that one
    // animation.
    if (IsWholeFile()) {
        m_request_id = m_manager->AsyncLoad(name, listener, &m_res, priority, ResObj::kNoLoadTimeout, false);
    } else {
        m_request_id =
            m_manager->AsyncAnimatinLoad(name, animation, listener, &m_res, priority, ResObj::kNoLoadTimeout, false);
    }
    // Retained so that the resource outlives the autorelease Create gave it.
    if (m_res) m_res->retain();
}

CCResAnimatonCspriteLoader::~CCResAnimatonCspriteLoader() {
    // Nothing was loaded, so there is nothing to cancel or give back.
    if (!m_res) return;
    // The cancel comes first, so a listener not yet called is never called after the handle is
    // gone. The animation is then given back, and the resource released last.
    m_manager->CancelAsyncLoad(m_res_name, m_request_id);
    if (!IsWholeFile())
        if (CCResCsprite* resource = dynamic_cast<CCResCsprite*>(m_res))
            resource->RemoveBackAnimatinByName(m_anim_name);
    m_res->release();
    m_res = nullptr;
    m_request_id = 0;
}

}  // namespace kite
