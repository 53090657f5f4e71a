// PathTool: normalisation, the path hash, joining and splitting, whole files.
#include "kite/resource/pathtool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <filesystem>

#include "kite/common/mpq_crypt.h"
#include "kite/platform/CCCommon.h"

namespace kite {

// Five rows of 256 entries, one for each hash type from 0 to 4. GetPathHashInfo reads the rows at
// offsets 0x000, 0x100 and 0x200 for types 0, 1 and 2.
uint32_t PathTool::m_crypt_table[0x500];
std::once_flag PathTool::m_is_crypt_table_init;

namespace {
// A normalised path fits a 256-byte buffer with its terminator; the packs
// store it in fields of that size.
constexpr std::size_t kMaxNormalizedLength = 255;

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string Slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}
}  // namespace

// Example: "  \a\\b/" loses its two spaces. It starts with a separator, so no "/" is added. The
// backslashes become "/" and the second one collapses, which gives "/a/b/". An empty or all-space
// input gives "/".
std::string PathTool::NormalizePath(const char* path) {
    if (!path) {
        CCLog(kLogError, "PathTool::NormalizePath: null path taken as empty");
        path = "";
    }
    char buffer[kMaxNormalizedLength + 1];
    std::size_t n = 0;
    const char* p = path;
    while (*p == ' ') ++p;
    if (!IsSeparator(*p)) buffer[n++] = '/';
    for (; *p; ++p) {
        const char c = *p == '\\' ? '/' : *p;
        if (c == '/' && n > 0 && buffer[n - 1] == '/') continue;
        // The length is checked after collapsing, so runs of separators do not count toward the
        // 255. The string is built from (buffer, n), so no terminator is written.
        if (n == kMaxNormalizedLength) {
            CCLog(kLogWarning, "PathTool::NormalizePath: path cut to %zu characters: %s",
                  kMaxNormalizedLength, path);
            break;
        }
        buffer[n++] = c;
    }
    return std::string(buffer, n);
}

std::string PathTool::TrimSlash(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path.substr(1);
    return path;
}

void PathTool::InitCryptTable() {
    // call_once lets concurrent workers build the table exactly once. Every caller returns only
    // after the table is complete.
    std::call_once(m_is_crypt_table_init, [] { mpq::BuildCryptTable(m_crypt_table); });
}

uint32_t PathTool::HashString(unsigned int hashType, const char* text) {
    // A higher type would index past the five rows of the table.
    if (hashType > mpq::kMaxHashType) {
        CCLog(kLogError, "PathTool::HashString: hash type %u is outside the crypt table", hashType);
        return 0;
    }
    InitCryptTable();
    const std::size_t length = text ? std::strlen(text) : 0;
    return mpq::HashBytes(m_crypt_table, hashType, reinterpret_cast<const unsigned char*>(text),
                          length, false);
}

uint32_t PathTool::HashString(unsigned int hashType, const std::string& text) {
    return HashString(hashType, text.c_str());
}

PathHashInfo PathTool::GetPathHashInfo(const char* text) {
    InitCryptTable();
    // The three hashes in one pass over the text: same values as three calls
    // of HashString, a third of the loads.
    uint32_t a1 = mpq::kHashSeed1, a2 = mpq::kHashSeed2;
    uint32_t b1 = mpq::kHashSeed1, b2 = mpq::kHashSeed2;
    uint32_t c1 = mpq::kHashSeed1, c2 = mpq::kHashSeed2;
    // A null text hashes like the empty text, which leaves the three seed pairs as they are.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    for (; *p; ++p) {
        mpq::HashStep(m_crypt_table, 0x000, *p, a1, a2);
        mpq::HashStep(m_crypt_table, 0x100, *p, b1, b2);
        mpq::HashStep(m_crypt_table, 0x200, *p, c1, c2);
    }
    return PathHashInfo{a1, b1, c1};
}

PathHashInfo PathTool::GetPathHashInfo(const std::string& text) {
    return GetPathHashInfo(text.c_str());
}

// Example: "a\b/c.png" gives "a/b", and GetDirectory gives "a/b/". "/x" gives "" here and "/"
// there. A path with no separator gives "" from both.
std::string PathTool::GetParentPath(const std::string& path) {
    const std::string slashed = Slashed(path);
    const std::size_t last = slashed.rfind('/');
    if (last == std::string::npos) return std::string();
    return slashed.substr(0, last);
}

