/*
 * Answers the engine's device questions on Linux from the host's device profile (HostSystem),
 * /proc, the network interfaces and a per-user file, and keeps the answers in one lazily built
 * DeviceState. The DPI, hardware address and identifier are worked out on their first call and
 * kept until resetForTest replaces the whole state; the returned texts point into that state's
 * buffers. The push token moves in two steps: getDeviceIdAsync parks a script handler and then
 * either finishes at once, asks the host's registrar, or fails on the spot, and getDeviceIdFinish
 * later hands the token to that handler and releases it. Host and test setters override the
 * interface, identifier file, reachability, memory figure and address source.
 */
#include "kite/platform/linux/CCDevice.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/HostLinks.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/platform/linux/HostSystem.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {

namespace {

// The shell's own diagnostics go to standard error, which stands in for the
// system log on the host, not to the client log.
void SystemLog(const char* text) { std::fprintf(stderr, "%s\n", text); }

// The host's interfaces: if_nametoindex and the AF_PACKET entries of
// getifaddrs stand for the routing socket's interface list.
class SystemMacAddressSource : public MacAddressSource {
public:
    // An empty name answers 0 without asking the system, and getMacAddress treats 0 as no
    // interface.
    unsigned indexOf(const std::string& name) override { return name.empty() ? 0 : if_nametoindex(name.c_str()); }

    bool hardwareAddress(unsigned index, unsigned char address[6]) override {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) {
            SystemLog("Error: sysctl, take 1/n");
            return false;
        }
        bool found = false;
        // Only link-layer (AF_PACKET) entries carry the hardware address; the loop stops at the
        // first one with the wanted index, and the list is freed whether or not one was found.
        for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) continue;
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            // Entries whose address is not 6 bytes long are skipped, so the 6-byte copy below
            // never reads past a shorter address.
            if (static_cast<unsigned>(link->sll_ifindex) != index || link->sll_halen != 6) continue;
            std::memcpy(address, link->sll_addr, 6);
            found = true;
        }
        freeifaddrs(list);
        if (!found) SystemLog("Error: sysctl, take 2");
        return found;
    }
};

// Sentinels: dpi -1 means not yet computed, an empty text buffer means not yet cached,
// wifiOverride -1 reads the interfaces, memoryForTest 0 reads the process, and a null macSource is
// replaced by the system source on demand.
struct DeviceState {
    int dpi = -1;
    char systemInfo[65] = {};
    char systemVersion[30] = {};
    char macAddress[100] = {};
    char openUuid[256] = {};
    std::string macInterface;
    std::string deviceIdFile;
    int wifiOverride = -1;
    long long memoryForTest = 0;
    std::unique_ptr<MacAddressSource> macSource;
};

// Built on first use; resetForTest assigns a fresh value in place, so references already handed
// out stay valid.
DeviceState& State() {
    static DeviceState state;
    return state;
}

MacAddressSource& MacSource() {
    DeviceState& state = State();
    // Created lazily, so handing null to setMacAddressSource brings the system source back on the
    // next lookup.
    if (!state.macSource) state.macSource = std::make_unique<SystemMacAddressSource>();
    return *state.macSource;
}

// The first non-loopback interface that is up: the host's "en0".
std::string DefaultInterface() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "";
    std::string name;
    // The first entry in getifaddrs order that qualifies wins. With none, the name stays empty and
    // indexOf then answers 0.
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if ((entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK) && entry->ifa_name) {
            name = entry->ifa_name;
            break;
        }
    }
    freeifaddrs(list);
    return name;
}

bool IsPhone() { return HostSystem::device().idiom == kDeviceIdiomPhone; }

bool IsSmallTablet() {
    const std::string model = HostSystem::device().model;
    return model == "iPad2,5" || model == "iPad2,6" || model == "iPad2,7";
}

