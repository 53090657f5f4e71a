#include "enginesrc/log/filelog.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "enginesrc/common/syspath.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// "<base>_<index>.log", the name of a rotation file.
std::string RotationName(const std::string& base, int index) {
    return base + "_" + std::to_string(index) + ".log";
}

// Splits the path at the last '.' of its file name; without one the base is
// the whole path and the extension empty. A dot in a folder name does not
// count: "logs.d/notes" rotates to "logs.d/notes_1.log", not to "logs_1.log"
// beside the folder.
void SplitPath(const std::string& path, std::string* base, std::string* extension) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        *base = path;
        extension->clear();
        return;
    }
    *base = path.substr(0, dot);
    *extension = path.substr(dot + 1);
}

}  // namespace

FileLog::FileLog(const char* path, bool keepOld)
    : m_path(path ? path : "log.txt"), m_keepOld(keepOld) {
    std::string folder = m_path;
    if (SysPath::Up(folder) && !folder.empty() && !SysPath::CreateDir(folder.c_str())) return;
    SaveOldLogs();
    Open();
}

FileLog::~FileLog() {
    if (m_fd >= 0) ::close(m_fd);
}

void FileLog::Open() {
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool FileLog::SaveOldLogs() {
    if (!Exists(m_path)) return true;
    if (!m_keepOld) return ::unlink(m_path.c_str()) == 0;
    std::string base, extension;
    SplitPath(m_path, &base, &extension);
    std::string aside = base + "_" + std::to_string(static_cast<unsigned>(std::time(nullptr)));
    if (!extension.empty()) aside += "." + extension;
    return ::rename(m_path.c_str(), aside.c_str()) == 0;
}

bool FileLog::CheckWrite(unsigned long now) {
    // Unsigned difference of two 32-bit millisecond readings, so the clock's
    // wrap every 49 days does no harm.
    const unsigned elapsed = static_cast<unsigned>(now) - static_cast<unsigned>(m_lastWrite);
    if (UsedLocked() < kWriteBytes && elapsed < kWriteIntervalMs) return false;
    m_lastWrite = now;
    return true;
}

void FileLog::Write(const char* data, int length) {
    if (m_fd < 0) return;
    while (length > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(length));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;  // a full disk drops this chunk; the next one tries again
        }
        data += n;
        length -= static_cast<int>(n);
    }
    ShiftFiles(kRotateBytes, kRotateFiles);
}

int FileLog::ShiftFiles(long limit, int files) {
    struct stat st;
    if (::stat(m_path.c_str(), &st) != 0) return -1;
    if (st.st_size < limit) return 0;

    std::string base, extension;
    SplitPath(m_path, &base, &extension);
    const std::string oldest = RotationName(base, files - 1);
    if (Exists(oldest) && ::unlink(oldest.c_str()) != 0) return -1;

    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    for (int i = files - 2; i >= 0; --i) {
        const std::string source = i == 0 ? m_path : RotationName(base, i);
        if (Exists(source)) ::rename(source.c_str(), RotationName(base, i + 1).c_str());
    }
    Open();
    return 0;
}
