#include "scripting/lua/lua_helper/CookieHandler.h"

#include "kite/platform/CCCommon.h"

namespace kite {

bool CookieHandler::Init(lua_State* L) {
    m_state = L;
    lua_newtable(L);
    lua_setglobal(L, "Cookies");
    return true;
}

bool CookieHandler::CreateCookie(const char* name, const char* dir) {
    (void)dir;
    CCLog(kLogWarning, "cookies not built: CreateCookie %s", name ? name : "(null)");
    return false;
}

bool CookieHandler::WriteCookie(const char* fileName, const char* keyPath, const char* dir) {
    (void)keyPath;
    (void)dir;
    CCLog(kLogWarning, "cookies not built: WriteCookie %s", fileName ? fileName : "(null)");
    return false;
}

void CookieHandler::WriteCookieAll(const char* dir) {
    (void)dir;
    CCLog(kLogWarning, "cookies not built: WriteCookieAll");
}

void CookieHandler::SetCookiePath(const char* path) {
    m_cookiePath = std::string(path ? path : "") + "/cookies/";
}

}  // namespace kite
