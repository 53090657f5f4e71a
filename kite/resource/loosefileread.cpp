#include "kite/resource/loosefileread.h"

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

    uint32_t size = 0;
    if (!PathTool::GetFileSize(path, size)) {
        result.load_result = kResLoadQueued;  // not in this pack
        return result;
    }
    // The record counts its bytes in a signed 32-bit field.
    if (size > static_cast<uint32_t>(INT_MAX)) {
        CCLog(kLogWarning, "%s::ReadFile: %s is too large (%u bytes)", who, path.c_str(), size);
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
        CCLog(kLogWarning, "%s::ReadFile: no memory for %u bytes of %s", who, size, path.c_str());
    } else if (std::fread(result.data, 1, size, file) != size) {
        CCLog(kLogWarning, "%s::ReadFile: short read of %s (%u bytes expected): %s", who, path.c_str(),
              size, std::strerror(errno));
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

}  // namespace respath
}  // namespace kite
