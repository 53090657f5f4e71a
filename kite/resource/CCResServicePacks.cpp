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
#include "kite/resource/rawfilepack.h"
#include "kite/resource/remoteversionreader.h"
#include "kite/resource/respathtext.h"
#include "kite/resource/sqlitefilepack.h"

namespace kite {

namespace {
// Turns every backslash into a slash and drops at most one trailing slash, so "C:\game\" becomes
// "C:/game" while "a//" becomes "a/"; an empty text stays empty.
std::string RootText(const std::string& path) {
    std::string root = path;
    std::replace(root.begin(), root.end(), '\\', '/');
    if (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}

// The roots come only from respath::SplitRootList; an empty result is logged but still returned,
// so the pack is registered and matches no path.
std::vector<std::string> CleanRoots(const std::string& list, const std::string& name) {
    std::vector<std::string> roots = respath::SplitRootList(list);
    if (roots.empty())
        CCLog(kLogWarning, "ResService: pack %s has no root in \"%s\" and will serve no path",
              name.c_str(), list.c_str());
    return roots;
}
}  // namespace

// Normalises before taking m_root_lock and only swaps under it. A DevelopFilePack copies the game
// root when it is built, so a root set later does not reach packs already added.
void ResService::SetGameRootPath(const std::string& path) {
    std::string root = RootText(path);
    std::lock_guard<std::mutex> lock(m_root_lock);
    m_game_root.swap(root);
}

void ResService::SetRemoteUrlPath(const std::string& path) {
    std::string root = RootText(path);
    std::lock_guard<std::mutex> lock(m_root_lock);
    m_remote_url.swap(root);
}

// Normalised the same way as the game root and the remote URL.
void ResService::SetGameTempRootPath(const std::string& path) { m_temp_root = RootText(path); }

// Paths carrying the temp marker are built from the temporary root by respath::TempFilePath; every
// other path is joined under the game root, and no pack is consulted.
std::string ResService::GetAbsolutePath(const std::string& path) {
    if (respath::HasTempMarker(path))
        return respath::TempFilePath(m_temp_root, path);
    return PathTool::CombinePath(m_game_root, path);
}

// A plain file-system check of the resolved path; no pack is asked, so only a file on disk at that
// location counts.
bool ResService::IsFileExist(const std::string& path) {
    return PathTool::IsFileExsit(GetAbsolutePath(path));
}

// Unlike the raw and SQLite adders, this builds the pack before any name check; for a known name,
// RegisterFilePack refreshes the existing pack and deletes this one.
void ResService::AddDevelopFilePack(const std::string& roots, const std::string& name) {
    auto* pack = new DevelopFilePack(name, m_game_root, m_temp_root);
    pack->SetVirtualRootPathList(CleanRoots(roots, name));
    RegisterFilePack(name, pack);
}

// Example: name "ui" gives the list gameRoot/version/remote/ui.wvf and the index
// gameRoot/pack/dbpack/ui.pzdb with sqlite set, or gameRoot/pack/rawpack/ui.pzdb without; only the
// index folder differs.
ResService::VersionPackFiles ResService::GetVersionPackFiles(const std::string& gameRoot,
                                                             const std::string& name, bool sqlite) {
    // Absolute below the game root: the process's working directory is no
    // part of where a pack lives.
    VersionPackFiles files;
    files.list = PathTool::CombinePath(gameRoot, "version/remote/" + name + ".wvf");
    files.index = PathTool::CombinePath(gameRoot, (sqlite ? "pack/dbpack/" : "pack/rawpack/") + name + ".pzdb");
    return files;
}

// Returns false only when the name is unknown, which tells the caller to build a pack. A known
// pack takes the new list when one is given and the pack is a VersionFilePack; otherwise it only
// refreshes its remote version info, and any given list is dropped.
bool ResService::RefreshKnownPack(const std::string& name, std::shared_ptr<const RemoteVersionReader> list) {
    // A second pack would open a second index (and a second writer) on the
    // same file, only to be thrown away.
    std::lock_guard<std::mutex> lock(m_pack_lock);
    auto found = m_packs.find(name);
    if (found == m_packs.end()) return false;
    auto* versioned = list ? dynamic_cast<VersionFilePack*>(found->second) : nullptr;
    if (versioned)
        versioned->UseRemoteList(std::move(list));
    else
        found->second->RefreshRemoteVersionInfo();
    return true;
}

void ResService::AddRawFilePack(const std::string& roots, const std::string& name) {
    AddRawFilePackWithList(roots, name, nullptr);
}

void ResService::AddRawFilePackWithList(const std::string& roots, const std::string& name,
                                        std::shared_ptr<const RemoteVersionReader> list) {
    // An invalid list is treated as no list at all, both for the refresh of a known pack and for a
    // new one.
    if (list && !list->IsDataValid()) list.reset();
    // A known name returns here before its roots are read, so registering again with other roots
    // keeps the first roots.
    if (RefreshKnownPack(name, list)) return;
    const std::vector<std::string> rootList = CleanRoots(roots, name);
    const VersionPackFiles files = GetVersionPackFiles(m_game_root, name, false);
    // The list is moved into the pack, which also gets the game root, both files and the temporary
    // root.
    auto* pack = new RawFilePack(name, m_game_root, files.list, files.index, m_temp_root, std::move(list));
    pack->SetVirtualRootPathList(rootList);
    // The name check above and this registration take m_pack_lock separately; if the name was
    // registered in between, this pack is deleted and the known one refreshed.
    RegisterFilePack(name, pack);
}

void ResService::AddSqliteFilePack(const std::string& roots, const std::string& name) {
    if (RefreshKnownPack(name)) return;
    const std::vector<std::string> rootList = CleanRoots(roots, name);
    const VersionPackFiles files = GetVersionPackFiles(m_game_root, name, true);
    auto* pack = new SqliteFilePack(name, files.index, files.list);
    pack->SetVirtualRootPathList(rootList);
    RegisterFilePack(name, pack);
}

// Takes ownership of pack. The first pack of a name is stored; a later one refreshes the stored
// pack under the lock and is deleted after the lock is released, so callers must not use pack
// after this call. A null pack is ignored.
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
    // info.path need not end in a NUL when all 256 bytes are used, so strnlen bounds the copy to
    // the array.
    const std::string path(info.path, strnlen(info.path, sizeof info.path));
    std::lock_guard<std::mutex> lock(m_pack_lock);
    // Returns the first pack in name order whose IsFileInPack accepts the path, so overlapping
    // roots are settled by name, not by root length: for "ui/x/1.png", root "ui/" in pack "a" wins
    // over root "ui/x/" in pack "b".
    for (auto& entry : m_packs)
        if (entry.second->IsFileInPack(path)) return entry.second;
    return nullptr;
}

BaseFilePack* ResService::FindPackByName(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_pack_lock);
    auto found = m_packs.find(name);
    return found == m_packs.end() ? nullptr : found->second;
}