// Lookup order: the configured file, then $XDG_DATA_HOME, then $HOME/.local/share, with /tmp when
// HOME is unset or empty. For example, HOME=/home/u without XDG_DATA_HOME gives
// /home/u/.local/share/kite-device-id.
std::string DeviceIdPath() {
    const DeviceState& state = State();
    if (!state.deviceIdFile.empty()) return state.deviceIdFile;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) return std::string(data) + "/kite-device-id";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/kite-device-id";
}

// Creates the folders above a file path, as far as they are missing.
void MakeParents(const std::string& path) {
    // The search starts at index 1 so a leading "/" never yields an empty folder name. "/a/b/id"
    // creates "/a" and then "/a/b" but not the file itself; mkdir errors, such as a folder that
    // already exists, are ignored.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

std::function<void(int)>& Registrar() {
    static std::function<void(int)> registrar;
    return registrar;
}

// Badge, sound and alert.
const int kRemoteNotificationTypes = 7;

}  // namespace

// The stored void pointer is cast back without a check, so the shell must have registered a
// RootViewServices pointer; the result is null when nothing is registered.
RootViewServices* RegisteredRootView() {
    return static_cast<RootViewServices*>(CCApplication::getRootViewController());
}

const char* CCDevice::deviceToken = nullptr;
bool CCDevice::m_sIsDeviceIdReady = false;
int CCDevice::m_sScriptCallback = 0;

bool CCDevice::getDeviceIdAsync(int nHandler) {
    // The same reference handed in again stays valid; releasing it would
    // leave the slot holding a dead one.
    if (m_sScriptCallback && m_sScriptCallback != nHandler) RemoveScriptHandler(m_sScriptCallback);
    if (nHandler == 0) std::fprintf(stderr, "CCDevice::getDeviceIdAsync: no script handler given\n");
    m_sScriptCallback = nHandler;
    // A known, non-empty token answers at once; otherwise the registrar is asked, and without one
    // the request fails immediately.
    if (deviceToken && *deviceToken) {
        getDeviceIdFinish();
    } else if (Registrar()) {
        Registrar()(kRemoteNotificationTypes);
    } else {
        // No shell to register through: fail now rather than leave the
        // script waiting for an answer that never comes.
        std::fprintf(stderr, "remote notifications unavailable on Linux (no host registers for them)\n");
        // Cleared so the handler receives "" and getDeviceId answers null.
        deviceToken = nullptr;
        getDeviceIdFinish();
    }
    return true;
}

bool CCDevice::getDeviceIdFinish() {
    // With no waiting handler the call does nothing and the ready flag is left as it was, so an
    // answer that arrives after the request already failed is ignored.
    if (!m_sScriptCallback) return true;
    m_sIsDeviceIdReady = true;
    // Cleared before the call, so a handler that asks again keeps its new
    // request instead of having it released below.
    const int handler = m_sScriptCallback;
    m_sScriptCallback = 0;
    // The "s" format passes the token as one string argument.
    CallScriptHandler(handler, "CCDevice::getDeviceIdFinish", "s", deviceToken ? deviceToken : "");
    // Releases the captured handler, not the slot, which a handler calling getDeviceIdAsync again
    // may have refilled.
    RemoveScriptHandler(handler);
    return true;
}

void CCDevice::jumpToLink(const char* url) { OpenAddress(url); }

void CCDevice::jumpToAppDownloadLink(const char* url) { OpenAddress(AppDownloadAddress(url).c_str()); }

void CCDevice::popUpdateMessage(const char* title, const char* message, const char* okText, const char* cancelText,
                                const char* url) {
    RootViewServices* root = RegisteredRootView();
    if (!root) {
        std::fprintf(stderr, "popUpdateMessage: no root view controller registered, update dialog \"%s\" not shown\n",
                     title ? title : "");
        return;
    }
    root->popUpdateAlert(title, message, okText, cancelText, url);
}

void CCDevice::setRemoteNotificationRegistrar(std::function<void(int)> registrar) {
    Registrar() = std::move(registrar);
}

