// The folders that the device's system hands the file utilities: the
// application bundle (read-only resources) and the per-user caches folder.
// On Linux nobody hands them over, so the host sets them from its command
// line at start-up and tests set them directly. Both are kept without a
// trailing "/"; empty until set.
//
// Set them on the main thread before the first lookup; reads from worker
// threads are safe.
#pragma once

#include <string>

namespace kite {

class PlatformPaths {
public:
    static void SetBundlePath(const std::string& folder);
    static std::string GetBundlePath();
    static void SetCachesPath(const std::string& folder);
    static std::string GetCachesPath();
};

}  // namespace kite
