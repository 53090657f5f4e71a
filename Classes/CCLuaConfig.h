// The channel's settings (PlatformTable.common) and the device's memory
// budget (DeviceInfo), read from the configuration scripts.
//
// CCLuaConfig reads its keys once, on the first Instance() call of the
// process (the launch's first loading configuration), and never again: a
// later change of PlatformTable is not seen. CCDeviceConfig reads the
// "ResMem" of the DeviceInfo entry named by the system version text
// ("6.100000"); a device without an entry gets 0 (no fallback to the
// WIN/IOS/ANDROID entries). Texts are read in bounded form: a value too long
// for its field (255 characters for addresses, 63 for names) is refused as
// empty, with a level-1 log line naming the key. Main thread only.
#pragma once

#include <string>

namespace kite {

class CCLuaEngine;

// Reads PlatformTable.common.<key> as text of at most `limit` characters;
// empty (and logged) when longer, empty when missing.
std::string ReadConfigText(CCLuaEngine* engine, const char* table, const char* sub, const char* key, size_t limit);

class CCLuaConfig {
public:
    static CCLuaConfig& Instance();
    // Reads the keys again from the default engine (tests that launch with
    // other channel settings).
    static void ReloadForTest();
    // Makes the next Instance() read the keys, as a new process's first
    // launch does (tests that launch many times in one process).
    static void ForgetForTest();

    std::string getPlatConfigUrl() const { return m_configUrl; }
    std::string getPlatDitchName() const { return m_ditchName; }
    std::string getPlatDeviceStaticUrl() const { return m_deviceStaticUrl; }
    std::string getPlatIosSdkVersion() const { return m_iosSdkVersion; }
    int getPlatLoginMode() const { return m_loginMode; }
    int getShowSplashTime() const { return m_splashTime; }
    std::string GetTicketUrlRoot() const { return m_ticketUrlRoot; }

private:
    CCLuaConfig();

    std::string m_configUrl;
    std::string m_ditchName;
    std::string m_deviceStaticUrl;
    std::string m_androidSdkVersion;
    std::string m_iosSdkVersion;
    int m_loginMode = 0;
    int m_splashTime = 0;
    std::string m_ticketUrlRoot;
};

class CCDeviceConfig {
public:
    static CCDeviceConfig* sharedDeviceConfig();
    // Makes the next sharedDeviceConfig() read the budget again (tests that
    // launch many times in one process).
    static void ForgetForTest();

    int GetResUpdateMem() const { return m_resUpdateMem; }
    const std::string& GetSystemVersion() const { return m_systemVersion; }

private:
    CCDeviceConfig();

    int m_resUpdateMem = 0;
    std::string m_systemVersion;
};

}  // namespace kite