// Copies the pointers under the lock so that callers such as the batch checks can query the packs
// without holding m_pack_lock.
std::vector<BaseFilePack*> ResService::PacksInNameOrder() {
    std::vector<BaseFilePack*> packs;
    std::lock_guard<std::mutex> lock(m_pack_lock);
    for (auto& entry : m_packs) packs.push_back(entry.second);
    return packs;
}

void ResService::CheckNeedUpdateFiles(const std::string& name, std::vector<RealPathInfo>& out) {
    // Packs are never removed, so the pointer outlives the lock.
    if (BaseFilePack* pack = FindPackByName(name)) pack->CheckNeedUpdateFiles(out);
}

// An unknown name leaves both outputs as they were, and a null path is resolved as an empty one.
// Only the two versions are passed back; the existence flags, the digest and the list-loaded flag
// are dropped.
void ResService::QueryVersionInfo(const std::string& name, const char* path, int& remoteVersion,
                                  int& localVersion) {
    BaseFilePack* pack = FindPackByName(name);
    if (!pack) return;
    const RealPathInfo info = GetRealPathInfo(path ? path : "");
    bool localExist = false, remoteExist = false, listLoaded = false;
    int local = 0, remote = 0;
    std::string md5;
    pack->QueryVersionInfo(info, localExist, local, md5, remoteExist, remote, listLoaded);
    remoteVersion = remote;
    localVersion = local;
}

// Records version for the path with an empty digest; an unknown name does nothing, and version is
// only read.
void ResService::UpdateVersionInfo(const std::string& name, const char* path, int& version, int& unused) {
    (void)unused;
    BaseFilePack* pack = FindPackByName(name);
    if (!pack) return;
    pack->UpdateFileVersionInfo(GetRealPathInfo(path ? path : ""), version, std::string());
}

