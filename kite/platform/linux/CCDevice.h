// CCDevice: what the engine and the scripts ask of the device — screen
// density, pixel and physical size, hardware model, system version, memory
// figures, the network interface address, a persistent device identifier and
// whether the local network is reachable — and the device services that act:
// the push token for a script handler, opening links and the update dialog.
//
// On Linux the screen, idiom, model and version come from the host's device
// profile (HostSystem); memory from /proc; the address and reachability from
// the network interfaces; the identifier from a per-user file. Linux has no
// push service, browser hand-off or system alert: the host registers for the
// token (kite --device-token), links are logged and kept (HostLinks), and the
// root view controller stands in for the alert. Main thread only: returned
// texts point into static stores, valid until the next call of the same
// operation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kite/cocoa/CCGeometry.h"
#include "kite/platform/linux/ImagePicker.h"

namespace kite {

// The root view controller as the engine sees it. The shell registers its
// controller with CCApplication::setRootViewController as a pointer to this
// type; the update dialog and the photo picker reach it through that pointer.
class RootViewServices : public PickerScreens {
public:
    // Shows a two-button dialog, cancel first; OK opens `url` through
    // CCDevice::jumpToAppDownloadLink, cancel only closes it.
    virtual void popUpdateAlert(const char* title, const char* message, const char* okText,
                                const char* cancelText, const char* url) = 0;
};

// The registered root view controller, null when none is.
RootViewServices* RegisteredRootView();

// Where the hardware address of the network interface comes from; the host's
// source reads the system's interfaces, tests hand in their own.
class MacAddressSource {
public:
    virtual ~MacAddressSource() = default;
    // The index of the named interface, 0 when there is none.
    virtual unsigned indexOf(const std::string& name) = 0;
    // The six address bytes of the interface with that index; false when
    // the interface list cannot be read or holds no link-layer address.
    virtual bool hardwareAddress(unsigned index, unsigned char address[6]) = 0;
};

class CCDevice {
public:
    static int getDPI();
    static CCSize getScreenSize();
    static CCSize getScreenPhysicsSize();
    static float getScreenInch();
    static const char* getDeviceModel();
    static const char* getDeviceSystemInfo();
    static const char* getSdkVersion();

    static uint64_t getHeapAllocateSize();
    // Resident bytes; read once a frame while the host's frame loop runs.
    static uint64_t get_memory_usage();
    static uint64_t get_memory_vail();
    static uint64_t getHeapSizeTota() { return 0; }
    static uint64_t getHeapFreeSize() { return 0; }
    static int get_cpu_usage() { return 0; }
    static bool get_io_bytes(uint64_t* read, uint64_t* written);

    static const char* getMacAddress();
    static const char* getOpenUuid();
    static bool isInternetAccess();
    static bool isWifiConnected();

    // The push token text the shell received (64 hex characters), null
    // before one arrived and after a failed registration.
    static const char* deviceToken;
    // Set by the first delivery to a script handler, never cleared.
    static bool m_sIsDeviceIdReady;
    // The script handler waiting for the token, 0 when none.
    static int m_sScriptCallback;

    static const char* getDeviceId() { return deviceToken; }
    static bool isDeviceIdReady() { return m_sIsDeviceIdReady; }
    // Keeps the handler (releasing one that still waits) and completes at
    // once when a token is known, else asks the host to register; the shell
    // calls getDeviceIdFinish when the answer comes. Always true.
    static bool getDeviceIdAsync(int nHandler);
    // Calls the waiting handler once with the token ("" when none), then
    // releases it. Always true.
    static bool getDeviceIdFinish();

    // Hands the address to the host's link opener (HostLinks).
    static void jumpToLink(const char* url);
    // The same, turning a manifest address (".plist") into an install one.
    static void jumpToAppDownloadLink(const char* url);
    // Shows the update dialog on the registered root view controller; the
    // caller learns nothing of the player's choice.
    static void popUpdateMessage(const char* title, const char* message, const char* okText,
                                 const char* cancelText, const char* url);

    // Host: what registers for remote notifications (the type mask: badge,
    // sound and alert = 7) and later answers through the shell's token or
    // failure entry point. Without one a registration fails at once.
    static void setRemoteNotificationRegistrar(std::function<void(int typeMask)> registrar);

    // Host settings from the command line. The interface that stands for the
    // device's Wi-Fi interface ("" picks the first non-loopback interface
    // that is up); the file that keeps the device identifier ("" for
    // $XDG_DATA_HOME/kite-device-id); Wi-Fi reachability forced on (1), off
    // (0) or read from the interfaces (-1).
    static void setMacInterface(const std::string& name);
    static void setDeviceIdFile(const std::string& path);
    static void setWifiOverride(int state);

    // Tests: a stand-in address source (null for the system's), a fixed
    // memory figure (0 reads the process again), and forgetting every
    // store (DPI, address, identifier, settings, the token and its waiting
    // handler, which is dropped without a call).
    static void setMacAddressSource(std::unique_ptr<MacAddressSource> source);
    static void setMemoryUsageForTest(long long bytes);
    static void resetForTest();
};

}  // namespace kite
