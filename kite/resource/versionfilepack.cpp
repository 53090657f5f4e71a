#include "kite/resource/versionfilepack.h"

#include <cstring>

#include "kite/platform/CCCommon.h"
#include "kite/resource/pathtool.h"

namespace kite {

VersionFilePack::VersionFilePack(const std::string& name, DataType dataType, const std::string& listPath)
    : BaseFilePack(name), m_data_type(dataType), m_list_path(listPath) {}

VersionFilePack::~VersionFilePack() {
    m_readers.reset();
    Sqlite3Tool::CloseDb(m_db);
}

bool VersionFilePack::OpenIndex(const std::string& indexPath) {
    m_db = Sqlite3Tool::OpenOrCreateDb(indexPath);
    if (m_db) m_readers = std::make_unique<Sqlite3Readers>(indexPath);
    return m_db != nullptr;
}

void VersionFilePack::InitRemoteVersionReader(const std::string& listPath) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_list_path = listPath;
    LoadList_locked();
}

void VersionFilePack::LoadList_locked() {
    auto reader = std::make_unique<RemoteVersionReader>(m_list_path);
    if (!reader->IsDataValid()) {
        // A list that is missing or broken says nothing new: the versions
        // known so far stay, and files are not fetched on its word.
        if (!m_remote.empty())
            CCLog(kLogWarning, "VersionFilePack %s: list %s cannot be read; the previous versions stay",
                  m_name.c_str(), m_list_path.c_str());
        return;
    }
    std::vector<RealPathInfo> entries;
    reader->GetAllFileInfo(entries);
    m_remote.clear();
    for (const RealPathInfo& entry : entries) m_remote.emplace(entry.hash, entry);
    m_reader = std::move(reader);
}

void VersionFilePack::RefreshRemoteVersionInfo() {
    std::lock_guard<std::mutex> lock(m_lock);
    LoadList_locked();
}

void VersionFilePack::CleanFireVersionInfo() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_reader.reset();
    m_remote.clear();
}

bool VersionFilePack::IsFileInPack(const std::string& path) { return MatchesVirtualRoot(path); }

bool VersionFilePack::FindRemote_locked(const RealPathInfo& info, int& version) const {
    auto found = m_remote.find(info.hash);
    if (found == m_remote.end()) found = m_remote.find(info.parent_hash);
    if (found == m_remote.end()) return false;
    version = found->second.version;
    return true;
}

void VersionFilePack::LoadLocal_locked() {
    if (m_localLoaded || !m_readers) return;
    for (const DbFileInfo& row : m_readers->CacheFileList()) m_local[row.hash_info] = row.version;
    m_localLoaded = true;
}

void VersionFilePack::KeepLocal(const PathHashInfo& hash, int version) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Not read yet: the first query reads this row with the others.
    if (m_localLoaded) m_local[hash] = version;
}

void VersionFilePack::QueryVersionInfo(const RealPathInfo& info, bool& local_exist, int& local_version,
                                       std::string& local_md5, bool& remote_exist, int& remote_version,
                                       bool& remote_list_loaded) {
    local_exist = remote_exist = false;
    local_version = remote_version = 0;
    (void)local_md5;

    std::lock_guard<std::mutex> lock(m_lock);
    LoadLocal_locked();
    const auto local = m_local.find(info.hash);
    if (local != m_local.end()) {
        local_exist = true;
        local_version = local->second;
    }
    remote_exist = FindRemote_locked(info, remote_version);
    remote_list_loaded = !m_remote.empty();
}

void VersionFilePack::QueryVersionInfo(const RealPathInfo& info, bool& remote_exist, int& remote_version) {
    std::lock_guard<std::mutex> lock(m_lock);
    int version = 0;
    if (FindRemote_locked(info, version)) {
        remote_exist = true;
        remote_version = version;
    }
}

bool VersionFilePack::RefusedName(const RealPathInfo& info) const {
    // The row names the file by its path: a name that would leave the pack's
    // root is refused for the blob pack too, so no pack ever hands it on.
    const std::string name = PathTool::FieldText(info.path, sizeof info.path);
    if (!PathTool::NameLeavesRoot(name)) return false;
    CCLog(kLogError, "VersionFilePack %s: refused the name \"%s\": it leaves the pack's root; nothing written",
          m_name.c_str(), PathTool::PrintableName(name).c_str());
    return true;
}

DbFileInfo VersionFilePack::MakeRow(const RealPathInfo& info, int version, const std::string& md5) const {
    DbFileInfo row;
    row.hash_info = info.hash;
    row.version = version;
    row.file_name.assign(info.path, strnlen(info.path, sizeof info.path));
    row.file_md5 = md5;
    row.data_type = m_data_type;
    return row;
}

bool VersionFilePack::WriteFile(const RealPathInfo& info, const unsigned char* data, int length, int version,
                                const std::string& md5) {
    if (length < 0 || (length > 0 && !data)) {
        CCLog(kLogWarning, "VersionFilePack %s: no data to write for %s (length %d)", m_name.c_str(), info.path,
              length);
        return false;
    }
    if (RefusedName(info)) return false;
    // Made before the hooks: nothing between them may throw.
    const DbFileInfo row = MakeRow(info, version, md5);
    PreWriteHandle();
    if (!WriteImpl(info, data, length)) {
        WriteFailedHandle();
        return false;
    }
    // A row that cannot be written leaves the old version: the file is
    // fetched again later, which is all that is lost.
    const bool rowWritten = Sqlite3Tool::UpdateFileVersionInfo(m_db, row);
    if (!rowWritten)
        CCLog(kLogWarning, "VersionFilePack %s: index row of %s not written", m_name.c_str(), info.path);
    const bool kept = AfterWriteHandle();
    if (rowWritten && kept) KeepLocal(info.hash, version);
    return kept;
}

void VersionFilePack::UpdateFileVersionInfo(const RealPathInfo& info, int version, const std::string& md5) {
    if (RefusedName(info)) return;
    const DbFileInfo row = MakeRow(info, version, md5);
    PreWriteHandle();
    const bool rowWritten = Sqlite3Tool::UpdateFileVersionInfo(m_db, row);
    if (!rowWritten)
        CCLog(kLogWarning, "VersionFilePack %s: index row of %s not written", m_name.c_str(), info.path);
    if (AfterWriteHandle() && rowWritten) KeepLocal(info.hash, version);
}

void VersionFilePack::QueryLocalFileInfo(std::map<PathHashInfo, DbFileInfo>& out) {
    if (!m_readers) return;
    for (DbFileInfo& row : m_readers->CacheFileList()) out.emplace(row.hash_info, std::move(row));
}

bool VersionFilePack::CheckNeedUpdateFiles(std::vector<RealPathInfo>& out) {
    std::map<PathHashInfo, DbFileInfo> local;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_reader || !m_reader->IsContainFileName()) return false;
    }
    QueryLocalFileInfo(local);

    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& entry : m_remote) {
        auto row = local.find(entry.first);
        if (row == local.end() || row->second.version != entry.second.version) out.push_back(entry.second);
    }
    return true;
}

}  // namespace kite
