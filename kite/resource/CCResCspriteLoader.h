// CCResCspriteLoader: a handle a user keeps while it needs one csprite
// resource.
//
// Creating one starts (or joins) the asynchronous load of the path for a
// listener through the csprite manager; GetCsprite gives the resource object,
// on which the loader holds one reference. Destroying it cancels the
// listener if it has not been called yet and gives the reference back.
//
// The manager is the one installed with SetManager (the csprite manager of
// the engine). Without one, the loader logs, frees the listener uncalled and
// holds nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/resource/CCResObject.h"

namespace kite {

class ResObjManager;

class CCResCspriteLoader {
public:
    KITE_MEM_POOL_DECLARE();

    CCResCspriteLoader(const std::string& name, ResObj::Listner* listener, uint16_t priority);
    ~CCResCspriteLoader();
    CCResCspriteLoader(const CCResCspriteLoader&) = delete;
    CCResCspriteLoader& operator=(const CCResCspriteLoader&) = delete;

    // The resource object; null when there is none.
    ResObj* GetCsprite() const { return m_res; }
    uint32_t GetRequestId() const { return m_request_id; }

    static void SetManager(ResObjManager* manager);
    static ResObjManager* GetManager();

private:
    std::string m_res_name;
    ResObj* m_res = nullptr;
    uint32_t m_request_id = 0;
    // The manager the load went through, which the cancel must reach.
    ResObjManager* m_manager = nullptr;
};

}  // namespace kite
