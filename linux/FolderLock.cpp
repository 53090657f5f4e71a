#include "linux/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

namespace kite {

namespace {

// The descriptors this process holds, by folder; never closed: the lock
// lasts as long as the process.
std::map<std::string, int>& Held() {
    static std::map<std::string, int>* held = new std::map<std::string, int>();
    return *held;
}

std::string Holder(int fd) {
    char text[32] = {0};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    std::string pid = got > 0 ? std::string(text, static_cast<size_t>(got)) : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return "another process";
    return "pid " + pid;
}

}  // namespace

const char* FolderLockName() { return "client.lock"; }

FolderLockResult LockFolder(const std::string& folder, std::string* detail) {
    if (Held().count(folder)) return FolderLockResult::kTaken;
    const std::string path = folder + "/" + FolderLockName();
    // No O_TRUNC: the file may be the holder's, whose pid it names.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        *detail = "cannot open " + path + ": " + std::strerror(errno);
        return FolderLockResult::kFailed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            *detail = Holder(fd);
            ::close(fd);
            return FolderLockResult::kBusy;
        }
        ::close(fd);
        *detail = "cannot lock " + path + ": " + std::strerror(error);
        return FolderLockResult::kFailed;
    }
    // Ours now: the pid of the last holder gives way to this one's.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock holds all the same; only the name of the holder is lost.
    }
    Held()[folder] = fd;
    return FolderLockResult::kTaken;
}

}  // namespace kite
