// The bundle and caches folders, kept under one lock because worker threads
// read them while the host may still be setting them up.
#include "kite/platform/CCPlatformPaths.h"

#include <mutex>

namespace kite {

namespace {
struct Folders {
    std::mutex mutex;
    std::string bundle;
    std::string caches;
};

Folders& TheFolders() {
    static Folders* folders = new Folders();  // never destroyed: read until exit
    return *folders;
}

std::string WithoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}
}  // namespace

void PlatformPaths::SetBundlePath(const std::string& folder) {
    Folders& f = TheFolders();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.bundle = WithoutTrailingSlash(folder);
}

std::string PlatformPaths::GetBundlePath() {
    Folders& f = TheFolders();
    std::lock_guard<std::mutex> lock(f.mutex);
    return f.bundle;
}

void PlatformPaths::SetCachesPath(const std::string& folder) {
    Folders& f = TheFolders();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.caches = WithoutTrailingSlash(folder);
}

std::string PlatformPaths::GetCachesPath() {
    Folders& f = TheFolders();
    std::lock_guard<std::mutex> lock(f.mutex);
    return f.caches;
}

}  // namespace kite
