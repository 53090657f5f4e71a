#include "kite/resource/developfilepack.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "enginesrc/common/syspath.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/memtool.h"
#include "kite/resource/pathtool.h"
#include "kite/resource/respathtext.h"

namespace kite {

DevelopFilePack::DevelopFilePack(const std::string& name, const std::string& gameRoot,
                                 const std::string& tempRoot)
    : BaseFilePack(name), m_game_root(gameRoot), m_temp_root(tempRoot) {}

bool DevelopFilePack::IsFileInPack(const std::string& path) { return MatchesVirtualRoot(path); }

void DevelopFilePack::QueryVersionInfo(const RealPathInfo& info, bool& local_exist,
                                       int& local_version, std::string& local_md5,
                                       bool& remote_exist, int& remote_version,
                                       bool& remote_list_loaded) {
    (void)local_md5;
    local_exist = PathTool::IsFileExsit(PathTool::CombinePath(m_game_root, info.path));
    local_version = 0;
    remote_exist = true;
    remote_version = 0;
    remote_list_loaded = false;
}

ResLoadInfo DevelopFilePack::ReadFile(const RealPathInfo& info) {
    ResLoadInfo result;
    result.path_info = info;

    const std::string path = respath::HasTempMarker(info.path)
                                 ? respath::TempFilePath(m_temp_root, info.path)
                                 : PathTool::CombinePath(m_game_root, info.path);
    uint32_t size = 0;
    if (!PathTool::GetFileSize(path, size)) {
        result.load_result = kResLoadQueued;  // not in this pack
        return result;
    }
    // The record counts its bytes in a signed 32-bit field.
    if (size > static_cast<uint32_t>(INT_MAX)) {
        CCLog(kLogWarning, "DevelopFilePack::ReadFile: %s is too large (%u bytes)", path.c_str(), size);
        result.load_result = kResLoadFailed;
        return result;
    }
    result.data_len = static_cast<int32_t>(size);
    if (size == 0) {
        result.load_result = kResLoadOk;
        return result;
    }

    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        result.data_len = 0;
        result.load_result = kResLoadFailed;
        return result;
    }
    // A buffer that cannot be had, or a read that falls short (a folder, a
    // file cut while we read), fails the read rather than deliver a partial
    // file as a success.
    bool ok = MemTool::MallocResLoadInfo(result, static_cast<int>(size)) && result.data;
    if (!ok) {
        CCLog(kLogWarning, "DevelopFilePack::ReadFile: no memory for %u bytes of %s", size, path.c_str());
    } else if (std::fread(result.data, 1, size, file) != size) {
        CCLog(kLogWarning, "DevelopFilePack::ReadFile: short read of %s (%u bytes expected): %s",
              path.c_str(), size, std::strerror(errno));
        MemTool::FreeResLoadInfo(result);
        ok = false;
    }
    std::fclose(file);
    if (!ok) {
        result.data = nullptr;
        result.data_len = 0;
        result.load_result = kResLoadFailed;
        return result;
    }
    result.load_result = kResLoadOk;
    return result;
}

bool DevelopFilePack::WriteFile(const RealPathInfo& info, const unsigned char* data, int length,
                                int version, const std::string& md5) {
    (void)version, (void)md5;
    if (length < 0 || (length > 0 && !data)) {
        CCLog(kLogWarning, "DevelopFilePack::WriteFile: no data for %s (length %d)", info.path, length);
        return false;
    }
    const std::string path = PathTool::CombinePath(m_game_root, info.path);
    if (PathTool::IsFileExsit(path) && std::remove(path.c_str()) != 0) return false;

    std::string folder = path;
    if (SysPath::Up(folder)) SysPath::CreateDir(folder.c_str());

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    errno = 0;
    const std::size_t want = static_cast<std::size_t>(length);
    bool ok = want == 0 || std::fwrite(data, 1, want, file) == want;
    // Buffered bytes reach the disk at the close; a failure there is a short
    // write too.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) {
        const int err = errno;
        CCLog(kLogWarning, "fwrite [%s] errno[%d] strerror[%s] ", info.path, err, std::strerror(err));
        return false;
    }
    return true;
}

bool DevelopFilePack::CheckNeedUpdateFiles(std::vector<RealPathInfo>& out) {
    (void)out;
    return false;
}

}  // namespace kite
