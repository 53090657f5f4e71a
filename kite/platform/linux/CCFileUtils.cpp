// CCFileUtils on Linux: the bundle is the folder PlatformPaths names, and a
// bundle lookup is a test for the file in it.
#include "kite/platform/CCFileUtils.h"

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <new>

#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/support/zip_support/ZipUtils.h"

namespace kite {

namespace {
CCFileUtils* s_sharedFileUtils = nullptr;
// Read by loaders on worker threads, set from scripts on the main thread.
std::atomic<bool> s_popupNotify{true};

// Text that lives until the current autorelease pool drains.
const char* Autoreleased(const std::string& text) { return CCString::create(text)->getCString(); }

// The bundle's answer to "this name in that folder": the full path when the
// file is there.
bool FindInBundle(const std::string& directory, const std::string& name, std::string& found) {
    const std::string bundle = PlatformPaths::GetBundlePath();
    if (bundle.empty()) return false;
    std::string path = bundle + "/";
    path += directory;
    path += name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    found = path;
    return true;
}
}  // namespace

CCFileUtils* CCFileUtils::sharedFileUtils() {
    if (!s_sharedFileUtils) s_sharedFileUtils = new CCFileUtils();
    return s_sharedFileUtils;
}

void CCFileUtils::purgeFileUtils() {
    if (s_sharedFileUtils) s_sharedFileUtils->purgeCachedEntries();
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

void CCFileUtils::purgeCachedEntries() {}

void CCFileUtils::setResourceDirectory(const char* directory) {
    if (!KITE_ASSERT(directory, "CCFileUtils: Invalid path")) return;
    m_directory = directory;
    if (!m_directory.empty() && m_directory.back() != '/') m_directory += '/';
}

const char* CCFileUtils::fullPathFromRelativePath(const char* relativePath) {
    if (!KITE_ASSERT(relativePath, "CCFileUtils: Invalid path")) return "";
    if (relativePath[0] == '/') return relativePath;

    const std::string relative(relativePath);
    const std::size_t slash = relative.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : relative.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);

    std::string found;
    if (name.empty()) return relativePath;  // a folder name is no resource
    if (FindInBundle(m_directory + directory, name, found) || FindInBundle(directory, name, found))
        return Autoreleased(found);
    return relativePath;
}

const char* CCFileUtils::fullPathFromRelativeFile(const char* fileName, const char* relativeFile) {
    if (!KITE_ASSERT(fileName, "CCFileUtils: Invalid path")) return "";
    if (!KITE_ASSERT(relativeFile, "CCFileUtils: Invalid path")) return fileName;
    const std::string base(fullPathFromRelativePath(relativeFile));
    const std::size_t slash = base.rfind('/');
    if (slash == std::string::npos) return Autoreleased(fileName);
    return Autoreleased(base.substr(0, slash + 1) + fileName);
}

unsigned char* CCFileUtils::getFileData(const char* fileName, const char* mode,
                                        unsigned long* size) {
    if (!KITE_ASSERT(fileName && size && mode, "Invalid parameters.")) {
        if (size) *size = 0;
        return nullptr;
    }
    *size = 0;

    unsigned char* buffer = nullptr;
    if (std::FILE* file = std::fopen(fileName, mode)) {
        // Only regular files have a length worth allocating: a folder opens
        // too on Linux, and its "end" is no size.
        struct stat st;
        if (::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode)) {
            const unsigned long length = static_cast<unsigned long>(st.st_size);
            buffer = new (std::nothrow) unsigned char[length ? length : 1];
            if (buffer) *size = std::fread(buffer, 1, length, file);
        }
        std::fclose(file);
    }

    if (!buffer && s_popupNotify.load()) {
        std::string message = "Get data from file(";
        message += fileName;
        message += ") failed!";
        CCLog(kLogError, "failed to load file : %s\n", message.c_str());
    }
    return buffer;
}

unsigned char* CCFileUtils::getFileDataFromZip(const char* zipFilePath, const char* fileName,
                                               unsigned long* size) {
    if (size) *size = 0;
    if (!zipFilePath || !*zipFilePath || !fileName) return nullptr;

    // What an entry may claim is measured against the archive's length.
    struct stat st;
    if (::stat(zipFilePath, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    unzFile zip = unzOpen(zipFilePath);
    if (!zip) return nullptr;

    unsigned char* buffer = nullptr;
    // minizip leaves a name that fills the buffer unterminated.
    char name[260];
    name[sizeof name - 1] = '\0';
    unz_file_info info;
    const bool located = unzLocateFile(zip, fileName, 1) == UNZ_OK &&
                         unzGetCurrentFileInfo(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) == UNZ_OK;
    if (located && !ZipUtils::ZipEntrySizePossible(info.compression_method, info.compressed_size,
                                                   info.uncompressed_size,
                                                   static_cast<unsigned long long>(st.st_size))) {
        CCLog(kLogError, "CCFileUtils: %s in %s claims %lu bytes, more than the archive can hold", fileName,
              zipFilePath, info.uncompressed_size);
    } else if (located && unzOpenCurrentFile(zip) == UNZ_OK) {
        buffer = new (std::nothrow) unsigned char[info.uncompressed_size];
        if (buffer) {
            const int read =
                unzReadCurrentFile(zip, buffer, static_cast<unsigned>(info.uncompressed_size));
            // An entry that holds fewer bytes than its directory says is
            // refused, rather than handed out with unfilled memory.
            const bool whole = read >= 0 && static_cast<uLong>(read) == info.uncompressed_size;
            if (KITE_ASSERT(whole, "the file size is wrong")) {
                if (size) *size = info.uncompressed_size;
            } else {
                delete[] buffer;
                buffer = nullptr;
            }
        }
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return buffer;
}

std::string CCFileUtils::getWriteablePath() {
    const std::string caches = PlatformPaths::GetCachesPath();
    if (caches.empty())
        CCLog(kLogError, "CCFileUtils::getWriteablePath: the caches folder was never set");
    return caches + "/";
}

void CCFileUtils::setPopupNotify(bool notify) { s_popupNotify.store(notify); }

bool CCFileUtils::isPopupNotify() { return s_popupNotify.load(); }

}  // namespace kite
