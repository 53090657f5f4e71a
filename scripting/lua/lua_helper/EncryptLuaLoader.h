// EncryptLuaLoader: prepares where `require` finds the game's scripts.
//
// This build serves scripts from plain directories only: `Init` parses no
// script package and installs no package loader; modules are found by Lua's
// own file searcher through the templates the engine puts in `package.path`.
// The script-package reader and its loader take this class's place when they
// land.
//
// Main thread only.
#pragma once

#include <string>

#include "lua.hpp"

namespace kite {

class CCLuaEngine;

class EncryptLuaLoader {
public:
    EncryptLuaLoader();
    ~EncryptLuaLoader();
    EncryptLuaLoader(const EncryptLuaLoader&) = delete;
    EncryptLuaLoader& operator=(const EncryptLuaLoader&) = delete;

    // Keeps the state, names the loader after the directory, logs
    // "Raw Package Module!" and answers true.
    bool Init(CCLuaEngine* pEngine, lua_State* L, const char* pszScriptDir);
    bool Start() { return true; }

    bool IsPackaged() const { return m_bPackaged; }
    const std::string& GetLoaderName() const { return m_loaderName; }

private:
    lua_State* m_state = nullptr;
    bool m_bPackaged = false;
    std::string m_loaderName;
};

// The active loader (the engine's), or null.
extern EncryptLuaLoader* g_encrypt_loader;

}  // namespace kite
