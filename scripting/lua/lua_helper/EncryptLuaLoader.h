// EncryptLuaLoader: where `require` finds the game's scripts.
//
// The scripts arrive as script packages in "<resource root>/scriptspak"
// (PackageAnalyser, the base). `Init` reads them all and appends the module
// loader `loader_EncryptLua` to `package.loaders`, after Lua's four standard
// searchers, so a plain file reachable through `package.path` still wins over
// a package entry of the same module. A module name maps onto package paths
// through the templates of `package.path`: with the engine's folder
// "scripts" (template "scripts/?.lua"), `require "ui.login"` reads the entry
// "scripts/ui/login.lua". The chunk is named after the module.
//
// Scripts always come from packages: `CheckFolderExist` answers false for
// every folder, so the plain-directory branch of `Init` ("Raw Package
// Module!") is never taken. A missing "scriptspak" is no error (no scripts
// are packaged); a package that cannot be read, or a script path found twice,
// fails `Init` with "Parse Package Failed!". Every `Init` appends one more
// loader entry; all of them serve the current packages.
//
// `loader_Android` (a plain-file loader of "<module>.lua") is offered for
// hosts that want it; nothing installs it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lua.hpp"
#include "scripting/lua/lua_helper/PackageAnalyser.h"

namespace kite {

class CCLuaEngine;

class EncryptLuaLoader : public PackageAnalyser {
public:
    EncryptLuaLoader();
    ~EncryptLuaLoader();

    // Reads the packages and installs the loader; false, with a log line,
    // when a package cannot be read or the loader cannot be installed.
    bool Init(CCLuaEngine* pEngine, lua_State* L, const char* pszScriptDir);
    bool Start() { return true; }
    // Whether a plain script folder is used instead of packages: never.
    bool CheckFolderExist(const char* pszPath) {
        (void)pszPath;
        return false;
    }
    // Sets the global "PutEncryptLuaLoader" (packaged mode only).
    bool PutInLuaLoader();

    // The bytes of a module, found through the templates of `package.path`,
    // with the size protocol of PackageAnalyser::GetFileBuff: a null buffer
    // stores the size of the first entry found and answers false.
    bool GetFileBuff(const char* pszModuleName, void* pBuffer, uint32_t& size);
    // The same, reading `package.path` in the given thread (a coroutine may
    // be the one calling `require`).
    bool GetFileBuff(lua_State* L, const char* pszModuleName, void* pBuffer, uint32_t& size);

    // Runs every ".lua" of the package folder (the empty path is the root):
    // the folder's scripts in name order, then each subfolder in name order.
    // The first script that cannot be read, compiled or run stops the load
    // (logged) and the answer is false.
    bool LoadEncryptScriptDir(const char* pszPath);
    bool LoadRawScriptDir(const char* pszPath) {
        (void)pszPath;
        return true;
    }
    // Logs and pops the error value on the stack top.
    void LuaErrorPrint();

    bool IsPackaged() const { return m_bPackaged; }
    const std::string& GetLoaderName() const { return m_loaderName; }

private:
    lua_State* m_state = nullptr;
    bool m_bPackaged = false;
    std::string m_loaderName;
    // Counts Inits, so a directory load notices packages replaced under it
    // by a script it ran.
    unsigned m_generation = 0;
};

// The active loader (the engine's), or null.
extern EncryptLuaLoader* g_encrypt_loader;

// Lua-callable: appends loader_EncryptLua to package.loaders; returns 1, or
// 0 when package or package.loaders is not a table.
int PutEncryptLuaLoader(lua_State* L);
// Lua module loaders (argument: the module name).
int loader_EncryptLua(lua_State* L);
int loader_Android(lua_State* L);

}  // namespace kite