std::string PathTool::GetDirectory(const std::string& path) {
    const std::string slashed = Slashed(path);
    const std::size_t last = slashed.rfind('/');
    if (last == std::string::npos) return std::string();
    return slashed.substr(0, last + 1);
}

// Only one trailing "/" is removed, so "a//" gives "a/".
std::string PathTool::NormalieWorkPath(const std::string& path) {
    std::string slashed = Slashed(path);
    if (!slashed.empty() && slashed.back() == '/') slashed.pop_back();
    return slashed;
}

std::vector<std::string> PathTool::BreakPaths(const std::string& path) {
    std::vector<std::string> segments;
    if (path.empty()) {
        segments.emplace_back();
        return segments;
    }
    std::size_t start = 0;
    // Using "<=" lets the last segment be cut at the text's end. Example: "/a//b/" gives "a" and
    // "b", and "/" gives no segment.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (end > start) segments.emplace_back(path, start, end - start);
        start = end + 1;
    }
    return segments;
}

// Example: base "/r/g" with relative "../../../x" starts as "", "r", "g". The first two ".." pop
// "g" and "r", and the third is ignored because only the empty first segment is left, which gives
// "/x". A leading separator in the relative part does not make it absolute: "/r" with "/x" gives
// "/r/x".
std::string PathTool::CombinePath(const std::string& base, const std::string& relative) {
    std::vector<std::string> segments;
    // BreakPaths drops empty segments, so this empty first segment is what makes the joined text
    // start with "/".
    if (!base.empty() && base[0] == '/') segments.emplace_back();
    for (std::string& s : BreakPaths(base)) segments.push_back(std::move(s));
    // The first segment (the base's first folder, or the empty segment of
    // an absolute base) is never removed.
    for (std::string& s : BreakPaths(relative)) {
        if (s == "..") {
            if (segments.size() > 1) segments.pop_back();
        } else if (s != ".") {
            segments.push_back(std::move(s));
        }
    }
    return GeneratePathFromStrVec(segments);
}

bool PathTool::NameLeavesRoot(const std::string& name) {
    if (name.find('\0') != std::string::npos) return true;
    // Every resource path starts with one separator; a second one, or a
    // drive, makes the rest a place of its own rather than a name below a
    // root.
    std::size_t start = !name.empty() && IsSeparator(name[0]) ? 1 : 0;
    // Example: "//x" or "/\x" has a second separator and is refused.
    if (start < name.size() && IsSeparator(name[start])) return true;
    // A drive: one letter, ":", then nothing or a separator ("/a:b.png" is
    // an ordinary name).
    if (name.size() >= start + 2 && name[start + 1] == ':' &&
        (name.size() == start + 2 || IsSeparator(name[start + 2])) &&
        ((name[start] >= 'a' && name[start] <= 'z') || (name[start] >= 'A' && name[start] <= 'Z')))
        return true;
    // The depth counts folders below the first segment. "." and empty segments do not change it.
    // Example: "/a/../../b" goes to 1, then 0, then -1 and is refused, while "/a/./../b" stays at
    // 0 or above.
    long depth = 0;
    for (const std::string& segment : BreakPaths(name)) {
        if (segment == "..") {
            if (--depth < 0) return true;
        } else if (segment != "." && !segment.empty()) {
            ++depth;
        }
    }
    return false;
}

// Example: with root "/g", the name "/a.png" joins to "/g/a.png", whose segments "", "g", "a.png"
// extend the root's "", "g", so it is accepted. "/a/.." passes NameLeavesRoot but joins to "/g",
// which has no more segments than the root, so it is refused.
bool PathTool::ResolveBelowRoot(const std::string& root, const std::string& name, std::string& out,
                                const char* who) {
    out.clear();
    if (NameLeavesRoot(name)) {
        CCLog(kLogError, "%s: refused the name \"%s\": it leaves its root %s", who, PrintableName(name).c_str(),
              root.c_str());
        return false;
    }
    // The joined path must still begin with every segment of the root and
    // go further: a name that resolves to the root itself is no file.
    std::vector<std::string> rootSegments = BreakPaths(root);
    // This gives the same leading empty segment that CombinePath uses for an absolute path, so the
    // two lists line up index by index.
    if (!root.empty() && root[0] == '/') rootSegments.insert(rootSegments.begin(), std::string());
    while (!rootSegments.empty() && rootSegments.back().empty() && rootSegments.size() > 1) rootSegments.pop_back();
    const std::string joined = CombinePath(root, name);
    std::vector<std::string> joinedSegments = BreakPaths(joined);
    if (!joined.empty() && joined[0] == '/') joinedSegments.insert(joinedSegments.begin(), std::string());
    bool inside = joinedSegments.size() > rootSegments.size();
    // Segments are compared whole, not as text prefixes, so "/game2/x" does not count as inside
    // the root "/game".
    for (std::size_t i = 0; inside && i < rootSegments.size(); ++i) inside = joinedSegments[i] == rootSegments[i];
    if (!inside) {
        CCLog(kLogError, "%s: refused the name \"%s\": %s is not inside the root %s", who,
              PrintableName(name).c_str(), joined.c_str(), root.c_str());
        return false;
    }
    out = joined;
    return true;
}

