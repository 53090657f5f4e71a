#include "scripting/lua/kite_support/Lua_extensions.h"

#include "kite/platform/CCCommon.h"

// lua-cjson's opener (Debian's liblua5.1-cjson.a, built for the Lua 5.1
// interface). Declared here: its packaged header would bring PUC Lua's.
extern "C" int luaopen_cjson(lua_State* L);

namespace kite {

namespace {

const luaL_Reg kExtensions[] = {
    {"cjson", luaopen_cjson},
    {nullptr, nullptr},
};

// Pushes package[field], or nothing (answering false) when either is missing.
bool PushPackageField(lua_State* L, const char* field) {
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, field);
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

}  // namespace

void luaopen_lua_extensions(lua_State* L) {
    if (!PushPackageField(L, "preload")) {
        CCLog(kLogError, "lua extensions: package.preload missing, cjson not offered");
        return;
    }
    for (const luaL_Reg* lib = kExtensions; lib->func; ++lib) {
        lua_pushcfunction(L, lib->func);
        lua_setfield(L, -2, lib->name);
    }
    lua_pop(L, 1);
}

void luaopen_bit_custom(lua_State* L) {
    if (!PushPackageField(L, "loaded")) {
        CCLog(kLogError, "lua extensions: package.loaded missing, no global bit");
        return;
    }
    lua_getfield(L, -1, "bit");
    lua_setglobal(L, "bit");
    lua_pop(L, 1);
}

}  // namespace kite
