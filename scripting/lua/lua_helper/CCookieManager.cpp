/*
 * Forwards each cookie request to the default CCLuaEngine, so the manager keeps no cookie state of
 * its own. The singleton pointer is created on first use and never freed.
 */
#include "scripting/lua/lua_helper/CCookieManager.h"

#include "scripting/lua/kite_support/CCLuaEngine.h"

namespace kite {

namespace {
CCookieManager* s_cookie_manager = nullptr;
}  // namespace

CCookieManager* CCookieManager::sharedCookieManager() {
    if (!s_cookie_manager) s_cookie_manager = new CCookieManager();
    return s_cookie_manager;
}

bool CCookieManager::CreateCookie(const char* pszName, const char* pszDir) {
    return CCLuaEngine::defaultEngine()->CreateCookie(pszName, pszDir);
}

bool CCookieManager::WriteSingleCookie(const char* pszFileName, const char* pszKeyPath,
                                       const char* pszDir) {
    return CCLuaEngine::defaultEngine()->WriteCookie(pszFileName, pszKeyPath, pszDir);
}

void CCookieManager::WriteAllCookie(const char* pszDir) {
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    // A null directory resolves to the engine's cookie path, so WriteAllCookie(nullptr) saves into
    // the folder that GetCookiePath reports.
    engine->WriteAllCookie(pszDir ? pszDir : engine->GetCookiePath());
}

const char* CCookieManager::GetCookiePath() { return CCLuaEngine::defaultEngine()->GetCookiePath(); }

}  // namespace kite
