// CookieHandler: the scripts' persistent tables.
//
// The global table "Cookies" holds one table per cookie name. A cookie is
// saved to "<cookie directory><name>.cfg" as Lua source that rebuilds it, and
// read back by running that source. "Cookies" carries a metatable whose
// "__newindex" (CheckNewType) lets only plain data in: number or string keys,
// and number, string, boolean or table values, a stored table holding at most
// 50 tables counted over its whole depth (which also stops cycles). Anything
// else is dropped without a word, as a script would expect from a store that
// simply does not keep such values. Stored tables that hold tables carry the
// same metatable, so later assignments into them are checked too.
//
// The file (little-endian):
//
//   offset 0   magic        u32  "KOOC" in file order
//   offset 4   version      u32  1
//   offset 8   source size  u32  bytes of the Lua source
//   offset 12  body              the source as one zlib stream (level 1),
//                                enciphered with the cookie key
//
// The source is one assignment a line, for example
//
//   Cookies = Cookies or {}
//   Cookies["login"] = Cookies["login"] or {}
//   Cookies["login"]["user"] = "a\"b"
//   Cookies["login"][1234567] = 0.10000000000000001
//
// Strings are written as Lua's %q writes them, whole numbers in full, other
// numbers with 17 significant digits and the infinities and NaN as 1/0, -1/0
// and 0/0, so every value reads back exactly; files written with plain
// quotes and "%g" numbers still read. A file is run with an environment that
// holds only "Cookies", so a crafted file reaches nothing else.
//
// A save writes a temporary file beside the target ("<name>.cfg.tmp"), checks
// every write, the flush to disk and the close, and renames it over the
// target: the old file stays whole until the new one is complete. Reading a
// cookie removes a temporary file left by an interrupted save.
//
// Failures answer false with a log line; nothing raises a Lua error.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lua.hpp"

namespace kite {

class CookieHandler {
public:
    // "KOOC" in file order.
    static constexpr uint32_t kMagic = 0x434F4F4B;
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kHeaderSize = 12;
    // Tables a stored table may hold, counted over its whole depth.
    static constexpr int kMaxTables = 50;
    // Nesting a save follows before refusing: cookie tables built up one
    // assignment at a time have no count limit, but a chain this deep is a
    // runaway script, and the writer recurses per level.
    static constexpr int kMaxSaveDepth = 200;
    // Largest source a cookie file may claim; a login record is a few
    // hundred bytes, and the reader allocates the claimed size.
    static constexpr uint32_t kMaxSourceSize = 16u << 20;

    CookieHandler() = default;
    CookieHandler(const CookieHandler&) = delete;
    CookieHandler& operator=(const CookieHandler&) = delete;

    // Creates the empty global "Cookies" with its metatable; true.
    bool Init(lua_State* L);

    // Restores the cookie from its file, or makes it a new empty table
    // (replacing what was there); true unless "Cookies" is not a table.
    bool CreateCookie(const char* pszName, const char* pszDir);
    // Restores the cookie from its file, merging into tables already there.
    bool ReadCookie(const char* pszName, const char* pszDir);
    // Saves the table at the key path (split at "."; "common" when null) of
    // "Cookies" as <dir><file name>.cfg.
    bool WriteCookie(const char* pszFileName, const char* pszKeyPath, const char* pszDir);
    // Saves every cookie with a string name without "."; a cookie under a
    // number key or a dotted name is skipped, each failure logged.
    void WriteCookieAll(const char* pszDir);

    // The cookie directory: "./cookies/" until set, then `path` + "/cookies/".
    void SetCookiePath(const char* pszPath);
    const char* GetCookiePath() const { return m_cookiePath.c_str(); }
    // Backslashes to "/", and a "/" at the end.
    static std::string NormalizePath(const std::string& path);

    // Compresses, enciphers and writes the source as <dir><file name>.cfg.
    bool SaveToFile(const char* pszFileName, const std::string& source, const char* pszDir);
    // The source text of the string, number or boolean on the stack top;
    // its length, or -1 (text untouched) for any other type.
    int SerializeBasicType(std::string& text) const;
    // Appends the lines of the table on the stack top, its entries' paths
    // starting with `prefix`; false for a key of another type, a cycle, or
    // nesting beyond kMaxSaveDepth.
    bool SerializeTableType(std::string& out, const std::string& prefix);

    // The "__newindex" of checked tables: (table, key, value).
    static int CheckNewType(lua_State* L);
    // Checks the table on the stack top (counting its tables into `counter`)
    // and, only when all of it is acceptable, marks it and every table in it
    // that holds a table with the "Cookies" metatable.
    static bool CheckCircleAndSetMeta(lua_State* L, int& counter);
    // Gives the value at the index the metatable of "Cookies"; false when
    // "Cookies" has none.
    static bool SetMetaTable(lua_State* L, int index);

private:
    // `open` holds the tables being written around this one (cycle check).
    bool SerializeTableAt(std::string& out, const std::string& prefix, std::vector<const void*>& open);
    std::string CookieDir(const char* pszDir) const;

    lua_State* m_state = nullptr;
    std::string m_cookiePath = "./cookies/";
};

}  // namespace kite
