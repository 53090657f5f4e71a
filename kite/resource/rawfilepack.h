// RawFilePack: a versioned pack whose bodies are plain files below the game
// root, at their resource path, with an index of data-type-0 rows beside
// them ("pack/rawpack/<name>.pzdb").
//
// Reads honour the temporary marker like the loose-file pack; writes always
// land below the game root. A body is written to "<target>.part" and renamed
// over the target, then its row is written: a process killed at any moment
// leaves the old body or the whole new one, and a row never names a partial
// file (a stale ".part" file may stay behind; it is removed by the next
// write of that path, and a link in its place is never written through).
#pragma once

#include <memory>
#include <string>

#include "kite/resource/versionfilepack.h"

namespace kite {

class RawFilePack : public VersionFilePack {
public:
    // Loads the list at listPath (or takes `list`, that file as already
    // read) and opens (or creates) the index at indexPath. All paths are
    // file-system paths.
    RawFilePack(const std::string& name, const std::string& gameRoot, const std::string& listPath,
                const std::string& indexPath, const std::string& tempRoot,
                std::shared_ptr<const RemoteVersionReader> list = nullptr);

    // 0 with the bytes (an empty file: no buffer), 2 when the file is
    // missing, 1 when it cannot be read whole. The index is not consulted.
    ResLoadInfo ReadFile(const RealPathInfo& info) override;

    const std::string& GetIndexPath() const { return m_index_path; }

protected:
    bool WriteImpl(const RealPathInfo& info, const unsigned char* data, int length) override;

private:
    std::string m_game_root;
    std::string m_temp_root;
    std::string m_index_path;
};

}  // namespace kite
