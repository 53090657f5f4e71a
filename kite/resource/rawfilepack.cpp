/*
 * Keeps a versioned pack's bodies as ordinary files below the game root. The constructor passes
 * the version list on and opens the index, logging but carrying on when that fails. Reads go to
 * the loose-file reader with both roots. A write resolves the target, fills a sibling ".part"
 * file, syncs it, renames it over the target and syncs the folder, so a body is on disk by the
 * time WriteImpl returns true.
 */
#include "kite/resource/rawfilepack.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "enginesrc/common/syspath.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/loosefileread.h"
#include "kite/resource/pathtool.h"

namespace kite {

RawFilePack::RawFilePack(const std::string& name, const std::string& gameRoot, const std::string& listPath,
                         const std::string& indexPath, const std::string& tempRoot,
                         std::shared_ptr<const RemoteVersionReader> list)
    : VersionFilePack(name, kDataTypeFile, listPath),
      m_game_root(gameRoot),
      m_temp_root(tempRoot),
      m_index_path(indexPath) {
    InitRemoteVersionReader(listPath, std::move(list));
    // A missing index does not fail construction; the object stays usable for reading files.
    if (!OpenIndex(indexPath))
        CCLog(kLogError, "RawFilePack %s: no index at %s; files are served but no version is kept",
              name.c_str(), indexPath.c_str());
}

ResLoadInfo RawFilePack::ReadFile(const RealPathInfo& info) {
    return respath::ReadLooseFile(respath::LooseFilePath(m_game_root, m_temp_root, info.path), info,
                                  "RawFilePack");
}

bool RawFilePack::WriteImpl(const RealPathInfo& info, const unsigned char* data, int length) {
    // Checked before any folder is made: a hostile name creates nothing.
    std::string target;
    // The name is judged before anything touches the disk, and the path field is read with its own
    // size as the bound.
    if (!PathTool::ResolveBelowRoot(m_game_root, PathTool::FieldText(info.path, sizeof info.path), target,
                                    ("RawFilePack " + m_name).c_str()))
        return false;
    std::string folder = target;
    // Only a non-empty parent folder is created; a target directly at the top needs none.
    if (SysPath::Up(folder) && !folder.empty()) SysPath::CreateDir(folder.c_str());

    const std::string part = target + ".part";
    const int file = PathTool::OpenFreshFile(part);
    if (file < 0) {
        const int err = errno;
        CCLog(kLogError, "RawFilePack %s: cannot write %s: errno[%d] strerror[%s]", m_name.c_str(), part.c_str(),
              err, std::strerror(err));
        return false;
    }
    // On the disk before the rename and before the index row that names
    // the new version commits: a power cut must not leave a row pointing
    // at bytes the system never wrote.
    bool ok = PathTool::WriteAll(file, data, static_cast<size_t>(length)) && ::fsync(file) == 0;
    // errno is captured before close can overwrite it; when the write succeeded, err is 0 and the
    // log falls back to close's own errno.
    const int err = ok ? 0 : errno;
    // close runs whatever the write did, so the descriptor is always released, and a failing close
    // fails the write too.
    ok = (::close(file) == 0) && ok;
    if (!ok) {
        CCLog(kLogError, "fwrite [%s] errno[%d] strerror[%s] ", info.path, err ? err : errno,
              std::strerror(err ? err : errno));
        ::unlink(part.c_str());
        return false;
    }
    // The rename replaces the target in one step, so a reader sees the old body or the whole new
    // one.
    if (std::rename(part.c_str(), target.c_str()) != 0) {
        const int err = errno;
        CCLog(kLogError, "RawFilePack %s: cannot replace %s: errno[%d] strerror[%s]", m_name.c_str(),
              target.c_str(), err, std::strerror(err));
        std::remove(part.c_str());
        return false;
    }
    // The rename itself lives in the folder's entry.
    if (!folder.empty()) {
        // A folder that cannot be opened only skips this sync; the body is already in place and
        // the write still reports success.
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

}  // namespace kite
