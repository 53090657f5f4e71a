/*
 * Ties one AsyncLoad through the installed csprite manager to the lifetime of a loader object. The
 * constructor starts the load and retains the object it hands back. The destructor cancels the
 * request through that same manager and releases the object.
 */
#include "kite/resource/CCResCspriteLoader.h"

#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResObjManager.h"

namespace kite {

namespace {
ResObjManager* g_cspriteManager = nullptr;
}  // namespace

void CCResCspriteLoader::SetManager(ResObjManager* manager) { g_cspriteManager = manager; }

ResObjManager* CCResCspriteLoader::GetManager() { return g_cspriteManager; }

CCResCspriteLoader::CCResCspriteLoader(const std::string& name, ResObj::Listner* listener, uint16_t priority)
    : m_res_name(name), m_manager(g_cspriteManager) {
    if (!m_manager) {
        CCLog(kLogError, "CCResCspriteLoader: no csprite manager to load %s", name.c_str());
        if (listener) listener->Free();
        return;
    }
    m_request_id = m_manager->AsyncLoad(name, listener, &m_res, priority, ResObj::kNoLoadTimeout, false);
    if (m_res) m_res->retain();
}

CCResCspriteLoader::~CCResCspriteLoader() {
    // With no object, because there was no manager or none was created, there is nothing to cancel
    // or release.
    if (!m_res) return;
    m_manager->CancelAsyncLoad(m_res_name, m_request_id);
    m_res->release();
    m_res = nullptr;
    m_request_id = 0;
}

}  // namespace kite