int CCDevice::getDPI() {
    DeviceState& state = State();
    if (state.dpi < 0) {
        const float scale = HostSystem::device().scale;
        // Truncated product, cached until reset: a phone at scale 2 gives 326, a tablet at scale 1
        // gives 132.
        state.dpi = static_cast<int>(scale * (IsPhone() ? 163.0f : 132.0f));
    }
    return state.dpi;
}

CCSize CCDevice::getScreenSize() {
    const DeviceProfile& device = HostSystem::device();
    // The profile's height becomes the first component and its width the second, giving landscape
    // order: 320 by 480 at scale 2 gives 960 by 640.
    return CCSize(device.height * device.scale, device.width * device.scale);
}

CCSize CCDevice::getScreenPhysicsSize() {
    if (IsPhone()) return HostSystem::device().height < 500 ? CCSize(74, 49) : CCSize(88, 49);
    return IsSmallTablet() ? CCSize(160, 120) : CCSize(197, 148);
}

float CCDevice::getScreenInch() {
    if (IsPhone()) return HostSystem::device().height < 500 ? 3.5f : 4.0f;
    return IsSmallTablet() ? 7.9f : 9.7f;
}

const char* CCDevice::getDeviceModel() {
    DeviceState& state = State();
    // Copied into the 65-byte buffer, so a longer model name is cut to 64 characters.
    std::snprintf(state.systemInfo, sizeof state.systemInfo, "%s", HostSystem::device().model);
    return state.systemInfo;
}

const char* CCDevice::getDeviceSystemInfo() {
    DeviceState& state = State();
    // "6.1.3" reads as 6.1: the number stops at the second dot.
    const float version = static_cast<float>(std::atof(HostSystem::device().systemVersion));
    // "%f" prints six decimals: "6.1.3" becomes "6.100000", and an unreadable version becomes
    // "0.000000".
    std::snprintf(state.systemVersion, sizeof state.systemVersion, "%f", version);
    return state.systemVersion;
}

const char* CCDevice::getSdkVersion() { return "IOS6.1"; }

uint64_t CCDevice::getHeapAllocateSize() {
    const DeviceState& state = State();
    if (state.memoryForTest > 0) return static_cast<uint64_t>(state.memoryForTest);
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    unsigned long long size = 0, resident = 0;
    // The second field of statm is the resident page count, multiplied by the page size: 1000
    // pages of 4096 bytes gives 4096000. The result is 0 when the file cannot be opened or two
    // numbers are not read.
    const int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    const long page = sysconf(_SC_PAGESIZE);
    if (read != 2 || page <= 0) return 0;
    return resident * static_cast<uint64_t>(page);
}

uint64_t CCDevice::get_memory_usage() {
    // Reading /proc costs about 14 µs, and the resource managers' memory gate
    // may ask every frame, several times: while the host's frame loop runs,
    // the figure is read once a frame. Elsewhere (tests, tools) every call
    // reads.
    static uint64_t s_cachedTick = 0;
    // These statics live outside DeviceState, so resetForTest does not clear them.
    static uint64_t s_cached = 0;
    if (State().memoryForTest > 0) return getHeapAllocateSize();
    const uint64_t tick = HostRunLoop::main().tickCount();
    // A tick of 0 is taken to mean no frame loop is running, so every call reads.
    if (tick == 0) return getHeapAllocateSize();
    if (tick != s_cachedTick) {
        s_cached = getHeapAllocateSize();
        s_cachedTick = tick;
    }
    return s_cached;
}

uint64_t CCDevice::get_memory_vail() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long kilobytes = 0;
    // Reads a key and its number per line, skipping the rest of the line. Only MemFree is used:
    // "MemFree: 2048 kB" gives 2097152 bytes. The result is 0 when the key is missing or the file
    // cannot be read.
    while (meminfo >> key >> kilobytes) {
        if (key == "MemFree:") return kilobytes * 1024;
        meminfo.ignore(256, '\n');
    }
    return 0;
}

