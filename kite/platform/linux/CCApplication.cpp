/*
 * Implements the host application object. It registers itself as the shared application, takes its
 * library and caches folders from HostSystem, and starts the director's main loop once launching
 * succeeds. It also copies bundle resources into the library folder. Each file is copied through a
 * scratch file and a rename, so the target is either the old file or the complete new one. A
 * directory export walks the bundle folder and exports each regular file and subfolder, skipping
 * other entries. The root view controller is one pointer for the whole process.
 */
#include "kite/platform/linux/CCApplication.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "enginesrc/common/syspath.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/CCAccelerometer.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/CCDirectorCaller.h"
#include "kite/platform/linux/HostSystem.h"
#include "kite/resource/pathtool.h"

namespace kite {

CCApplication* CCApplication::sm_pSharedApplication = nullptr;

namespace {

// It is kept at file scope, not per application, so it outlives any one application object.
void* s_rootViewController = nullptr;

// Normalised, and without the trailing "/" that callers add themselves.
std::string FolderPath(const std::string& folder) {
    std::string path = PathTool::NormalizePath(folder);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder and a link to a file
    // as a regular file.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Test seam of the interrupted-run tests: KITE_TEST_ABORT_AT=copy ends the
// process after the first piece of a copy, as a kill would.
void AbortMidCopy() {
    const char* wanted = std::getenv("KITE_TEST_ABORT_AT");
    if (wanted && std::strcmp(wanted, "copy") == 0) {
        CCLog(kLogInfo, "CCApplication: abort in the middle of a copy");
        ::_exit(86);
    }
}

// Copies into a scratch file beside the target and renames it over the
// target, so a failed copy leaves the old target (or nothing) in place.
bool CopyFile(const std::string& source, const std::string& target, std::string* error) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = std::string("cannot read the bundle file: ") + std::strerror(errno);
        return false;
    }
    // The scratch file sits in the target's folder, for example res/a.png.export, so the rename
    // stays on one file system and replaces the target in one step.
    const std::string scratch = target + ".export";
    // O_TRUNC discards any scratch file left behind by an earlier interrupted copy.
    int out = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        *error = std::string("cannot create ") + scratch + ": " + std::strerror(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        // A read interrupted by a signal is retried, not reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = std::string("read failed: ") + std::strerror(errno);
            ok = false;
        }
        // n == 0 is end of file; for n < 0 the error was already recorded above.
        if (n <= 0) break;
        // write may take fewer bytes than asked, so the loop writes the rest of the chunk.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A zero-byte write also counts as failure, so the loop cannot spin without progress.
            if (w <= 0) {
                *error = std::string("write failed: ") + std::strerror(errno);
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
        // It runs after each chunk is fully written, so the abort test leaves a partly written
        // scratch file and an untouched target.
        AbortMidCopy();
    }
    ::close(in);
    // close can report a delayed write error, so its result counts, but it does not overwrite an
    // error already recorded.
    if (::close(out) != 0 && ok) {
        *error = std::string("write failed: ") + std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(scratch.c_str(), target.c_str()) != 0) {
        *error = std::string("cannot replace the target: ") + std::strerror(errno);
        ok = false;
    }
    // On any failure the scratch file is removed; the target was never opened, so it keeps its old
    // content or stays absent.
    if (!ok) ::unlink(scratch.c_str());
    return ok;
}

}  // namespace

CCApplication::CCApplication() {
    // A later application takes the singleton over.
    sm_pSharedApplication = this;
    CCApplicationProtocol::setSharedApplication(this);
    // The engine reaches the host's accelerometer only once it registered.
    AccelerometerDispatcher::sharedAccelerometerDispather();
    // Both folders are read once here; later changes reported by HostSystem do not reach this
    // object.
    m_resourceRootPath = FolderPath(HostSystem::libraryFolder());
    m_cachePath = FolderPath(HostSystem::cachesFolder());
}

CCApplication::~CCApplication() {
    // The singletons are cleared only while they still point here, so destroying an application
    // that a newer one replaced leaves the newer one registered.
    if (sm_pSharedApplication == this) sm_pSharedApplication = nullptr;
    if (CCApplicationProtocol::sharedApplication() == this) CCApplicationProtocol::setSharedApplication(nullptr);
}

uint64_t CCApplication::getMemoryUsage() { return CCDevice::get_memory_usage(); }

int CCApplication::getCpuUsage() { return CCDevice::get_cpu_usage(); }

CCApplication* CCApplication::sharedApplication() { return sm_pSharedApplication; }

