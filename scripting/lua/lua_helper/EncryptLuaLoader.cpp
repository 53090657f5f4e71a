#include "scripting/lua/lua_helper/EncryptLuaLoader.h"

#include "kite/platform/CCCommon.h"

namespace kite {

EncryptLuaLoader* g_encrypt_loader = nullptr;

EncryptLuaLoader::EncryptLuaLoader() { g_encrypt_loader = this; }

EncryptLuaLoader::~EncryptLuaLoader() {
    if (g_encrypt_loader == this) g_encrypt_loader = nullptr;
}

bool EncryptLuaLoader::Init(CCLuaEngine* pEngine, lua_State* L, const char* pszScriptDir) {
    (void)pEngine;
    m_state = L;
    g_encrypt_loader = this;
    m_bPackaged = false;
    m_loaderName = pszScriptDir ? pszScriptDir : "";
    CCLog(kLogInfo, "Raw Package Module!");
    return true;
}

}  // namespace kite
