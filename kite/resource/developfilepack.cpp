/*
 * Serves loose files from the game folder during development. Every path under its roots reports
 * version 0 both locally and remotely, with no remote list loaded. Reads go through the loose-file
 * reader, given both the game root and the temporary root. Writes replace the file below the game
 * root, and nothing is ever offered for update.
 */
#include "kite/resource/developfilepack.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "enginesrc/common/syspath.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/loosefileread.h"
#include "kite/resource/pathtool.h"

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
    // Existence is checked below the game root only; with remote_exist set and both versions 0, a
    // caller that compares versions treats any file present there as current.
    local_exist = PathTool::IsFileExsit(PathTool::CombinePath(m_game_root, info.path));
    local_version = 0;
    remote_exist = true;
    remote_version = 0;
    remote_list_loaded = false;
}

ResLoadInfo DevelopFilePack::ReadFile(const RealPathInfo& info) {
    return respath::ReadLooseFile(respath::LooseFilePath(m_game_root, m_temp_root, info.path), info,
                                  "DevelopFilePack");
}

bool DevelopFilePack::WriteFile(const RealPathInfo& info, const unsigned char* data, int length,
                                int version, const std::string& md5) {
    (void)version, (void)md5;
    // A negative length, or a non-zero length without data, is refused before the disk is touched;
    // zero length with null data writes an empty file.
    if (length < 0 || (length > 0 && !data)) {
        CCLog(kLogWarning, "DevelopFilePack::WriteFile: no data for %s (length %d)", info.path, length);
        return false;
    }
    std::string path;
    // Only a path that ResolveBelowRoot places below the game root is written; otherwise nothing
    // is created.
    if (!PathTool::ResolveBelowRoot(m_game_root, PathTool::FieldText(info.path, sizeof info.path), path,
                                    "DevelopFilePack::WriteFile"))
        return false;
    // An existing file is removed first; if that removal fails, the write is abandoned and the old
    // file stays.
    if (PathTool::IsFileExsit(path) && std::remove(path.c_str()) != 0) return false;

    std::string folder = path;
    // The parent folder is created when SysPath::Up yields one; its result is not checked, so a
    // failure shows up at fopen.
    if (SysPath::Up(folder)) SysPath::CreateDir(folder.c_str());

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // Cleared so that the errno logged below comes from the write or the close, not from an
    // earlier call.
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

// Loose development files are never offered for update, so out stays as it was.
bool DevelopFilePack::CheckNeedUpdateFiles(std::vector<RealPathInfo>& out) {
    (void)out;
    return false;
}

}  // namespace kite
