#include "scripting/lua/lua_helper/EncryptLuaLoader.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/pathtool.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"

namespace kite {

EncryptLuaLoader* g_encrypt_loader = nullptr;

namespace {

const char kLoadError[] = "error loading module '%s' from file '%s':\n\t%s";

// The text of a value for an error message; never null.
const char* ValueText(lua_State* L, int index) {
    const char* text = lua_tostring(L, index);
    return text ? text : luaL_typename(L, index);
}

// Compiles the module from the packages and pushes the chunk (true), or
// leaves its reason on the stack top (false). Every buffer is gone when it
// returns, because the caller may raise a Lua error next.
bool PushModuleChunk(lua_State* L, const char* moduleName) {
    EncryptLuaLoader* loader = g_encrypt_loader;
    if (!loader) return false;
    uint32_t size = 0;
    loader->GetFileBuff(L, moduleName, nullptr, size);
    // One byte at least, so that an empty script has a buffer to land in.
    std::vector<char> buffer(std::max<uint32_t>(size, 1));
    uint32_t capacity = size;
    if (!loader->GetFileBuff(L, moduleName, buffer.data(), capacity)) return false;
    return luaL_loadbuffer(L, buffer.data(), size, moduleName) == 0;
}

// A plain file, read whole; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Plain-file load of "<module>.lua": 1 with the chunk pushed, 0 with nothing
// pushed when the file is missing, -1 with the error text pushed. The file
// name is copied to `fileName` (truncated to its room) for the caller's
// message.
int PushAndroidChunk(lua_State* L, const char* moduleName, char* fileName, size_t room) {
    const std::string path = std::string(moduleName) + ".lua";
    std::snprintf(fileName, room, "%s", path.c_str());
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return 0;
    return luaL_loadbuffer(L, bytes.data(), bytes.size(), path.c_str()) == 0 ? 1 : -1;
}

}  // namespace

EncryptLuaLoader::EncryptLuaLoader() { g_encrypt_loader = this; }

EncryptLuaLoader::~EncryptLuaLoader() {
    if (g_encrypt_loader == this) g_encrypt_loader = nullptr;
}

bool EncryptLuaLoader::Init(CCLuaEngine* pEngine, lua_State* L, const char* pszScriptDir) {
    m_state = L;
    g_encrypt_loader = this;
    ++m_generation;
    m_bPackaged = !CheckFolderExist(pszScriptDir);
    m_loaderName = m_bPackaged ? "scripts" : (pszScriptDir ? pszScriptDir : "");
    if (!m_bPackaged) {
        CCLog(kLogInfo, "Raw Package Module!");
        return true;
    }

    // Without a resource root there is no package folder: no packaged
    // scripts, rather than a folder guessed from the working directory.
    const std::string root = CCDirector::sharedDirector()->getResourceRootPath();
    const bool parsed =
        root.empty() ? (Clean(), true) : PackageAnalyser::Init(PathTool::CombinePath(root, "scriptspak").c_str());
    if (!parsed) {
        CCLog(kLogInfo, "Parse Package Failed!");
        CCLog(kLogWarning, "EncryptLuaLoader: %s", GetLastError().c_str());
        return false;
    }
    if (!PutInLuaLoader()) {
        CCLog(kLogInfo, "PutInLuaLoader Failed!");
        return false;
    }
    int installed = 0;
    if (!pEngine || pEngine->CallFunctionDirectly("PutEncryptLuaLoader", ">i", &installed) != 0) installed = 0;
    if (installed == 0) {
        CCLog(kLogInfo, "PutEncryptLuaLoader Failed!");
        return false;
    }
    return true;
}

bool EncryptLuaLoader::PutInLuaLoader() {
    if (!m_state) return false;
    if (m_bPackaged) lua_register(m_state, "PutEncryptLuaLoader", PutEncryptLuaLoader);
    return true;
}

bool EncryptLuaLoader::GetFileBuff(const char* pszModuleName, void* pBuffer, uint32_t& size) {
    return m_state && GetFileBuff(m_state, pszModuleName, pBuffer, size);
}

bool EncryptLuaLoader::GetFileBuff(lua_State* L, const char* pszModuleName, void* pBuffer,
                                   uint32_t& size) {
    if (!L || !pszModuleName) return false;
    // Raw reads: a metamethod here could raise through this frame.
    std::string templates;
    lua_pushliteral(L, "package");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "path");
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            templates.assign(text, length);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (templates.empty()) return false;

