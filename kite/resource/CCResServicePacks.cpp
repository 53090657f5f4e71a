// ResService: the three roots and the pack registry.
//
// A path is resolved against the game root (the writable folder of the packs
// and loose files) or, behind the marker "/%tmp%/", the temporary root (the
// cache folder). The registry maps a pack name to its pack in byte order of
// the names; the first pack in that order whose roots prefix the path serves
// it. Packs live as long as the service; a name registered again keeps its
// first pack.
#include <algorithm>
#include <cstring>

#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/developfilepack.h"
#include "kite/resource/pathtool.h"
#include "kite/resource/respathtext.h"

namespace kite {

namespace {
std::string RootText(const std::string& path) {
    std::string root = path;
    std::replace(root.begin(), root.end(), '\\', '/');
    if (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}

std::vector<std::string> CleanRoots(const std::string& list, const std::string& name) {
    std::vector<std::string> roots = respath::SplitRootList(list);
    if (roots.empty())
        CCLog(kLogWarning, "ResService: pack %s has no root in \"%s\" and will serve no path",
              name.c_str(), list.c_str());
    return roots;
}
}  // namespace

void ResService::SetGameRootPath(const std::string& path) { m_game_root = RootText(path); }

void ResService::SetRemoteUrlPath(const std::string& path) { m_remote_url = RootText(path); }

void ResService::SetGameTempRootPath(const std::string& path) { m_temp_root = RootText(path); }

std::string ResService::GetAbsolutePath(const std::string& path) {
    if (respath::HasTempMarker(path))
        return respath::TempFilePath(m_temp_root, path);
    return PathTool::CombinePath(m_game_root, path);
}

bool ResService::IsFileExist(const std::string& path) {
    return PathTool::IsFileExsit(GetAbsolutePath(path));
}

void ResService::AddDevelopFilePack(const std::string& roots, const std::string& name) {
    auto* pack = new DevelopFilePack(name, m_game_root, m_temp_root);
    pack->SetVirtualRootPathList(CleanRoots(roots, name));
    RegisterFilePack(name, pack);
}

void ResService::AddRawFilePack(const std::string& roots, const std::string& name) {
    (void)roots;
    CCLog(kLogError, "ResService::AddRawFilePack: raw packs are not built yet; %s not registered",
          name.c_str());
}

void ResService::AddSqliteFilePack(const std::string& roots, const std::string& name) {
    (void)roots;
    CCLog(kLogError,
          "ResService::AddSqliteFilePack: SQLite packs are not built yet; %s not registered",
          name.c_str());
}

void ResService::RegisterFilePack(const std::string& name, BaseFilePack* pack) {
    if (!pack) return;
    BaseFilePack* known = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_pack_lock);
        auto found = m_packs.find(name);
        if (found == m_packs.end()) {
            m_packs.emplace(name, pack);
            return;
        }
        known = found->second;
        known->RefreshRemoteVersionInfo();
    }
    delete pack;
}

BaseFilePack* ResService::FindExpectFilePack(const RealPathInfo& info) {
    const std::string path(info.path, strnlen(info.path, sizeof info.path));
    std::lock_guard<std::mutex> lock(m_pack_lock);
    for (auto& entry : m_packs)
        if (entry.second->IsFileInPack(path)) return entry.second;
    return nullptr;
}

}  // namespace kite
