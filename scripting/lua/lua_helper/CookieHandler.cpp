/*
 * Persists the scripts' global Cookies table to disk. Each named cookie becomes Lua assignment
 * lines, which are deflated, enciphered and framed by a 12-byte header; reading reverses this by
 * deciphering, inflating and running those lines. Init must run first, since it stores the
 * lua_State that the other methods use and installs the __newindex check that limits Cookies to
 * plain data. Writing goes from WriteCookieAll or WriteCookie through the recursive
 * SerializeTableAt into SaveToFile, and reading goes from CreateCookie into ReadCookie.
 * ReadCookie, CreateCookie, WriteCookie and WriteCookieAll put the Lua stack back to its starting
 * height.
 */
#include "scripting/lua/lua_helper/CookieHandler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "enginesrc/common/syspath.h"
#include "kite/common/CCDataEncrypt.h"
#include "kite/common/DataDeflate.h"
#include "kite/common/DataFileKeys.h"
#include "kite/platform/CCCommon.h"
#include "scripting/lua/lua_helper/SealedData.h"

namespace kite {

namespace {

// This is both the name of the global looked up in Lua and the root of every generated assignment
// line, so a saved file writes back into the table it came from.
const char kCookies[] = "Cookies";

// Reads the global raw, bypassing metamethods on the globals table, and pushes exactly one value
// (nil when the global is absent); callers test it with lua_istable.
void PushCookies(lua_State* L) {
    lua_pushstring(L, kCookies);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// These are the value types accepted into cookies. nil is not among them, so setting an absent key
// to nil is dropped, while clearing an existing key is a plain store that never reaches
// __newindex.
bool IsPlainValue(int type) {
    return type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TTABLE || type == LUA_TBOOLEAN;
}

// A string as Lua's %q writes it: quotes and backslashes escaped, a line
// break as a backslash before it, CR as \r and NUL as \000, the rest as is.
void AppendQuoted(std::string& out, const char* text, size_t length) {
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            // Lua reads a backslash followed by a real line break as a newline inside the string,
            // so the value survives even though the assignment then spans two lines.
            case '\n': out += "\\\n"; break;
            case '\r': out += "\\r"; break;
            // The escape uses three digits so that a following digit cannot join it: a NUL then
            // '1' becomes \0001, which reads back as NUL and '1'.
            case '\0': out += "\\000"; break;
            default: out += c; break;
        }
    }
    out += '"';
}

// A number as source text that reads back as the same double.
void AppendNumber(std::string& out, double value) {
    // The buffer is large enough for the longest %.0f output: a finite double has at most 309
    // integer digits, plus a sign and the terminator.
    char text[400];
    if (std::isnan(value)) {
        // When the file runs, Lua evaluates 0/0 to NaN and 1/0 to infinity, since no numeric
        // literal spells them.
        out += "0/0";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "1/0" : "-1/0";
        return;
    }
    // A whole number's decimal digits are exact (up to 309 of them).
    if (value == std::floor(value)) std::snprintf(text, sizeof text, "%.0f", value);
    else std::snprintf(text, sizeof text, "%.17g", value);
    // 1234567 takes the %.0f form and prints every digit; 0.1 takes %.17g and becomes
    // 0.10000000000000001, since seventeen significant digits single out any double.
    out += text;
}

// A null or empty name, or one holding either separator, is refused, so the name stays a single
// file inside the cookie directory.
bool ValidFileName(const char* name) {
    return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\');
}

// Writes all of it, through interruptions and short writes.
bool WriteAll(int fd, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write makes no progress and counts as a failure too.
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `length` bytes.
bool ReadAll(int fd, void* data, size_t length) {
    char* p = static_cast<char*>(data);
    while (length > 0) {
        const ssize_t n = ::read(fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        // A return of zero means end of file came before `length` bytes, so a truncated file fails
        // here rather than yielding a partial buffer.
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

void PutLE32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t GetLE32(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The validation half of CheckCircleAndSetMeta: nothing is changed, so a
// refused table leaves no mark behind.
bool CheckTables(lua_State* L, int& counter) {
    // Each level needs room for a key, a value and the recursive call's pushes; if the stack
    // cannot grow, the table is refused.
    if (!lua_checkstack(L, 4)) return false;
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table)) {
        const int keyType = lua_type(L, -2);
        const int valueType = lua_type(L, -1);
        bool ok = (keyType == LUA_TNUMBER || keyType == LUA_TSTRING) && IsPlainValue(valueType);
        // `counter` is shared across the whole walk, so kMaxTables bounds all nested tables
        // together rather than each level. A table that holds itself is visited again and again,
        // and each visit raises the count until it passes 50 and ends the recursion.
        if (ok && valueType == LUA_TTABLE) ok = ++counter <= CookieHandler::kMaxTables && CheckTables(L, counter);
        lua_pop(L, 1);
        // On failure the key is popped as well, so both exits leave the walked table on top as on
        // entry; a normal end of the loop has already popped the key.
        if (!ok) {
            lua_pop(L, 1);
            return false;
        }
    }
    return true;
}

// Gives the metatable at `meta` to the table on the stack top when it holds
// a table, and to every such table inside it. The structure was checked, so
// the walk is finite.
void MarkTables(lua_State* L, int meta) {
    lua_checkstack(L, 4);
    const int table = lua_gettop(L);
    bool holdsTable = false;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        // The nested table is now the stack top, which is where the recursive call expects its
        // table.
        if (lua_type(L, -1) == LUA_TTABLE) {
            holdsTable = true;
            MarkTables(L, meta);
        }
        lua_pop(L, 1);
    }
    // Only tables that hold a table are marked here; CheckNewType marks the stored value itself
    // through SetMetaTable regardless.
    if (holdsTable) {
        lua_pushvalue(L, meta);
        lua_setmetatable(L, table);
    }
}

}  // namespace

// The order matters. The metatable with CheckNewType as __newindex is built and attached while the
// new table sits below it, and then setglobal pops that table. Because Cookies itself carries the
// check, adding a new cookie name is validated like any nested assignment.
bool CookieHandler::Init(lua_State* L) {
    m_state = L;
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, CheckNewType);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setglobal(L, kCookies);
    return true;
}

// ---------------------------------------------------------------- checks

int CookieHandler::CheckNewType(lua_State* L) {
    // Fixes the arguments at indices 1 to 3, filling any missing ones with nil, so the later
    // pushes and the final rawset see a known layout.
    lua_settop(L, 3);
    // Each refusal returns with nothing stored, so the script's assignment simply has no effect.
    if (!lua_istable(L, 1)) return 0;
    const int keyType = lua_type(L, 2);
    if (keyType != LUA_TNUMBER && keyType != LUA_TSTRING) return 0;
    // A NaN key would make the raw store raise.
    if (keyType == LUA_TNUMBER && std::isnan(lua_tonumber(L, 2))) return 0;
    if (!IsPlainValue(lua_type(L, 3))) return 0;
    // For Cookies.login = {}, the check counts no nested tables, settop drops the copy, and the
    // empty table is still marked so the next assignment into it is checked too.
    if (lua_istable(L, 3)) {
        int counter = 0;
        lua_pushvalue(L, 3);
        const bool ok = CheckCircleAndSetMeta(L, counter);
        lua_settop(L, 3);
        if (!ok || !SetMetaTable(L, 3)) return 0;
    }
    // This is a raw store, so the handler is not re-entered; it pops the key and the value.
    lua_rawset(L, 1);
    return 0;
}

bool CookieHandler::CheckCircleAndSetMeta(lua_State* L, int& counter) {
    const int top = lua_gettop(L);
    if (!lua_istable(L, top)) return false;
    if (!CheckTables(L, counter)) {
        lua_settop(L, top);
        return false;
    }
    PushCookies(L);
    // lua_getmetatable pushes only when a metatable exists, so the failure branch relies on settop
    // to drop whatever was pushed.
    const bool hasMeta = lua_istable(L, -1) && lua_getmetatable(L, -1);
    if (!hasMeta) {
        lua_settop(L, top);
        return false;
    }
    const int meta = lua_gettop(L);
    // A copy goes on top because MarkTables works on the stack top and `meta` must stay below it
    // at a fixed index.
    lua_pushvalue(L, top);
    MarkTables(L, meta);
    lua_settop(L, top);
    return true;
}

bool CookieHandler::SetMetaTable(lua_State* L, int index) {
    // A negative relative index is made absolute before the two pushes below would shift it;
    // pseudo-indices at or below LUA_REGISTRYINDEX are left as they are. With five values on the
    // stack, -1 becomes 5.
    const int target = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    PushCookies(L);
    if (!lua_istable(L, -1) || !lua_getmetatable(L, -1)) {
        // Pops Cookies, or the non-table value PushCookies left; a failed lua_getmetatable pushed
        // nothing.
        lua_pop(L, 1);
        return false;
    }
    lua_setmetatable(L, target);
    // lua_setmetatable has taken the metatable, so this pops Cookies.
    lua_pop(L, 1);
    return true;
}

// ---------------------------------------------------------------- paths

void CookieHandler::SetCookiePath(const char* pszPath) {
    // The argument is used as given: "/data/app" becomes "/data/app/cookies/", and a null path
    // counts as empty.
    m_cookiePath = std::string(pszPath ? pszPath : "") + "/cookies/";
}

std::string CookieHandler::NormalizePath(const std::string& path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    // A slash is appended only when the last character is not one: "a\b" becomes "a/b/", and an
    // empty path becomes "/".
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

std::string CookieHandler::CookieDir(const char* pszDir) const {
    return NormalizePath(pszDir ? pszDir : m_cookiePath);
}

// ---------------------------------------------------------------- reading

bool CookieHandler::ReadCookie(const char* pszName, const char* pszDir) {
    lua_State* L = m_state;
    if (!L || !ValidFileName(pszName)) {
        CCLog(kLogWarning, "ReadCookie: bad cookie name '%s'", pszName ? pszName : "(null)");
        return false;
    }
    const std::string file = CookieDir(pszDir) + pszName + ".cfg";
    // What an interrupted save left; the file itself is still the old one.
    ::unlink((file + ".tmp").c_str());

    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file fails quietly; CreateCookie relies on this to fall back to an empty table
    // without a warning.
    if (fd < 0) return false;
    struct stat info {};
    unsigned char header[kHeaderSize];
    std::vector<unsigned char> body;
    std::vector<char> source;
    const char* problem = nullptr;
    uint32_t sourceSize = 0;
    if (::fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(kHeaderSize) ||
        !ReadAll(fd, header, kHeaderSize)) {
        problem = "shorter than its header";
    } else if (GetLE32(header) != kMagic) {
        problem = "not a cookie file";
    } else if (GetLE32(header + 4) != kVersion) {
        problem = "unknown version";
    } else {
        sourceSize = GetLE32(header + 8);
        // This cannot underflow, because st_size was checked to be at least the header size. The
        // bounds that follow stop a forged header from making the reader allocate more than
        // kMaxSourceSize for the source, or more than zlib needs to compress that much for the
        // body.
        const uint64_t bodySize = static_cast<uint64_t>(info.st_size) - kHeaderSize;
        // Both sizes are bounded before anything is allocated for them.
        if (sourceSize > kMaxSourceSize || bodySize > compressBound(kMaxSourceSize) ||
            sourceSize > sealed::MaxInflatedSize(bodySize)) {
            problem = "sizes out of bounds";
        } else {
            body.resize(static_cast<size_t>(bodySize));
            // At least one byte is allocated so the buffer has a valid address even for an empty
            // source; the load below uses sourceSize, not source.size().
            source.resize(std::max<uint32_t>(sourceSize, 1));
            if (!ReadAll(fd, body.data(), body.size())) {
                problem = "cut short";
            } else {
                // This is the reverse of SaveToFile's order: there the source is compressed and
                // then enciphered, so here the body is deciphered in place before inflation.
                DataEncrypt::DecryptDataAsWow(body.data(), static_cast<uint32_t>(body.size()), CookieFileKey());
                if (!sealed::InflateExactly(body.data(), static_cast<uint32_t>(body.size()), source.data(),
                                            sourceSize, sourceSize))
                    problem = "damaged body";
            }
        }
    }
    ::close(fd);
    if (problem) {
        CCLog(kLogWarning, "ReadCookie: %s: %s", file.c_str(), problem);
        return false;
    }

    const int top = lua_gettop(L);
    // The cookie name is the chunk name, so errors from the file are reported under it.
    int status = luaL_loadbuffer(L, source.data(), sourceSize, pszName);
    if (status == 0) {
        // The file sees "Cookies" and nothing else: no library, no global.
        lua_newtable(L);
        // Every line either has the form x = x or {} or assigns a leaf, so running the file merges
        // into tables that already exist and overwrites only the saved leaf values.
        PushCookies(L);
        lua_setfield(L, -2, kCookies);
        // lua_setfenv pops the environment table and installs it on the compiled chunk just below
        // it.
        lua_setfenv(L, -2);
        status = lua_pcall(L, 0, 0, 0);
    }
    if (status != 0) {
        const char* text = lua_tostring(L, -1);
        CCLog(kLogWarning, "ReadCookie: %s: %s", file.c_str(), text ? text : "error");
        lua_settop(L, top);
        return false;
    }
    lua_settop(L, top);
    return true;
}

bool CookieHandler::CreateCookie(const char* pszName, const char* pszDir) {
    lua_State* L = m_state;
    // Only a null name is refused here. Other bad names fail inside ReadCookie and still get a
    // table, so "a/b" becomes Cookies["a/b"] = {} with nothing read.
    if (!L || !pszName) {
        CCLog(kLogWarning, "CreateCookie: no cookie name");
        return false;
    }
    // Any read failure (missing file, damaged file or a script error) falls through to a fresh
    // empty table, and that replacement discards whatever a run that stopped part way had already
    // written.
    if (ReadCookie(pszName, pszDir)) return true;

    const int top = lua_gettop(L);
    PushCookies(L);
    if (!lua_istable(L, -1)) {
        CCLog(kLogWarning, "CreateCookie: the global Cookies is not a table");
        lua_settop(L, top);
        return false;
    }
    // Replaced whole, and marked as a table stored through the check would
    // be (a plain assignment over an existing key would skip the check).
    lua_pushstring(L, pszName);
    lua_newtable(L);
    // The table is marked before the store, so the first assignment into the new cookie is
    // checked.
    SetMetaTable(L, -1);
    // The stack holds Cookies, the name and the table; the raw store at -3 pops the last two and
    // bypasses __newindex, so the replacement happens whether or not the name already exists.
    lua_rawset(L, -3);
    lua_settop(L, top);
    return true;
}

// ---------------------------------------------------------------- writing

int CookieHandler::SerializeBasicType(std::string& text) const {
    lua_State* L = m_state;
    std::string out;
    // The value stays on the stack for the caller to pop, and `out` is built locally so `text` is
    // left untouched on the -1 path.
    switch (lua_type(L, -1)) {
        case LUA_TSTRING: {
            size_t length = 0;
            const char* bytes = lua_tolstring(L, -1, &length);
            AppendQuoted(out, bytes, length);
            break;
        }
        // Read as a number, never through lua_tostring, which would turn a
        // key under traversal into a string.
        case LUA_TNUMBER: AppendNumber(out, lua_tonumber(L, -1)); break;
        case LUA_TBOOLEAN: out = lua_toboolean(L, -1) ? "true" : "false"; break;
        default: return -1;
    }
    text = out;
    return static_cast<int>(text.size());
}

bool CookieHandler::SerializeTableType(std::string& out, const std::string& prefix) {
    std::vector<const void*> open;
    return SerializeTableAt(out, prefix, open);
}

bool CookieHandler::SerializeTableAt(std::string& out, const std::string& prefix,
                                     std::vector<const void*>& open) {
    lua_State* L = m_state;
    const int table = lua_gettop(L);
    if (!lua_istable(L, table)) return false;
    // Identity is tracked only along the current path, so a cycle is refused but a table reached
    // by two separate branches is simply written twice.
    const void* self = lua_topointer(L, table);
    if (std::find(open.begin(), open.end(), self) != open.end()) {
        CCLog(kLogWarning, "WriteCookie: %s holds itself", prefix.c_str());
        return false;
    }
    if (static_cast<int>(open.size()) >= kMaxSaveDepth || !lua_checkstack(L, 4)) {
        CCLog(kLogWarning, "WriteCookie: %s nests too deep", prefix.c_str());
        return false;
    }
    open.push_back(self);
    std::string keyText;
    std::string valueText;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        // lua_next needs the original key back unchanged, so the copy is what gets serialized and
        // popped.
        lua_pushvalue(L, -2);
        const int keyLength = SerializeBasicType(keyText);
        lua_pop(L, 1);
        if (keyLength < 0) {
            CCLog(kLogWarning, "WriteCookie: %s has a %s key", prefix.c_str(), luaL_typename(L, -2));
            // Leaves the table on top; `open` is not unwound because a failure abandons the whole
            // save.
            lua_settop(L, table);
            return false;
        }
        const std::string path = prefix + "[" + keyText + "]";
        if (lua_istable(L, -1)) {
            // The table line comes before its contents, so reading creates the table when absent
            // and keeps it when present, and an empty table still comes back. Example:
            // Cookies["login"]["opts"] = Cookies["login"]["opts"] or {}.
            out += path + " = " + path + " or {}\n";
            if (!SerializeTableAt(out, path, open)) {
                lua_settop(L, table);
                return false;
            }
        } else if (SerializeBasicType(valueText) >= 0) {
            // Values of other types are skipped without a log, whereas an unsupported key fails
            // the whole save.
            out += path + " = " + valueText + "\n";
        }
        // Functions, userdata and threads are not data: left out.
        lua_pop(L, 1);
    }
    open.pop_back();
    return true;
}

bool CookieHandler::WriteCookie(const char* pszFileName, const char* pszKeyPath, const char* pszDir) {
    lua_State* L = m_state;
    if (!L || !ValidFileName(pszFileName)) {
        CCLog(kLogWarning, "WriteCookie: bad file name '%s'", pszFileName ? pszFileName : "(null)");
        return false;
    }
    // A null key path means the "common" cookie.
    const std::string keyPath = pszKeyPath ? pszKeyPath : "common";
    std::string source = "Cookies = Cookies or {}\n";
    std::string prefix = kCookies;

    const int top = lua_gettop(L);
    PushCookies(L);
    size_t start = 0;
    bool ok = true;
    // Splits at dots and skips empty parts: "login.user" yields the prefix
    // Cookies["login"]["user"], and ".login." gives the same result as "login". The condition
    // start <= size lets the last part through when there is no trailing dot.
    while (ok && start <= keyPath.size()) {
        size_t end = keyPath.find('.', start);
        if (end == std::string::npos) end = keyPath.size();
        const std::string part = keyPath.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        prefix += "[";
        AppendQuoted(prefix, part.data(), part.size());
        prefix += "]";
        source += prefix + " = " + prefix + " or {}\n";
        // The current level must be a table before its part is looked up; a missing or non-table
        // level stops both the walk and the save.
        if (!lua_istable(L, -1)) {
            ok = false;
            break;
        }
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        // The child replaces its parent on the stack, so only one level is held at a time.
        lua_remove(L, -2);
    }
    // A path made only of dots skips every part and saves the whole Cookies table under the prefix
    // Cookies.
    ok = ok && lua_istable(L, -1) && SerializeTableType(source, prefix);
    lua_settop(L, top);
    if (!ok) {
        CCLog(kLogWarning, "WriteCookie: %s: no cookie table at '%s'", pszFileName, keyPath.c_str());
        return false;
    }
    return SaveToFile(pszFileName, source, pszDir);
}

void CookieHandler::WriteCookieAll(const char* pszDir) {
    lua_State* L = m_state;
    if (!L) return;
    std::vector<std::string> names;
    const int top = lua_gettop(L);
    PushCookies(L);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        // Names are collected first and saved after the walk, once the stack is back at `top`.
        while (lua_next(L, -2)) {
            lua_pop(L, 1);
            if (lua_type(L, -1) == LUA_TSTRING) {
                size_t length = 0;
                const char* name = lua_tolstring(L, -1, &length);
                // The name is copied with its length, so an embedded NUL survives to be refused
                // below rather than silently cutting the name short.
                names.emplace_back(name, length);
            } else if (lua_type(L, -1) == LUA_TNUMBER) {
                CCLog(kLogInfo, "WriteCookieAll: the cookie under the number %.17g is not saved",
                      lua_tonumber(L, -1));
            }
        }
    }
    lua_settop(L, top);
    for (const std::string& name : names) {
        // The name is also the key path, which a "." would split.
        if (name.find('.') != std::string::npos || name.find('\0') != std::string::npos) {
            CCLog(kLogInfo, "WriteCookieAll: the cookie '%s' is not saved (its name holds a '.')",
                  name.c_str());
            continue;
        }
        // Each name serves as both the file name and the key path, so Cookies["login"] goes to
        // login.cfg. A failure, such as a name holding a slash, is logged by WriteCookie and the
        // loop continues.
        WriteCookie(name.c_str(), name.c_str(), pszDir);
    }
}

