#include "kite/resource/loosefileread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "kite/platform/CCCommon.h"
#include "kite/resource/memtool.h"
#include "kite/resource/pathtool.h"
#include "kite/resource/respathtext.h"

namespace kite {
namespace respath {

std::string LooseFilePath(const std::string& gameRoot, const std::string& tempRoot,
                          const std::string& path) {
    return HasTempMarker(path) ? TempFilePath(tempRoot, path) : PathTool::CombinePath(gameRoot, path);
}

ResLoadInfo ReadLooseFile(const std::string& path, const RealPathInfo& info, const char* who) {
    ResLoadInfo result;
    result.path_info = info;

    // One descriptor for size and bytes: no second look-up of the path, no
    // stdio buffer, as many system calls as a plain open, read and close.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A path that leads to no file is not in this pack; a file that is
        // there and cannot be opened is a failed read.
        const bool absent = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP;
        result.load_result = absent ? kResLoadQueued : kResLoadFailed;
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        result.load_result = kResLoadFailed;
        return result;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // The record counts its bytes in a signed 32-bit field.
    if (size > static_cast<uint64_t>(INT_MAX)) {
        CCLog(kLogWarning, "%s::ReadFile: %s is too large (%llu bytes)", who, path.c_str(),
              static_cast<unsigned long long>(size));
        ::close(fd);
        result.load_result = kResLoadFailed;
        return result;
    }
    if (size == 0) {
        ::close(fd);
        result.load_result = kResLoadOk;
        return result;
    }

    // A buffer that cannot be had, or a read that falls short (a folder, a
    // file cut while we read), fails the read rather than deliver a partial
    // file as a success.
    bool ok = MemTool::MallocResLoadInfo(result, static_cast<int>(size)) && result.data;
    if (!ok) {
        CCLog(kLogWarning, "%s::ReadFile: no memory for %llu bytes of %s", who,
              static_cast<unsigned long long>(size), path.c_str());
    } else {
        size_t done = 0;
        int err = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, result.data + done, static_cast<size_t>(size) - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                err = n < 0 ? errno : 0;
                break;
            }
        }
        if (done != size) {
            CCLog(kLogWarning, "%s::ReadFile: short read of %s (%llu bytes expected): %s", who,
                  path.c_str(), static_cast<unsigned long long>(size), std::strerror(err));
            MemTool::FreeResLoadInfo(result);
            ok = false;
        }
    }
    ::close(fd);
    if (!ok) {
        result.data = nullptr;
        result.data_len = 0;
        result.load_result = kResLoadFailed;
        return result;
    }
    result.load_result = kResLoadOk;
    return result;
}

}  // namespace respath
}  // namespace kite