bool CCDevice::get_io_bytes(uint64_t*, uint64_t*) { return false; }

const char* CCDevice::getMacAddress() {
    DeviceState& state = State();
    // Only a successful lookup is cached; a failure returns "" and the next call tries again, so a
    // source set after a success has no effect until reset.
    if (state.macAddress[0]) return state.macAddress;
    const std::string name = state.macInterface.empty() ? DefaultInterface() : state.macInterface;
    std::string text;
    const unsigned index = MacSource().indexOf(name);
    unsigned char address[6] = {};
    if (index == 0) {
        SystemLog("Error: if_nametoindex error/n");
    } else if (MacSource().hardwareAddress(index, address)) {
        char digits[13];
        // The six bytes become 12 hex digits, then upper case: 00 1a 2b 3c 4d 5e gives
        // "001A2B3C4D5E".
        std::snprintf(digits, sizeof digits, "%02x%02x%02x%02x%02x%02x", address[0], address[1], address[2],
                      address[3], address[4], address[5]);
        text = digits;
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    if (text.empty() || text.size() >= sizeof state.macAddress) {
        char line[64];
        std::snprintf(line, sizeof line, "device mac too long %d", static_cast<int>(text.size()));
        SystemLog(line);
        return "";
    }
    std::snprintf(state.macAddress, sizeof state.macAddress, "%s", text.c_str());
    return state.macAddress;
}

const char* CCDevice::getOpenUuid() {
    DeviceState& state = State();
    if (state.openUuid[0]) return state.openUuid;
    const std::string path = DeviceIdPath();
    std::string id;
    {
        std::ifstream in(path);
        // Only the first line is read; a missing file leaves the id empty.
        std::getline(in, id);
    }
    // Generates a random UUID as 36 upper-case characters. If saving fails, the failure is only
    // logged and the id still serves this process, so the next process generates a different one.
    if (id.empty()) {
        uuid_t raw;
        uuid_generate_random(raw);
        char text[37];
        uuid_unparse_upper(raw, text);
        id = text;
        // Kept outside the resource root, so a reinstall keeps the identity.
        MakeParents(path);
        std::ofstream out(path, std::ios::trunc);
        out << id << '\n';
        if (!out) {
            const std::string line = "device id not saved to " + path;
            SystemLog(line.c_str());
        }
    }
    // Kept for the rest of the process, cut to 255 characters.
    std::snprintf(state.openUuid, sizeof state.openUuid, "%s", id.c_str());
    return state.openUuid;
}

bool CCDevice::isWifiConnected() {
    const DeviceState& state = State();
    // Forced 1 or 0 wins. Otherwise any IPv4 interface that is up and not loopback counts,
    // whatever kind of interface it is.
    if (state.wifiOverride >= 0) return state.wifiOverride != 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool reachable = false;
    for (ifaddrs* entry = list; entry && !reachable; entry = entry->ifa_next) {
        reachable = entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && (entry->ifa_flags & IFF_UP) &&
                    !(entry->ifa_flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return reachable;
}

// On Linux, internet access means the same check as Wi-Fi reachability.
bool CCDevice::isInternetAccess() { return isWifiConnected(); }

void CCDevice::setMacInterface(const std::string& name) { State().macInterface = name; }
void CCDevice::setDeviceIdFile(const std::string& path) { State().deviceIdFile = path; }
void CCDevice::setWifiOverride(int state) { State().wifiOverride = state; }

void CCDevice::setMacAddressSource(std::unique_ptr<MacAddressSource> source) {
    State().macSource = std::move(source);
}

void CCDevice::setMemoryUsageForTest(long long bytes) { State().memoryForTest = bytes; }

// Replaces every stored answer and setting. A waiting script handler is forgotten without being
// called or released.
void CCDevice::resetForTest() {
    DeviceState& state = State();
    state = DeviceState();
    deviceToken = nullptr;
    m_sIsDeviceIdReady = false;
    m_sScriptCallback = 0;
}

}  // namespace kite
