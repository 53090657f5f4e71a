/*
 * Stands in for the system's address opening: builds install addresses for manifests, and logs
 * each opened address, keeping the last one for tests.
 */
#include "kite/platform/linux/HostLinks.h"

#include <cstdio>
#include <cstring>

namespace kite {

namespace {

std::string s_lastAddress;

}  // namespace

std::string AppDownloadAddress(const char* text) {
    static const char kPrefix[] = "itms-services://?action=download-manifest&url=";
    static const char kManifest[] = ".plist";
    const std::string address = text ? text : "";
    const size_t suffix = sizeof kManifest - 1;
    // Seven characters leaves at least one before ".plist": "a.plist" gets the prefix, but
    // ".plist" alone does not.
    if (address.size() >= 7 && address.compare(address.size() - suffix, suffix, kManifest) == 0)
        return kPrefix + address;
    return address;
}

void OpenAddress(const char* address) {
    if (!address || !*address) {
        // A refused address leaves the last opened one unchanged.
        std::fprintf(stderr, "open URL refused: empty address\n");
        return;
    }
    std::fprintf(stderr, "open URL %s (not opened on Linux)\n", address);
    s_lastAddress = address;
}

const std::string& LastOpenedAddress() { return s_lastAddress; }

void ClearLastOpenedAddress() { s_lastAddress.clear(); }

}  // namespace kite
