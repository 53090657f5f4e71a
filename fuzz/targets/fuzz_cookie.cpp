// Cookie files as a script's CreateCookie reads them back. First byte even:
// the rest is the file itself; odd: the rest is the Lua source inside it,
// sealed as the writer seals it, so the fuzzer reaches the source reader
// too. Seeds: cookies saved by the handler and sources in the form it
// writes. Property: a cookie read back and saved again reads back to the
// same saved lines.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_target.h"
#include "scripting/lua/lua_helper/CookieHandler.h"
#include "tools/pakfile/pakfile.h"

namespace {

const char kSource[] =
    "Cookies = Cookies or {}\n"
    "Cookies[\"login\"] = Cookies[\"login\"] or {}\n"
    "Cookies[\"login\"][\"user\"] = \"a\\\"b\"\n"
    "Cookies[\"login\"][1234567] = 0.10000000000000001\n"
    "Cookies[\"login\"][\"on\"] = true\n"
    "Cookies[\"login\"][\"inf\"] = 1/0\n";

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a saved source in sorted order: a save lists a table's
// entries in Lua's traversal order, which differs between two states.
std::vector<std::string> Lines(const std::string& source) {
    std::vector<std::string> lines;
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("login-file.cfg", std::string(1, '\0') + kite::pakfile::CookieFile(kSource));
    seeds.Add("login-source", std::string(1, '\1') + kSource);
    seeds.Add("nested-source", std::string(1, '\1') +
                                   "Cookies = Cookies or {}\nCookies[\"login\"] = Cookies[\"login\"] or {}\n"
                                   "Cookies[\"login\"][\"a\"] = Cookies[\"login\"][\"a\"] or {}\n"
                                   "Cookies[\"login\"][\"a\"][1] = 'x'\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string dir = kite::fuzz::ScratchRoot() + "/";
    kite::fuzz::WriteScratchFile("login.cfg", (data[0] & 1) != 0 ? kite::pakfile::CookieFile(rest) : rest);

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    kite::CookieHandler handler;
    handler.Init(L);
    KITE_FUZZ_CHECK(handler.CreateCookie("login", dir.c_str()));
    // Saved, read back into a fresh table, saved again: the same text.
    if (handler.WriteCookie("first", "login", dir.c_str())) {
        std::string source, error;
        KITE_FUZZ_CHECK(kite::pakfile::CookieSource(ReadWhole(dir + "first.cfg"), source, error));
        lua_close(L);
        L = luaL_newstate();
        luaL_openlibs(L);
        kite::CookieHandler again;
        again.Init(L);
        kite::fuzz::WriteScratchFile("login.cfg", ReadWhole(dir + "first.cfg"));
        KITE_FUZZ_CHECK(again.CreateCookie("login", dir.c_str()));
        KITE_FUZZ_CHECK(again.WriteCookie("second", "login", dir.c_str()));
        std::string second;
        KITE_FUZZ_CHECK(kite::pakfile::CookieSource(ReadWhole(dir + "second.cfg"), second, error));
        KITE_FUZZ_CHECK(Lines(second) == Lines(source));
    }
    lua_close(L);
    return 0;
}
