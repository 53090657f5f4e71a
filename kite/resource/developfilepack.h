// DevelopFilePack: loose files on disk below the game root, with no version
// index and no remote list. Its versions are always 0, so it never asks for
// a download of a file it has, and it cannot serve a file it lacks.
//
// Reads honour the temporary marker ("/%tmp%/..." reads below the temporary
// root); writes and version queries always use the game root and the path as
// given. No lock of its own: the service merges requests for one path, so a
// path is never written twice at once.
#pragma once

#include <string>

#include "kite/resource/basefilepack.h"

namespace kite {

class DevelopFilePack : public BaseFilePack {
public:
    DevelopFilePack(const std::string& name, const std::string& gameRoot,
                    const std::string& tempRoot);

    bool IsFileInPack(const std::string& path) override;
    // local_exist: an entry at the game-root path; both versions 0,
    // remote_exist true, remote_list_loaded false; local_md5 untouched.
    void QueryVersionInfo(const RealPathInfo& info, bool& local_exist, int& local_version,
                          std::string& local_md5, bool& remote_exist, int& remote_version,
                          bool& remote_list_loaded) override;
    // 0 with the bytes (an empty file: no buffer), 2 when the size cannot be
    // read (missing), 1 when the file cannot be opened or read whole.
    ResLoadInfo ReadFile(const RealPathInfo& info) override;
    // Replaces the file below the game root, making its folders; version and
    // digest are not kept. An empty body makes an empty file.
    bool WriteFile(const RealPathInfo& info, const unsigned char* data, int length, int version,
                   const std::string& md5) override;
    bool CheckNeedUpdateFiles(std::vector<RealPathInfo>& out) override;
    bool IsNeedTryRemote() override { return false; }

private:
    std::string m_game_root;
    std::string m_temp_root;
};

}  // namespace kite
