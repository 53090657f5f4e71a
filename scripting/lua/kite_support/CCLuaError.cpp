/*
 * Logs script error texts and sends each distinct text at most once per process. LUA_ERROR formats
 * into a fixed buffer and keys the text by its hex MD5 digest in a process-wide map; only a new
 * key raises the distinct count and may trigger a report. ErrorTraceBack reports the error value
 * through LuaErrorText, then the walked Lua stack as a second report.
 */
#include "scripting/lua/kite_support/CCLuaError.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "enginesrc/common/bintohex.h"
#include "enginesrc/common/md5/md5cpp.h"
#include "extensions/network/HttpClient.h"
#include "extensions/network/HttpRequest.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Digest text of every distinct report → the ordinal of its first
// occurrence. Grows for the life of the process: a text is sent only once.
std::map<std::string, int>& ErrorRecord() {
    // Allocated once and never freed, so no destructor runs for it at exit.
    static std::map<std::string, int>* record = new std::map<std::string, int>();
    return *record;
}
int s_errorCount = 0;

void SendReport(const char* text) {
    using extension::CCHttpClient;
    using extension::CCHttpRequest;
    CCHttpRequest* request = new CCHttpRequest();
    request->setUrl(LogConfig::g_error_http_url.c_str());
    request->setRequestType(CCHttpRequest::kHttpGet);
    request->setRequestData("error_msg", text);
    CCHttpClient::getInstance()->send(request);
    request->release();
}

}  // namespace

void LUA_ERROR(const char* format, ...) {
    char text[kLuaErrorMaxText + 1];
    text[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }

    unsigned char digest[16];
    std::memset(digest, 0, sizeof digest);
    MD5_buffer(digest, text, static_cast<unsigned int>(std::strlen(text)));
    char hex[33];
    BinToHex(reinterpret_cast<const char*>(digest), 16, hex);
    hex[32] = '\0';

    // A repeat finds its key and leaves the count unchanged; the first distinct text gets ordinal
    // 1 and sets the count to 1.
    auto inserted = ErrorRecord().emplace(hex, s_errorCount + 1);
    if (inserted.second) {
        ++s_errorCount;
        if (LogConfig::g_http_log) SendReport(text);
    }
    CCLog(kLogError, "%s", text);
}

int LuaErrorDistinctCount() { return s_errorCount; }

const char* LuaErrorText(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) return lua_tostring(L, index);
    // Raised tables, nils and the like carry no text of their own.
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    char text[64];
    std::snprintf(text, sizeof text, "(error object is a %s value)", lua_typename(L, type));
    lua_pushstring(L, text);
    lua_replace(L, index);
    return lua_tostring(L, index);
}

int ErrorTraceBack(lua_State* L) {
    LUA_ERROR("%s", LuaErrorText(L, 1));
    lua_pop(L, 1);

    char trace[kLuaErrorMaxText + 1];
    trace[0] = '\0';
    size_t used = 0;
    lua_Debug ar;
    // Level 0 is ErrorTraceBack itself, so the walk starts at its caller.
    for (int level = 1; used < kLuaErrorMaxText && lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Snl", &ar);
        // snprintf cuts the last piece when the buffer fills up.
        const int written = std::snprintf(trace + used, sizeof trace - used,
                                          "    File: %s, Currentline: %d", ar.short_src,
                                          ar.currentline);
        if (written < 0) break;
        used += static_cast<size_t>(written);
        // snprintf returns the untruncated length, so with 4000 used and a 120-character piece
        // used would reach 4120; clamping to 4095 ends the loop and keeps sizeof trace - used from
        // wrapping.
        if (used > kLuaErrorMaxText) used = kLuaErrorMaxText;
    }
    LUA_ERROR("%s", trace);
    return 0;
}

}  // namespace kite