// Only trailing NULs are dropped. Example: "a\0b\0\0" with size 5 gives "a\0b", of length 3. A
// null field gives "".
std::string PathTool::FieldText(const char* field, size_t size) {
    if (!field) return std::string();
    while (size > 0 && field[size - 1] == '\0') --size;
    return std::string(field, size);
}

// "\xNN" is four characters, so a five-byte buffer holds it with its terminator. Bytes from 0x80
// upward pass through unchanged.
std::string PathTool::PrintableName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Example: "", "a" gives "/a", while one empty segment, or none, gives "".
std::string PathTool::GeneratePathFromStrVec(const std::vector<std::string>& segments) {
    std::string path;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) path += '/';
        path += segments[i];
    }
    return path;
}

// stat succeeds for a folder as well as a file, and it follows links.
bool PathTool::IsFileExsit(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// On failure, size is set to 0 rather than left as it was.
bool PathTool::GetFileSize(const std::string& path, uint32_t& size) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        size = 0;
        return false;
    }
    size = static_cast<uint32_t>(st.st_size);
    return true;
}

bool PathTool::DeleteFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool PathTool::SaveDataToFile(const std::string& path, const void* data, uint32_t length) {
    struct stat st;
    // A folder is refused before any temporary file or parent folder is made.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        CCLog(kLogError, "PathTool::SaveDataToFile: %s is a folder", path.c_str());
        return false;
    }
    if (length > 0 && !data) return false;

    const std::size_t last = path.rfind('/');
    // "last > 0" skips a path such as "/x", whose only parent is the file-system root.
    if (last != std::string::npos && last > 0) {
        std::error_code ignored;  // a folder that cannot be made shows up at the open below
        std::filesystem::create_directories(path.substr(0, last), ignored);
    }

    // Beside the target, so the rename stays on one file system; unique per
    // process and call, so two savers never share a temporary file.
    static std::atomic<unsigned> serial{0};
    // The counter is atomic, so threads in one process get distinct names. Example:
    // "a.bin.tmp-1234-0".
    const std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    // O_EXCL makes a leftover file with this name fail the open rather than be written into.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::printf("error write to file %s\n", path.c_str());
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    uint32_t done = 0;
    bool ok = true;
    // Short writes resume at the first unwritten byte. For a length of 0 the loop does not run and
    // an empty file is synced and renamed.
    while (ok && done < length) {
        const ssize_t n = ::write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    // Synced before the rename: a crash must not leave the new name on an
    // empty file.
    ok = ok && ::fsync(fd) == 0;
    // errno is saved before close, which could overwrite it.
    const int err = ok ? 0 : errno;
    // A failed close also fails the save, because a write error can first appear at close.
    ok = (::close(fd) == 0) && ok;
    // rename replaces the old file in one step, so readers see either the old bytes or the new
    // ones.
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        CCLog(kLogError, "PathTool::SaveDataToFile: writing %u bytes to %s failed (%u written): %s; the old file stays",
              length, path.c_str(), done, std::strerror(err ? err : errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

int PathTool::OpenFreshFile(const std::string& path) {
    // A failed removal (a folder, no right) shows as the open's failure.
    ::unlink(path.c_str());
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool PathTool::WriteAll(int fd, const void* data, size_t length) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A zero-byte write does not set errno, so EIO is set to keep the promise of errno on
            // false.
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Example: "a.tar.gz" gives "gz", and "name." gives "".
std::string PathTool::GetFileExtName(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    return path.substr(dot + 1);
}

}  // namespace kite