bool CookieHandler::SaveToFile(const char* pszFileName, const std::string& source, const char* pszDir) {
    if (!ValidFileName(pszFileName)) return false;
    const std::string dir = CookieDir(pszDir);
    const std::string file = dir + pszFileName + ".cfg";
    if (!SysPath::CreateDir(dir.c_str())) {
        CCLog(kLogWarning, "SaveToFile: cannot make the folder %s", dir.c_str());
        return false;
    }
    // This is the same cap the reader applies, so any file written here reads back.
    if (source.size() > kMaxSourceSize) {
        CCLog(kLogWarning, "SaveToFile: %s: %zu bytes of source is too large", file.c_str(), source.size());
        return false;
    }
    // Room for any source, also one that does not shrink.
    const uLong bound = compressBound(static_cast<uLong>(source.size()));
    std::vector<unsigned char> bytes(kHeaderSize + bound);
    // A negative result means failure; otherwise the result is the packed length within the bound.
    const int packed = DataDeflate::Deflate(bytes.data() + kHeaderSize, static_cast<unsigned int>(bound),
                                            source.data(), static_cast<unsigned int>(source.size()));
    if (packed < 0) {
        CCLog(kLogWarning, "SaveToFile: %s: cannot compress", file.c_str());
        return false;
    }
    // The header stays in the clear and only the packed body bytes are enciphered; the buffer is
    // then trimmed from the compression bound to its real size.
    PutLE32(bytes.data(), kMagic);
    PutLE32(bytes.data() + 4, kVersion);
    PutLE32(bytes.data() + 8, static_cast<uint32_t>(source.size()));
    DataEncrypt::EncryptDataAsWow(bytes.data() + kHeaderSize, static_cast<uint32_t>(packed), CookieFileKey());
    bytes.resize(kHeaderSize + static_cast<size_t>(packed));

    // The old file stays until the new one is whole on disk.
    const std::string temporary = file + ".tmp";
    // O_TRUNC discards a temporary file left over from an earlier interrupted save.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        CCLog(kLogWarning, "SaveToFile: cannot open %s: %s", temporary.c_str(), std::strerror(errno));
        return false;
    }
    // fsync runs before the rename, so the name never points at content that is not yet on disk.
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // errno is taken at once, before close can change it; zero here means a zero-byte write, which
    // is logged as a short write.
    int error = ok ? 0 : errno;
    // A close failure counts only when the writes succeeded, so the first error is the one logged.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // rename replaces the target in one step within the folder, so a reader sees either the old
    // file or the new one.
    if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    // Any failure removes the temporary file, and the target stays as the previous save left it.
    if (!ok) {
        CCLog(kLogWarning, "SaveToFile: cannot write %s: %s", file.c_str(),
              error ? std::strerror(error) : "short write");
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or flush the folder does not fail the save, because the file itself is
    // already complete.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace kite