int CCApplication::run() {
    // run returns 0 either way; the main loop starts only when launching reports success.
    if (applicationDidFinishLaunching()) CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void CCApplication::setAnimationInterval(double interval) {
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

ccLanguageType CCApplication::getCurrentLanguage() {
    struct Entry {
        const char* code;
        int language;
    };
    static const Entry kLanguages[] = {
        {"zh", kLanguageChinese}, {"en", kLanguageEnglish}, {"fr", kLanguageFrench},
        {"it", kLanguageItalian}, {"de", kLanguageGerman},  {"es", kLanguageSpanish},
        {"ru", kLanguageRussian}, {"ko", 7},
    };
    const std::string code = LanguageCode(HostSystem::preferredLanguage());
    for (const Entry& entry : kLanguages)
        if (code == entry.code) return static_cast<ccLanguageType>(entry.language);
    // A code that is not in the table, such as "ja", falls back to English.
    return kLanguageEnglish;
}

TargetPlatform CCApplication::getTargetPlatform() {
    // Any idiom other than pad reports the phone target.
    return HostSystem::device().idiom == kDeviceIdiomPad ? kTargetIpad : kTargetIphone;
}

bool CCApplication::exportResourceFile(const std::string& path, bool overwrite) {
    const std::string bundle = PlatformPaths::GetBundlePath();
    if (bundle.empty()) {
        CCLog(kLogError, "CCApplication::exportResourceFile: no bundle folder to export %s from", path.c_str());
        return false;
    }
    const std::string source = PathTool::CombinePath(bundle, path);
    const std::string target = PathTool::CombinePath(m_resourceRootPath, path);

    struct stat st;
    // lstat does not follow a symbolic link, so a link at the target counts as present and is
    // itself what the rename replaces.
    const bool targetExists = ::lstat(target.c_str(), &st) == 0;
    // An existing target without overwrite counts as success, even when the bundle no longer has
    // the source.
    if (targetExists && !overwrite) return true;
    // Checked before anything is removed: a missing source must not cost
    // the copy already in place.
    if (!IsRegularFile(source)) {
        CCLog(kLogError, "CCApplication::exportResourceFile: %s is not in the bundle", source.c_str());
        return false;
    }
    // A file cannot be renamed over a folder, so this case fails early with its own log line.
    if (targetExists && S_ISDIR(st.st_mode)) {
        CCLog(kLogError, "CCApplication::exportResourceFile: cannot replace the folder %s", target.c_str());
        return false;
    }
    const std::string parent = PathTool::GetParentPath(target);
    // The parent folder is made first because open cannot create the scratch file in a missing
    // folder.
    if (!parent.empty() && !SysPath::CreateDir(parent.c_str())) {
        CCLog(kLogError, "CCApplication::exportResourceFile: cannot create the folder %s", parent.c_str());
        return false;
    }
    std::string error;
    if (!CopyFile(source, target, &error)) {
        CCLog(kLogError, "CCApplication::exportResourceFile: %s to %s: %s", source.c_str(), target.c_str(),
              error.c_str());
        return false;
    }
    return true;
}

bool CCApplication::exportResourceDirectory(const std::string& path, bool overwrite) {
    const std::string bundle = PlatformPaths::GetBundlePath();
    // With no bundle folder, source stays empty and opendir is skipped, so the log names the
    // relative path instead.
    const std::string source = bundle.empty() ? std::string() : PathTool::CombinePath(bundle, path);
    DIR* folder = source.empty() ? nullptr : ::opendir(source.c_str());
    if (!folder) {
        CCLog(kLogError, "CCApplication::exportResourceDirectory: cannot read the bundle folder %s",
              source.empty() ? path.c_str() : source.c_str());
        return false;
    }
    bool result = true;
    while (const dirent* entry = ::readdir(folder)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        if (!result) continue;  // listed, no longer exported
        const std::string child = PathTool::CombinePath(path, entry->d_name);
        const std::string childSource = PathTool::CombinePath(source, entry->d_name);
        // path stays relative, so the same relative child names the bundle source and the library
        // target, and the folder tree is mirrored. Entries that are neither folders nor regular
        // files are skipped.
        if (IsFolder(childSource))
            result = exportResourceDirectory(child, overwrite) && result;
        else if (IsRegularFile(childSource))
            result = exportResourceFile(child, overwrite) && result;
    }
    ::closedir(folder);
    // True only when every export succeeded; an empty bundle folder also gives true.
    return result;
}

void CCApplication::setRootViewController(void* controller) { s_rootViewController = controller; }

void* CCApplication::getRootViewController() { return s_rootViewController; }

}  // namespace kite