// Each pack drops its fire version info under m_pack_lock, then the difference records are
// cleared; the result is always true.
bool ResService::StopResourceLoad() {
    {
        std::lock_guard<std::mutex> lock(m_pack_lock);
        for (auto& entry : m_packs) entry.second->CleanFireVersionInfo();
    }
    DiffentSourceInfoClean();
    return true;
}

// Packs that keep no local index add nothing, since the base QueryLocalFileInfo leaves the map
// untouched.
std::map<PathHashInfo, DbFileInfo> ResService::LocalIndexOfAllPacks(const std::vector<BaseFilePack*>& packs) {
    // A path held by two packs counts with the first pack's row.
    std::map<PathHashInfo, DbFileInfo> local;
    for (BaseFilePack* pack : packs) pack->QueryLocalFileInfo(local);
    return local;
}

// True when the path needs fetching: no pack lists it, the listing says version 0, or the local
// row differs. Example: remote 5 with a local row of 5 gives false; remote 5 with no local row
// compares 0 with 5 and gives true. The local row comes from the merged index, not only from the
// listing pack.
bool ResService::NeedsEnsure(const std::string& path, const std::vector<BaseFilePack*>& packs,
                             const std::map<PathHashInfo, DbFileInfo>& local) {
    const RealPathInfo info = GetRealPathInfo(path);
    bool listed = false;
    int remote = 0;
    for (BaseFilePack* pack : packs) {
        pack->QueryVersionInfo(info, listed, remote);
        // The first pack in name order that lists the path decides the remote version.
        if (listed) break;
    }
    auto row = local.find(info.hash);
    const int localVersion = row == local.end() ? 0 : row->second.version;
    return !listed || remote == 0 || localVersion != remote;
}

// Builds the pack snapshot and the merged local index once for the whole batch; out receives the
// paths in the set's sorted order.
void ResService::BathEnsureFileList(const std::set<std::string>& paths, std::vector<std::string>& out) {
    const std::vector<BaseFilePack*> packs = PacksInNameOrder();
    const auto local = LocalIndexOfAllPacks(packs);
    for (const std::string& path : paths)
        if (NeedsEnsure(path, packs, local)) out.push_back(path);
}

// Runs the same check in the caller's order; a path given twice is checked twice and appended
// twice.
void ResService::BathEnsureFileList2(const std::vector<std::string>& paths, std::vector<std::string>& out) {
    const std::vector<BaseFilePack*> packs = PacksInNameOrder();
    const auto local = LocalIndexOfAllPacks(packs);
    for (const std::string& path : paths)
        if (NeedsEnsure(path, packs, local)) out.push_back(path);
}

// Drops every path that is already current: served by a pack that holds it locally and lists it
// remotely at the same version. Paths that no pack serves are kept, and the kept paths stay in
// their order.
void ResService::LocalFileFiller(std::vector<std::string>& paths) {
    auto current = [this](const std::string& path) {
        const RealPathInfo info = GetRealPathInfo(path);
        BaseFilePack* pack = FindExpectFilePack(info);
        if (!pack) return false;
        bool localExist = false, remoteExist = false, listLoaded = false;
        int local = 0, remote = 0;
        std::string md5;
        pack->QueryVersionInfo(info, localExist, local, md5, remoteExist, remote, listLoaded);
        return localExist && remoteExist && local == remote;
    };
    paths.erase(std::remove_if(paths.begin(), paths.end(), current), paths.end());
}

void ResService::AddDiffSouceInfo(const LoadingFileInfo& info) {
    // A name already recorded is ignored whole, so the first size and digest given for a name
    // stand until DiffentSourceInfoClean.
    if (!m_diff_source.emplace(info.name, info).second) return;
    // Keyed as the workers know a file: two names of one path keep the
    // first entry, as the names themselves do.
    const PathHashInfo hash = GetRealPathInfo(info.name).hash;
    std::lock_guard<std::mutex> lock(m_listed_lock);
    m_listed.emplace(hash, ListedFile{info.size, info.md5});
}

// Empties both the name records and the hash-keyed list; only the hash-keyed list is guarded by
// m_listed_lock.
void ResService::DiffentSourceInfoClean() {
    m_diff_source.clear();
    std::lock_guard<std::mutex> lock(m_listed_lock);
    m_listed.clear();
}

}  // namespace kite
