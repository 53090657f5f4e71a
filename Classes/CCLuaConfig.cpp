#include "Classes/CCLuaConfig.h"

#include <vector>

#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCDevice.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"

namespace kite {

namespace {
// Address fields hold 255 characters, name and version fields 63.
constexpr size_t kUrlLimit = 255;
constexpr size_t kNameLimit = 63;
}  // namespace

std::string ReadConfigText(CCLuaEngine* engine, const char* table, const char* sub, const char* key, size_t limit) {
    // One byte more than the limit allows shows a value that does not fit:
    // the reader cuts it there, and a cut value must not pass as the setting.
    std::vector<char> buffer(limit + 2, '\0');
    unsigned int capacity = static_cast<unsigned int>(buffer.size());
    const int failed = sub ? engine->getLuaVariable("sss>s#", table, sub, key, buffer.data(), &capacity)
                           : engine->getLuaVariable("ss>s#", table, key, buffer.data(), &capacity);
    if (failed) return std::string();
    if (capacity > limit) {
        CCLog(kLogError, "config: %s.%s%s%s is longer than %zu characters; ignored", table, sub ? sub : "",
              sub ? "." : "", key, limit);
        return std::string();
    }
    return std::string(buffer.data(), capacity);
}

namespace {
// Made on first use: the keys are read from the scripts the launch has run by
// then. Never freed, so a late caller at exit still finds them.
CCLuaConfig* g_luaConfig = nullptr;
CCDeviceConfig* g_deviceConfig = nullptr;
}  // namespace

CCLuaConfig& CCLuaConfig::Instance() {
    if (g_luaConfig == nullptr) g_luaConfig = new CCLuaConfig();
    return *g_luaConfig;
}

void CCLuaConfig::ReloadForTest() { Instance() = CCLuaConfig(); }

void CCLuaConfig::ForgetForTest() {
    delete g_luaConfig;
    g_luaConfig = nullptr;
}

CCLuaConfig::CCLuaConfig() {
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    auto text = [engine](const char* key, size_t limit) {
        return ReadConfigText(engine, "PlatformTable", "common", key, limit);
    };
    m_configUrl = text("config_url", kUrlLimit);
    m_ditchName = text("ditch_name", kNameLimit);
    m_deviceStaticUrl = text("plat_url_device_static", kUrlLimit);
    m_androidSdkVersion = text("android_sdk_version", kNameLimit);
    m_iosSdkVersion = text("ios_sdk_version", kNameLimit);
    engine->getLuaVariable("sss>i", "PlatformTable", "common", "login_mode", &m_loginMode);
    engine->getLuaVariable("sss>i", "PlatformTable", "common", "show_splash_time", &m_splashTime);
    m_ticketUrlRoot = text("ticket_url_root", kUrlLimit);
}

CCDeviceConfig* CCDeviceConfig::sharedDeviceConfig() {
    if (g_deviceConfig == nullptr) g_deviceConfig = new CCDeviceConfig();
    return g_deviceConfig;
}

void CCDeviceConfig::ForgetForTest() {
    delete g_deviceConfig;
    g_deviceConfig = nullptr;
}

CCDeviceConfig::CCDeviceConfig() {
    const char* version = CCDevice::getDeviceSystemInfo();
    m_systemVersion = version ? version : "";
    CCLuaEngine::defaultEngine()->getLuaVariable("sss>i", "DeviceInfo", m_systemVersion.c_str(), "ResMem",
                                                 &m_resUpdateMem);
}

}  // namespace kite