    std::string name = pszModuleName;
    std::replace(name.begin(), name.end(), '.', '/');
    size_t start = 0;
    while (start <= templates.size()) {
        size_t end = templates.find(';', start);
        if (end == std::string::npos) end = templates.size();
        std::string path = templates.substr(start, end - start);
        for (size_t at = path.find('?'); at != std::string::npos; at = path.find('?', at + name.size()))
            path.replace(at, 1, name);
        if (!path.empty() && PackageAnalyser::GetFileBuff(path.c_str(), pBuffer, size)) return true;
        start = end + 1;
    }
    return false;
}

bool EncryptLuaLoader::LoadEncryptScriptDir(const char* pszPath) {
    lua_State* L = m_state;
    const DirNode* root = LookupDir(pszPath ? pszPath : "");
    if (!L || !root) {
        CCLog(kLogWarning, "LoadEncryptScriptDir: no package folder '%s'", pszPath ? pszPath : "(null)");
        return false;
    }
    // The scripts to run, in order, taken before any of them runs: a script
    // may require modules or have the packages read again.
    std::vector<FileNode> scripts;
    auto collect = [&scripts](const DirNode& dir, auto& self) -> void {
        for (const auto& file : dir.files) {
            const std::string& name = file.first;
            if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0)
                scripts.push_back(file.second);
        }
        for (const auto& sub : dir.subDirs) self(sub.second, self);
    };
    collect(*root, collect);

    const unsigned generation = m_generation;
    for (const FileNode& script : scripts) {
        if (generation != m_generation) {
            CCLog(kLogWarning, "LoadEncryptScriptDir: packages were read again during the load");
            return false;
        }
        std::vector<char> buffer(std::max<uint32_t>(script.size, 1));
        uint32_t capacity = script.size;
        if (!GetFileBuffByNode(script, buffer.data(), capacity)) {
            CCLog(kLogError, "LoadEncryptScriptDir: cannot read %s", script.name.c_str());
            return false;
        }
        if (luaL_loadbuffer(L, buffer.data(), script.size, script.name.c_str()) != 0 ||
            lua_pcall(L, 0, 0, 0) != 0) {
            LuaErrorPrint();
            return false;
        }
    }
    return true;
}

void EncryptLuaLoader::LuaErrorPrint() {
    if (!m_state || lua_gettop(m_state) == 0) return;
    CCLog(kLogError, "[LUA ERROR] %s", ValueText(m_state, -1));
    lua_pop(m_state, 1);
}

int PutEncryptLuaLoader(lua_State* L) {
    int answer = 0;
    lua_pushliteral(L, "package");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "loaders");
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            const int count = static_cast<int>(lua_objlen(L, -1));
            lua_pushcfunction(L, loader_EncryptLua);
            lua_rawseti(L, -2, count + 1);
            answer = 1;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushinteger(L, answer);
    return 1;
}

int loader_EncryptLua(lua_State* L) {
    const char* moduleName = luaL_checkstring(L, 1);
    if (PushModuleChunk(L, moduleName)) return 1;
    // Found nowhere, the module name is on top; a compile error left its text.
    return luaL_error(L, kLoadError, moduleName, moduleName, ValueText(L, -1));
}

int loader_Android(lua_State* L) {
    const char* moduleName = luaL_checkstring(L, 1);
    char fileName[1024];
    const int result = PushAndroidChunk(L, moduleName, fileName, sizeof fileName);
    if (result == 1) return 1;
    if (result == 0) {
        // `require` takes a string as the reason it was not found here.
        lua_pushvalue(L, 1);
        return 1;
    }
    return luaL_error(L, "error loading module %s from file %s :\n\t%s", moduleName, fileName,
                      ValueText(L, -1));
}

}  // namespace kite
