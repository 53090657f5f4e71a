// CCFileUtils: the engine's platform file layer. It resolves resource names
// inside the application bundle (under an optional resource directory),
// reads whole files, names the writable folder and reads single entries of
// zip archives.
//
// On Linux the bundle is a folder and a lookup is a file test in it: there
// are no search paths, resolution suffixes or localisation folders. The
// bundle and caches folders come from PlatformPaths.
//
// Paths handed back live in an autoreleased CCString: valid until the
// current autorelease pool drains, so callers copy what they keep. Buffers
// handed back are the caller's, freed with delete[].
#pragma once

#include <string>

namespace kite {

class CCFileUtils {
public:
    static CCFileUtils* sharedFileUtils();
    // Drops the object; the next sharedFileUtils makes a new one. Main thread.
    static void purgeFileUtils();
    // There is no cache on this platform.
    void purgeCachedEntries();

    // Kept with a trailing "/" unless empty. Main thread.
    void setResourceDirectory(const char* directory);
    const char* getResourceDirectory() const { return m_directory.c_str(); }

    // An absolute path as given; otherwise the bundle's file at resource
    // directory + path, then at path, else the path unchanged.
    const char* fullPathFromRelativePath(const char* relativePath);
    // `fileName` in the folder of the resolved `relativeFile`.
    const char* fullPathFromRelativeFile(const char* fileName, const char* relativeFile);

    // The whole file opened with `mode`, or null with *size 0. A failure is
    // logged while popup notify is on.
    unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size);
    // One entry of a zip archive, by exact name, or null with *size 0.
    unsigned char* getFileDataFromZip(const char* zipFilePath, const char* fileName,
                                      unsigned long* size);

    // The caches folder followed by "/".
    std::string getWriteablePath();

    // Process-wide: whether a failed getFileData is logged. On at start.
    void setPopupNotify(bool notify);
    bool isPopupNotify();

private:
    CCFileUtils() = default;
    std::string m_directory;
};

}  // namespace kite
