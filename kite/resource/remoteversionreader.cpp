#include "kite/resource/remoteversionreader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kite/platform/CCCommon.h"
#include "kite/resource/pathtool.h"

namespace kite {

namespace {

constexpr size_t kCountOffset = 72;
constexpr size_t kNamesFlagOffset = 76;

uint32_t ReadLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

RemoteVersionReader::RemoteVersionReader(const std::string& path) { Read(path); }

void RemoteVersionReader::Read(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return;  // no list yet: nothing to report

    unsigned char header[kHeaderSize] = {};
    const size_t got = std::fread(header, 1, kHeaderSize, file.get());
    if (got < 4 || std::memcmp(header, "WVF", 4) != 0) {
        CCLog(kLogInfo, "error wvf file %s", path.c_str());
        return;
    }
    if (got < kHeaderSize) {
        CCLog(kLogWarning, "error wvf file %s: %zu bytes, the header alone needs %zu", path.c_str(), got,
              kHeaderSize);
        return;
    }

    const int32_t count = static_cast<int32_t>(ReadLE32(header + kCountOffset));
    const bool hasNames = ReadLE32(header + kNamesFlagOffset) != 0;
    const uint64_t entries = count > 0 ? static_cast<uint64_t>(count) : 0;

    // The count is checked against the file before anything is sized by it.
    const uint64_t bodySize = entries * (kEntrySize + (hasNames ? kNameSize : 0));
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return;
    const long end = std::ftell(file.get());
    const uint64_t fileSize = end < 0 ? 0 : static_cast<uint64_t>(end);
    if (fileSize < kHeaderSize + bodySize) {
        CCLog(kLogWarning, "error wvf file %s: %llu bytes, %llu expected for %lld entries", path.c_str(),
              static_cast<unsigned long long>(fileSize),
              static_cast<unsigned long long>(kHeaderSize + bodySize), static_cast<long long>(entries));
        return;
    }

    std::vector<unsigned char> body(static_cast<size_t>(bodySize));
    if (std::fseek(file.get(), static_cast<long>(kHeaderSize), SEEK_SET) != 0 ||
        (!body.empty() && std::fread(body.data(), 1, body.size(), file.get()) != body.size())) {
        CCLog(kLogWarning, "error wvf file %s: read failed", path.c_str());
        return;
    }

    m_entries.reserve(static_cast<size_t>(entries));
    const unsigned char* names = body.data() + static_cast<size_t>(entries) * kEntrySize;
    for (size_t i = 0; i < static_cast<size_t>(entries); ++i) {
        const unsigned char* e = body.data() + i * kEntrySize;
        RealPathInfo info{};
        info.hash = {ReadLE32(e), ReadLE32(e + 4), ReadLE32(e + 8)};
        info.version = static_cast<int32_t>(ReadLE32(e + 12));
        if (hasNames) {
            // The server's names are hostile: an entry whose name would
            // leave the root (a NUL inside its slot among them) is dropped,
            // so nothing downstream is asked to fetch or write it.
            const char* slot = reinterpret_cast<const char*>(names + i * kNameSize);
            const std::string name = PathTool::FieldText(slot, kNameSize);
            if (PathTool::NameLeavesRoot(name)) {
                CCLog(kLogError, "RemoteVersionReader %s: entry %zu dropped: its name \"%s\" leaves the root",
                      path.c_str(), i, PathTool::PrintableName(name).c_str());
                continue;
            }
            // A slot filled to the end has no terminator: keep what fits.
            const size_t length = std::min(name.size(), sizeof info.path - 1);
            std::memcpy(info.path, name.data(), length);
            info.path[length] = '\0';
        }
        m_entries.push_back(info);
    }
    for (size_t i = 0; i < m_entries.size(); ++i) m_index.emplace(m_entries[i].hash, i);

    m_has_names = hasNames;
    m_valid = true;
}

bool RemoteVersionReader::QueryVersion(const RealPathInfo& info, int& version) const {
    auto found = m_index.find(info.hash);
    if (found == m_index.end()) return false;
    version = m_entries[found->second].version;
    return true;
}

bool RemoteVersionReader::GetAllFileInfo(std::vector<RealPathInfo>& out) const {
    if (!m_valid) return false;
    out.insert(out.end(), m_entries.begin(), m_entries.end());
    return true;
}

}  // namespace kite
