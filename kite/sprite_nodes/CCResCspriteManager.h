// CCResCspriteManager: the one manager of csprite resources. It makes one
// CCResCsprite per normalised path, loads them whole (the base's AsyncLoad)
// or one animation at a time (AsyncAnimatinLoad), and each frame releases
// the single animations whose delay has run out:
//
//   RemoveBackAnimatinByName ─► queue (engine ms + delay, handle)
//   update ─► base work ─► UpdateImple: entries due strictly before now
//                          ─► resource->DelayDeleteAnimatinClean(now)
//
// An entry due at exactly the current millisecond waits for the next frame.
// A completion for an animation already there goes out at the next update,
// never from inside the request.
//
// CCResCspriteLoader (the resource layer's handle) and
// CCResAnimatonCspriteLoader are the handles users keep while they need a
// resource or one of its animations; the manager installs itself as the
// former's manager.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/resource/CCResObjManager.h"

namespace kite {

class CCResCsprite;

class CCResCspriteManager : public ResObjManager {
public:
    // The priorities sprites and interface images load at.
    static constexpr uint16_t kSpritePriority = 0xFFDF;
    static constexpr uint16_t kInterfacePriority = 0xFFE1;

    // Becomes the shared instance (a second one logs the singleton assertion
    // and replaces the first) and the csprite loaders' manager.
    CCResCspriteManager();
    // Destroys every resource; clears the shared pointer when it names this
    // manager, so that nothing reaches a manager that is gone.
    ~CCResCspriteManager() override;

    // Made on first use.
    static CCResCspriteManager* sharedCCResCspriteManger();
    // Null while none exists.
    static CCResCspriteManager* existingManager();

    ResObj* Create(const std::string& name) override;
    uint32_t AsyncAnimatinLoad(const std::string& name, const std::string& animation, ResObj::Listner* listener,
                               ResObj** out, uint16_t priority, uint32_t loadTimeout, bool notifyProgress);
    void UpdateImple() override;
    void AddAToAnimatonTimedAReleaseQueue(CCResCsprite* resource, uint32_t releaseTime);

    size_t AnimationQueueSizeForTest() const { return m_animation_release_queue.size(); }

private:
    std::multimap<uint32_t, uint32_t> m_animation_release_queue;
};

// A handle on one animation of a csprite resource ("*" or "default": the
// whole file). Creating it starts the load for the listener; destroying it
// cancels a listener not yet called and gives the animation back, whose
// delayed release then starts if nobody else holds it.
class CCResAnimatonCspriteLoader {
public:
    KITE_MEM_POOL_DECLARE();

    CCResAnimatonCspriteLoader(const std::string& name, const std::string& animation, ResObj::Listner* listener,
                               uint16_t priority);
    ~CCResAnimatonCspriteLoader();
    CCResAnimatonCspriteLoader(const CCResAnimatonCspriteLoader&) = delete;
    CCResAnimatonCspriteLoader& operator=(const CCResAnimatonCspriteLoader&) = delete;

    ResObj* GetCsprite() const { return m_res; }
    uint32_t GetRequestId() const { return m_request_id; }

private:
    bool IsWholeFile() const { return m_anim_name == "*" || m_anim_name == "default"; }

    std::string m_res_name;
    std::string m_anim_name;
    ResObj* m_res = nullptr;
    uint32_t m_request_id = 0;
    // The manager the load went through, which the cancel must reach.
    CCResCspriteManager* m_manager = nullptr;
};

}  // namespace kite
