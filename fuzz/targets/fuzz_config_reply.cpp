// The update server's configuration reply, run as the loading manager runs
// it: apart from the game's state, within its bounds. Seeds: replies written
// from readable values, plain, nested, and the hostile kinds (a command, an
// endless loop, another global). Property: a refused reply leaves the game's
// state as it was (here a marker MobileTable); a taken one leaves a table.
#include <string>

#include "Classes/ConfigurationReply.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* game = luaL_newstate();
    if (!game) return 0;
    lua_newtable(game);
    lua_pushstring(game, "before");
    lua_setfield(game, -2, "marker");
    lua_setglobal(game, "MobileTable");
    std::string why;
    const bool taken = kite::RunConfigurationReply(game, data, size, &why);
    lua_getglobal(game, "MobileTable");
    KITE_FUZZ_CHECK(lua_istable(game, -1));
    lua_getfield(game, -1, "marker");
    const bool untouched = lua_isstring(game, -1) && std::string(lua_tostring(game, -1)) == "before";
    KITE_FUZZ_CHECK(taken || untouched);
    KITE_FUZZ_CHECK(taken || !why.empty());
    lua_close(game);
    return 0;
}

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("plain", "local base = \"http://127.0.0.1:80\"\nMobileTable = { res_root = base .. \"/res\", "
                       "update_cgi_url = base .. \"/cgi/update.php\", diff_cgi = base .. \"/diff\", "
                       "ios_is_violence = 0, ios_is_tip = 1, login_mode = 2 }\n");
    seeds.Add("nested", "MobileTable = { a = { b = { 'x', 2, true, { c = 1.5 } } }, [3] = 'three' }\n");
    seeds.Add("command", "os.execute('true')\nMobileTable = {}\n");
    seeds.Add("endless", "while true do end\n");
    seeds.Add("global", "MobileTable = {}\nUpdate = 1\n");
    seeds.Add("function", "MobileTable = { f = function() end }\n");
    seeds.Add("deep", "MobileTable = {{{{{{{{{{{{}}}}}}}}}}}}\n");
    seeds.Add("precompiled", std::string("\x1bLJ\x02\x00", 5));
}
