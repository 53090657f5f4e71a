// CCDevice: what the engine and the scripts ask of the device — screen
// density, pixel and physical size, hardware model, system version, memory
// figures, the network interface address, a persistent device identifier and
// whether the local network is reachable.
//
// On Linux the screen, idiom, model and version come from the host's device
// profile (HostSystem); memory from /proc; the address and reachability from
// the network interfaces; the identifier from a per-user file. Main thread
// only: returned texts point into static stores, valid until the next call of
// the same operation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kite/cocoa/CCGeometry.h"

namespace kite {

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

    // The push token text the shell received, null before one arrived and
    // after a failed registration; its delivery to the scripts belongs to the
    // shell services.
    static const char* deviceToken;
    static bool getDeviceIdFinish();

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
    // store (DPI, address, identifier, settings).
    static void setMacAddressSource(std::unique_ptr<MacAddressSource> source);
    static void setMemoryUsageForTest(long long bytes);
    static void resetForTest();
};

}  // namespace kite
