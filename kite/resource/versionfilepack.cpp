/*
 * Keeps, for each file of a pack, the version its index holds and the version the remote list
 * publishes, and runs the write sequence that stores a body and then its row. The list is a shared
 * pointer swapped under m_lock. Local versions are read once from the reader pool into m_local and
 * then kept current by KeepLocal after each committed row. WriteFile and UpdateFileVersionInfo
 * take m_lock only after AfterWriteHandle, so it is not taken while the write hooks hold their
 * lock.
 */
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
    // The reader pool is made only when the writer connection opens, which keeps m_readers null
    // whenever m_db is.
    if (m_db) m_readers = std::make_unique<Sqlite3Readers>(indexPath);
    return m_db != nullptr;
}

void VersionFilePack::InitRemoteVersionReader(const std::string& listPath,
                                              std::shared_ptr<const RemoteVersionReader> list) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Stored before the load so that later refreshes reread this same path.
    m_list_path = listPath;
    LoadList_locked(std::move(list));
}

void VersionFilePack::LoadList_locked(std::shared_ptr<const RemoteVersionReader> list) {
    if (!list) list = std::make_shared<const RemoteVersionReader>(m_list_path);
    if (!list->IsDataValid()) {
        // A list that is missing or broken says nothing new: the versions
        // known so far stay, and files are not fetched on its word.
        if (m_reader && m_reader->Count() > 0)
            CCLog(kLogWarning, "VersionFilePack %s: list %s cannot be read; the previous versions stay",
                  m_name.c_str(), m_list_path.c_str());
        return;
    }
    // Whoever still holds the previous pointer, such as a running CheckNeedUpdateFiles, keeps that
    // list alive until done with it.
    m_reader = std::move(list);
}

void VersionFilePack::RefreshRemoteVersionInfo() {
    std::lock_guard<std::mutex> lock(m_lock);
    LoadList_locked();
}

void VersionFilePack::UseRemoteList(std::shared_ptr<const RemoteVersionReader> list) {
    // A null list is ignored here, whereas LoadList_locked would read the file at m_list_path in
    // its place.
    if (!list) return;
    std::lock_guard<std::mutex> lock(m_lock);
    LoadList_locked(std::move(list));
}

void VersionFilePack::CleanFireVersionInfo() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_reader.reset();
}

bool VersionFilePack::IsFileInPack(const std::string& path) { return MatchesVirtualRoot(path); }

bool VersionFilePack::FindRemote_locked(const RealPathInfo& info, int& version) const {
    // The file's own hash answers first, and only then its directory's. With no entry for
    // /res/ui/a.png and version 7 for /res/ui, the result is 7.
    return m_reader && (m_reader->Find(info.hash, version) || m_reader->Find(info.parent_hash, version));
}

void VersionFilePack::LoadLocal_locked() {
    // Without a reader pool nothing is read and the flag stays false. An empty listing still marks
    // the versions as loaded, so it is not read again.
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
    // Reset first so that a path missing on both sides reports false and 0.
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
    remote_list_loaded = m_reader && m_reader->Count() > 0;
}

void VersionFilePack::QueryVersionInfo(const RealPathInfo& info, bool& remote_exist, int& remote_version) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Unlike the overload above, the outputs keep the caller's values when no entry is found.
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
    // Refused names are logged through PrintableName, not as they stand.
    if (!PathTool::NameLeavesRoot(name)) return false;
    CCLog(kLogError, "VersionFilePack %s: refused the name \"%s\": it leaves the pack's root; nothing written",
          m_name.c_str(), PathTool::PrintableName(name).c_str());
    return true;
}

DbFileInfo VersionFilePack::MakeRow(const RealPathInfo& info, int version, const std::string& md5) const {
    DbFileInfo row;
    row.hash_info = info.hash;
    row.version = version;
    // Bounded by the field's size: a path that fills the array without a terminator is taken
    // whole.
    row.file_name.assign(info.path, strnlen(info.path, sizeof info.path));
    row.file_md5 = md5;
    row.data_type = m_data_type;
    return row;
}

bool VersionFilePack::WriteFile(const RealPathInfo& info, const unsigned char* data, int length, int version,
                                const std::string& md5) {
    // A length of 0 with null data passes and stores an empty body. A negative length, or null
    // data with bytes to write, is refused.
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
    // The in-memory version changes only when the row was written and committed; otherwise it
    // keeps the index's old version.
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
    // AfterWriteHandle runs first, so the write lock is released whatever the row's result.
    if (AfterWriteHandle() && rowWritten) KeepLocal(info.hash, version);
}

void VersionFilePack::QueryLocalFileInfo(std::map<PathHashInfo, DbFileInfo>& out) {
    if (!m_readers) return;
    for (DbFileInfo& row : m_readers->CacheFileList()) out.emplace(row.hash_info, std::move(row));
}

bool VersionFilePack::CheckNeedUpdateFiles(std::vector<RealPathInfo>& out) {
    std::shared_ptr<const RemoteVersionReader> list;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Copied under the lock and walked without it; a refresh meanwhile swaps m_reader but
        // leaves this list as it is.
        if (!m_reader || !m_reader->IsContainFileName()) return false;
        list = m_reader;
    }
    std::map<PathHashInfo, DbFileInfo> local;
    QueryLocalFileInfo(local);

    // In path-hash order, the first entry of each hash (the one a version
    // query answers with).
    const std::vector<RemoteVersionReader::Entry>& entries = list->Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const RemoteVersionReader::Entry& entry = entries[i];
        // Only adjacent repeats are skipped: hashes A, A, B check the first A and then B.
        if (i > 0 && entries[i - 1].hash == entry.hash) continue;
        auto row = local.find(entry.hash);
        // Any difference counts, older or newer: a local version of 3 or of 6 against a listed 5
        // queues the file either way.
        if (row == local.end() || row->second.version != entry.version) out.push_back(list->Record(entry));
    }
    return true;
}

}  // namespace kite
