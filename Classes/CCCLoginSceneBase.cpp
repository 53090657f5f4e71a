/*
 * Reads the stored login from the scripts' cookie table into the scene's fields when the scene is
 * built, and returns those fields as a LoginData map. The cookie values are fetched through the
 * Lua engine, one key at a time, into a fixed buffer.
 */
#include "Classes/CCCLoginSceneBase.h"

#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/lua_helper/CCookieManager.h"

namespace kite {

namespace {

// Cookies.Common.login_data.value.<key>, cut to kCookieValueLimit bytes:
// the file is the player's and may hold anything.
std::string ReadLoginCookie(const char* key) {
    // The extra byte and zero fill mean the buffer stays terminated even when a value reaches the
    // limit.
    char buffer[CCCLoginSceneBase::kCookieValueLimit + 1] = {};
    // The capacity goes in as the buffer size, and its value afterwards is used as the length of
    // the string.
    unsigned int capacity = sizeof(buffer);
    if (CCLuaEngine::defaultEngine()->getLuaVariable("sssss>s#", "Cookies", "Common", "login_data", "value", key,
                                                     buffer, &capacity) != 0)
        return std::string();
    return std::string(buffer, capacity);
}

}  // namespace

CCCLoginSceneBase* CCCLoginSceneBase::create() {
    CCCLoginSceneBase* scene = new CCCLoginSceneBase();
    scene->autorelease();
    return scene;
}

CCCLoginSceneBase::CCCLoginSceneBase() {
    CCScene::init();
    // The "Common" cookie is created before the reads below look inside it.
    CCookieManager::sharedCookieManager()->CreateCookie("Common", nullptr);
    m_last_account = ReadLoginCookie("last_account");
    m_last_ticket = ReadLoginCookie("last_ticket");
    m_last_time = ReadLoginCookie("last_time");
}

CCCLoginSceneBase::~CCCLoginSceneBase() {}

LoginData CCCLoginSceneBase::GetAutoLoginInfo() const {
    LoginData data;
    data["plat_user_name"] = m_last_account;
    data["time"] = m_last_time;
    data["ticket"] = m_last_ticket;
    // The ext fields are not filled in this file, so they stay empty unless a derived scene sets
    // them.
    data["ext1"] = m_ext1;
    data["ext2"] = m_ext2;
    data["ext3"] = m_ext3;
    return data;
}

}  // namespace kite
