// CookieHandler: the script's persistent tables ("Cookies").
//
// This build keeps the global table and the cookie directory only: `Init`
// makes "Cookies" an empty table, and reading or writing cookie files answers
// failure with a log line. The cookie store takes this class's place when it
// lands.
//
// Main thread only.
#pragma once

#include <string>

#include "lua.hpp"

namespace kite {

class CookieHandler {
public:
    CookieHandler() = default;
    CookieHandler(const CookieHandler&) = delete;
    CookieHandler& operator=(const CookieHandler&) = delete;

    // Creates the empty global "Cookies"; true.
    bool Init(lua_State* L);

    bool CreateCookie(const char* name, const char* dir);
    bool WriteCookie(const char* fileName, const char* keyPath, const char* dir);
    void WriteCookieAll(const char* dir);

    // The cookie directory: "./cookies/" until set, then `path` + "/cookies/".
    void SetCookiePath(const char* path);
    const char* GetCookiePath() const { return m_cookiePath.c_str(); }

private:
    lua_State* m_state = nullptr;
    std::string m_cookiePath = "./cookies/";
};

}  // namespace kite
