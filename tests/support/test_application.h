// The application object for tests that reach the engine's folders through
// it (the director's cache path, the HTTP client's files) without a host.
#pragma once

#include <string>

#include "kite/platform/linux/CCApplication.h"

namespace kite {
namespace test {

class TestApplication : public CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Makes the process's application object on first use (it then lives until
// the process ends, as the client's does) and points its resource root at
// `folder` and its cache path at folder/Caches, without trailing "/".
inline CCApplication* UseDataFolder(const std::string& folder) {
    CCApplication* app = CCApplication::sharedApplication();
    if (!app) app = new TestApplication();
    app->setResourceRootPath(folder);
    app->setCachePath(folder + "/Caches");
    return app;
}

}  // namespace test
}  // namespace kite
