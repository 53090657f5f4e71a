// CCApplication: the application object on Linux, the base of the game's
// application class.
//
// Constructing it makes it the application singleton (the shell makes the
// one static instance before main) and registers the host with the engine:
// the application with CCApplicationProtocol, the accelerometer's receiver
// with CCAccelerometer. It owns the resource root (the device's
// per-user Library folder) and the cache path (its Caches folder), both taken
// from HostSystem and normalised, without a trailing "/"; starts the frame
// loop once the launch handler succeeded; forwards the director's animation
// interval to the frame driver; answers the user's language and the device
// family; keeps the root view controller the shell's dialogs present on; and
// copies starter files from the read-only bundle (PlatformPaths) into the
// writable resource root.
//
// Main thread only.
#pragma once

#include <string>

#include "kite/platform/CCApplicationProtocol.h"

namespace kite {

class CCApplication : public CCApplicationProtocol {
public:
    CCApplication();
    ~CCApplication() override;

    // The singleton, null before the first construction.
    static CCApplication* sharedApplication();

    // Runs the launch handler; when it succeeds, starts the frame driver.
    // Answers 0 either way.
    int run();

    void setAnimationInterval(double interval) override;
    ccLanguageType getCurrentLanguage() override;
    TargetPlatform getTargetPlatform() override;

    // Copies bundle/<path> to <resource root>/<path>, creating folders on the
    // way. An existing target is kept (true) unless `overwrite`, then
    // replaced. False, with a log line, when the source is missing or the
    // removal, a folder or the copy fails; a failed copy leaves no partial
    // file behind.
    virtual bool exportResourceFile(const std::string& path, bool overwrite);
    // Exports every file and folder below bundle/<path> through the two
    // virtual operations, in the order the file system lists them; after the
    // first false the rest is listed but not exported. False when the bundle
    // folder cannot be read.
    virtual bool exportResourceDirectory(const std::string& path, bool overwrite);

    std::string getResourceRootPath() const override { return m_resourceRootPath; }
    std::string getCachePath() const override { return m_cachePath; }
    uint64_t getMemoryUsage() override;
    int getCpuUsage() override;
    void setResourceRootPath(const std::string& path) { m_resourceRootPath = path; }
    void setCachePath(const std::string& path) { m_cachePath = path; }

    // The root view controller (opaque here); not owned: the shell keeps it
    // for the life of the process.
    static void setRootViewController(void* controller);
    static void* getRootViewController();

protected:
    static CCApplication* sm_pSharedApplication;

private:
    std::string m_resourceRootPath;
    std::string m_cachePath;
};

}  // namespace kite
