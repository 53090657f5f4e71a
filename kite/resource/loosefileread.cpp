#include "kite/resource/loosefileread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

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

namespace {

// A file of up to this many bytes is read with one call into the thread's
// scratch buffer and copied into a buffer of its exact size: no fstat for
// the size first. A system call costs over a microsecond on some hosts,
// a sixth of what reading a small file costs in all, and the copy of a
// few KiB from a buffer still in the cache costs far less.
constexpr size_t kScratchBytes = 64 * 1024;

// Null when it cannot be had: the caller then asks for the size first.
unsigned char* ThreadScratch() {
    thread_local std::unique_ptr<unsigned char[]> scratch;
    if (!scratch) scratch.reset(new (std::nothrow) unsigned char[kScratchBytes + 1]);
    return scratch.get();
}

// Reads until `want` bytes are in or the file ends; the count read, or -1
// with errno set.
ssize_t ReadUpTo(int fd, unsigned char* to, size_t want) {
    size_t done = 0;
    while (done < want) {
        const size_t asked = want - done;
        const ssize_t n = ::read(fd, to + done, asked);
        if (n > 0) {
            done += static_cast<size_t>(n);
            // A regular file gives less than asked for only at its end:
            // making sure with one more call would cost the call this way
            // of reading saves.
            if (static_cast<size_t>(n) < asked) break;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0) {
            return -1;
        } else {
            break;
        }
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

ResLoadInfo ReadLooseFile(const std::string& path, const RealPathInfo& info, const char* who) {
    ResLoadInfo result;
    result.path_info = info;

    // One descriptor for size and bytes: no second look-up of the path and
    // no stdio buffer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A path that leads to no file is not in this pack; a file that is
        // there and cannot be opened is a failed read.
        const bool absent = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP;
        result.load_result = absent ? kResLoadQueued : kResLoadFailed;
        return result;
    }

    // A small file whole, one byte more asked for to tell it from a large one.
    unsigned char* scratch = ThreadScratch();
    ssize_t head = 0;
    if (scratch) {
        head = ReadUpTo(fd, scratch, kScratchBytes + 1);
        if (head < 0) {
            // A folder opens but cannot be read.
            CCLog(kLogWarning, "%s::ReadFile: short read of %s: %s", who, path.c_str(), std::strerror(errno));
            ::close(fd);
            result.load_result = kResLoadFailed;
            return result;
        }
        if (static_cast<size_t>(head) <= kScratchBytes) {
            ::close(fd);
            const int size = static_cast<int>(head);
            if (!MemTool::MallocResLoadInfo(result, size) || (size > 0 && !result.data)) {
                CCLog(kLogWarning, "%s::ReadFile: no memory for %d bytes of %s", who, size, path.c_str());
                result.data = nullptr;
                result.data_len = 0;
                result.load_result = kResLoadFailed;
                return result;
            }
            if (size > 0) std::memcpy(result.data, scratch, static_cast<size_t>(size));
            result.load_result = kResLoadOk;
            return result;
        }
    }

    // A large file: its size first, then the bytes straight into its buffer.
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
    if (size == 0 && head == 0) {
        ::close(fd);
        result.load_result = kResLoadOk;
        return result;
    }

    // A buffer that cannot be had, or a read that falls short (a file cut
    // while we read), fails the read rather than deliver a partial file as a
    // success; so does a file that grew past the size it gave.
    bool ok = size >= static_cast<uint64_t>(head) && MemTool::MallocResLoadInfo(result, static_cast<int>(size)) &&
              result.data;
    if (!ok) {
        CCLog(kLogWarning, "%s::ReadFile: no memory for %llu bytes of %s", who,
              static_cast<unsigned long long>(size), path.c_str());
    } else {
        if (head > 0) std::memcpy(result.data, scratch, static_cast<size_t>(head));
        const size_t rest = static_cast<size_t>(size) - static_cast<size_t>(head);
        const ssize_t got = ReadUpTo(fd, result.data + head, rest);
        const int err = got < 0 ? errno : 0;
        if (got < 0 || static_cast<size_t>(got) != rest) {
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
