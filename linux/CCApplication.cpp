/*
 * Keeps the process-wide application object, forwards the frame rate to the frame driver, and
 * derives its paths from the data folder.
 */
#include "linux/CCApplication.h"

#include "linux/CCDirectorCaller.h"

namespace kite {

CCApplication* CCApplication::sharedApplication() {
    static CCApplication application;
    return &application;
}

void CCApplication::setAnimationInterval(double interval) {
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

// Trailing slashes are cut: "/data//" gives "/data" and "/data/Caches", and "/" stays "/".
void CCApplication::setDataFolder(const std::string& folder) {
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    m_resourceRoot = root;
    m_cachePath = root + "/Caches";
}

}  // namespace kite
