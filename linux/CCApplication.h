// CCApplication (host stand-in): the application object as the engine sees it
// on Linux until the host layer grows the real one.
//
// It drives the frame driver at the director's animation interval, answers
// the resource root and the cache path (both from the client's --data
// folder), and has nothing to release.
#pragma once

#include <string>

namespace kite {

class CCApplication {
public:
    static CCApplication* sharedApplication();

    // The frame driver fires every (int)(seconds × 60) display refreshes, at
    // least every one.
    void setAnimationInterval(double interval);
    std::string getResourceRootPath() const { return m_resourceRoot; }
    std::string getCachePath() const { return m_cachePath; }
    // The interface singletons it would release do not exist on this host.
    void Release() {}

    // The data folder: resource root, with the cache folder "Caches" inside;
    // neither path keeps a trailing "/".
    void setDataFolder(const std::string& folder);

private:
    CCApplication() {}
    std::string m_resourceRoot;
    std::string m_cachePath;
};

}  // namespace kite
