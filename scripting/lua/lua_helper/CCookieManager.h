// CCookieManager: the cookie front end for scripts (through the "tCookie"
// binding package) and for the login flow. It holds nothing itself: every
// call goes to the cookie handler of the process's default Lua engine.
//
// The singleton is made on the first `sharedCookieManager` and lives until
// the process ends. Main thread only.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCookieManager : public CCObject {
public:
    static CCookieManager* sharedCookieManager();

    // See CookieHandler: a null directory is the engine's cookie directory.
    bool CreateCookie(const char* pszName, const char* pszDir);
    bool WriteSingleCookie(const char* pszFileName, const char* pszKeyPath, const char* pszDir);
    void WriteAllCookie(const char* pszDir);
    const char* GetCookiePath();
};

}  // namespace kite
