/*
 * Ties the versioned write flow to a pack whose bodies are blobs in its own SQLite index. Reads go
 * through the reader pool and answer a miss with kResLoadQueued. Each write puts body and row into
 * one transaction on the writer connection, and m_write_lock is held from PreWriteHandle until
 * AfterWriteHandle or WriteFailedHandle lets it go.
 */
#include "kite/resource/sqlitefilepack.h"

#include <sqlite3.h>

#include "kite/platform/CCCommon.h"

namespace kite {

SqliteFilePack::SqliteFilePack(const std::string& name, const std::string& indexPath, const std::string& listPath)
    : VersionFilePack(name, kDataTypeBlob, listPath), m_index_path(indexPath) {
    // The list is loaded even when the index then fails to open, so remote versions are still
    // answered while reads find nothing.
    InitRemoteVersionReader(listPath);
    if (!OpenIndex(indexPath))
        CCLog(kLogError, "SqliteFilePack %s: no index at %s; the pack holds no file", name.c_str(),
              indexPath.c_str());
}

ResLoadInfo SqliteFilePack::ReadFile(const RealPathInfo& info) {
    ResLoadInfo result;
    result.path_info = info;
    if (!m_readers || !m_readers->QueryFileRes(info.hash, result)) {
        result.load_result = kResLoadQueued;  // not in this pack
        return result;
    }
    return result;
}

void SqliteFilePack::PreWriteHandle() {
    m_write_lock.lock();
    // The lock stays held even when begin fails; AfterWriteHandle or WriteFailedHandle follows
    // every call and unlocks it.
    m_in_transaction = Sqlite3Tool::BeginTransition(m_db);
    if (!m_in_transaction && m_db)
        CCLog(kLogError, "SqliteFilePack %s: cannot begin a write: %s", m_name.c_str(), sqlite3_errmsg(m_db));
}

bool SqliteFilePack::WriteImpl(const RealPathInfo& info, const unsigned char* data, int length) {
    // Outside a transaction body and row would commit apart, and a kill
    // between them would pair a new body with an old version.
    if (!m_in_transaction) {
        CCLog(kLogError, "SqliteFilePack %s: %s not stored: no index to write to", m_name.c_str(), info.path);
        return false;
    }
    if (Sqlite3Tool::UpdateFileDataInfo(m_db, info.hash, data, length)) return true;
    CCLog(kLogError, "SqliteFilePack %s: body of %s not stored: %s", m_name.c_str(), info.path,
          sqlite3_errmsg(m_db));
    return false;
}

bool SqliteFilePack::AfterWriteHandle() {
    bool kept = true;
    if (m_in_transaction && !Sqlite3Tool::CommitTransition(m_db)) {
        CCLog(kLogError, "SqliteFilePack %s: commit failed: %s", m_name.c_str(), sqlite3_errmsg(m_db));
        // Rolled back so the writer connection is not left inside the failed transaction when the
        // next write begins.
        Sqlite3Tool::RollbackTransition(m_db);
        kept = false;
    }
    m_in_transaction = false;
    m_write_lock.unlock();
    return kept;
}

void SqliteFilePack::WriteFailedHandle() {
    if (m_in_transaction) Sqlite3Tool::RollbackTransition(m_db);
    m_in_transaction = false;
    m_write_lock.unlock();
}

}  // namespace kite
