// PathTool: normalisation, the path hash, joining and splitting, whole files.
#include "kite/resource/pathtool.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <filesystem>

#include "kite/common/mpq_crypt.h"
#include "kite/platform/CCCommon.h"

namespace kite {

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
    std::call_once(m_is_crypt_table_init, [] { mpq::BuildCryptTable(m_crypt_table); });
}

uint32_t PathTool::HashString(unsigned int hashType, const char* text) {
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
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (end > start) segments.emplace_back(path, start, end - start);
        start = end + 1;
    }
    return segments;
}

std::string PathTool::CombinePath(const std::string& base, const std::string& relative) {
    std::vector<std::string> segments;
    if (!base.empty() && base[0] == '/') segments.emplace_back();
    for (std::string& s : BreakPaths(base)) segments.push_back(std::move(s));
    for (std::string& s : BreakPaths(relative)) {
        if (s == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (s != ".") {
            segments.push_back(std::move(s));
        }
    }
    return GeneratePathFromStrVec(segments);
}

std::string PathTool::GeneratePathFromStrVec(const std::vector<std::string>& segments) {
    std::string path;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) path += '/';
        path += segments[i];
    }
    return path;
}

bool PathTool::IsFileExsit(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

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
    if (IsFileExsit(path) && std::remove(path.c_str()) != 0) return false;

    const std::size_t last = path.rfind('/');
    if (last != std::string::npos && last > 0) {
        std::error_code ignored;  // a folder that cannot be made shows up at the open below
        std::filesystem::create_directories(path.substr(0, last), ignored);
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::printf("error write to file %s\n", path.c_str());
        return false;
    }
    const bool written = length == 0 || (data && std::fwrite(data, length, 1, file) == 1);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        CCLog(kLogError, "PathTool::SaveDataToFile: writing %u bytes to %s failed: %s", length,
              path.c_str(), std::strerror(errno));
    return written && closed;
}

std::string PathTool::GetFileExtName(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    return path.substr(dot + 1);
}

}  // namespace kite
