#include "kite/resource/sqlite3tool.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "enginesrc/common/syspath.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/memtool.h"
#include "kite/resource/pathtool.h"

namespace kite {

namespace {

// A shared cache would let the readers of this process see (or wait for)
// the writer's open transaction; every connection keeps its own.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_PRIVATECACHE;
// A reader connection is used by one thread at a time.
constexpr int kReaderFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
// The map a reader reads pages through: enough for a large pack, and only
// address space until touched.
constexpr long long kReaderMapBytes = 1LL << 30;

std::atomic<Sqlite3Tool::OpenHook> g_openHook{nullptr};

const char kSchemaSeparator[] = "\n\t\t\t\t\t\n";
const char* const kSchema[] = {
    ("create table file_info(hash0 integer,hash1 integer,hash2 integer,version integer,"
     "file_name char(256),file_md5 char(33),data_type integer);"),
    "create table file_source(hash0 integer,hash1 integer,hash2 integer,content blob,data_len integer);",
    "CREATE UNIQUE INDEX hash_info ON file_info(hash0 ASC, hash1 ASC, hash2 ASC);",
    "CREATE UNIQUE INDEX hash_info_src ON file_source(hash0 ASC, hash1 ASC, hash2 ASC);",
    "create table own_version(version integer)\n;",
};

const char kVersionSql[] = "select version from own_version";
const char kFileListSql[] =
    "select hash0, hash1, hash2, version, file_name, file_md5, data_type from file_info";
const char kFileVersionSql[] =
    "select version  from file_info where hash0 = ? and hash1 = ? and hash2 = ?";
const char kFileResSql[] =
    "select content,data_len from file_source where hash0 = ? and hash1 = ? and hash2 = ?";
// Row and body in one statement, so both come from the same commit.
const char kRowAndResSql[] =
    "select content from file_source where hash0 = ?1 and hash1 = ?2 and hash2 = ?3 and exists("
    "select 1 from file_info where hash0 = ?1 and hash1 = ?2 and hash2 = ?3)";
const char kUpdateInfoSql[] =
    "replace into file_info( hash0, hash1, hash2, version, file_name, file_md5, data_type) "
    "values(?,?,?,?,?,?,?)";
const char kUpdateDataSql[] =
    "replace into file_source( hash0, hash1, hash2, content, data_len) values(?,?,?,?,?)";

// A prepared statement finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (db && sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }

    // Binds the three hash values, in their signed form, at positions 1-3.
    bool BindHash(const PathHashInfo& hash) {
        return sqlite3_bind_int(m_stmt, 1, static_cast<int32_t>(hash.hash0)) == SQLITE_OK &&
               sqlite3_bind_int(m_stmt, 2, static_cast<int32_t>(hash.hash1)) == SQLITE_OK &&
               sqlite3_bind_int(m_stmt, 3, static_cast<int32_t>(hash.hash2)) == SQLITE_OK;
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

void CopyBody(sqlite3_stmt* stmt, ResLoadInfo& info);

uint32_t ColumnHash(sqlite3_stmt* stmt, int column) {
    return static_cast<uint32_t>(sqlite3_column_int(stmt, column));
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

// The packs share one connection between the workers, which is only sound
// when the library serialises calls itself; asked once.
bool LibraryIsThreadSafe() {
    static const bool safe = [] {
        if (sqlite3_threadsafe() != 0) return true;
        CCLog(kLogError, "Sqlite3Tool: the SQLite library is built without thread safety; "
                         "pack indexes are not opened");
        return false;
    }();
    return safe;
}

// Runs the version query and answers SQLite's code: SQLITE_OK with the
// first row's value, SQLITE_DONE without a row, or the error.
int QueryDbVersionCode(sqlite3* db, int& version) {
    version = 0;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, kVersionSql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            version = sqlite3_column_int(stmt, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

sqlite3* OpenConnection(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) return db;
    CCLog(kLogError, "Sqlite3Tool: cannot open index %s: %s", path.c_str(),
          db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return nullptr;
}

// Moves a file aside when it is there; false only when it is there and
// stays.
bool MoveAside(const std::string& from, const std::string& to) {
    if (!PathTool::IsFileExsit(from)) return true;
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    CCLog(kLogError, "Sqlite3Tool: cannot move %s to %s: %s", from.c_str(), to.c_str(),
          std::strerror(errno));
    return false;
}

// A new index is made whole beside its path and then renamed into place, so
// that a process killed while making it leaves no index without its tables
// (which the next start would have to set aside).
sqlite3* CreateFreshDb(const std::string& path) {
    std::string folder = path;
    if (SysPath::Up(folder) && !folder.empty()) SysPath::CreateDir(folder.c_str());
    const std::string fresh = path + ".new";
    for (const char* suffix : {"-journal", "-wal", "-shm"}) std::remove((fresh + suffix).c_str());
    // Made here, empty, as a file of this process's own: a stale one or a
    // link planted at the name goes, and SQLite then opens exactly it.
    const int made = PathTool::OpenFreshFile(fresh);
    if (made < 0) {
        CCLog(kLogError, "Sqlite3Tool: cannot open index %s: %s", fresh.c_str(), std::strerror(errno));
        return nullptr;
    }
    ::close(made);

    sqlite3* db = OpenConnection(fresh, kOpenFlags | SQLITE_OPEN_NOFOLLOW);
    if (!db) {
        std::remove(fresh.c_str());
        return nullptr;
    }
    const bool tables = Sqlite3Tool::CreateBasicDbInfo(db);
    if (!tables)
        CCLog(kLogError, "Sqlite3Tool: cannot create the tables of index %s: %s", path.c_str(),
              sqlite3_errmsg(db));
    Sqlite3Tool::CloseDb(db);
    if (!tables || std::rename(fresh.c_str(), path.c_str()) != 0) {
        if (tables)
            CCLog(kLogError, "Sqlite3Tool: cannot move the new index to %s: %s", path.c_str(),
                  std::strerror(errno));
        std::remove(fresh.c_str());
        return nullptr;
    }
    return OpenConnection(path, kOpenFlags);
}

}  // namespace

std::string Sqlite3Tool::SchemaScript() {
    std::string script;
    for (const char* statement : kSchema) {
        script += statement;
        script += kSchemaSeparator;
    }
    script += "insert into own_version(version) values(" + std::to_string(kDbVersion) + ");\n";
    return script;
}

void Sqlite3Tool::SetOpenHook(OpenHook hook) { g_openHook.store(hook); }

sqlite3* Sqlite3Tool::OpenOrCreateDb(const std::string& path) {
    if (!LibraryIsThreadSafe()) return nullptr;
    if (OpenHook hook = g_openHook.load()) hook(path);

    sqlite3* db = nullptr;
    if (PathTool::IsFileExsit(path)) {
        db = OpenConnection(path, kOpenFlags);
        // Could not be opened (a folder, no permission): leave it untouched.
        if (!db) return nullptr;
        if (!EnsureDbStatus(db, path)) {
            db = nullptr;
            if (PathTool::IsFileExsit(path)) return nullptr;  // could not be set aside
            CCLog(kLogWarning, "Sqlite3Tool: a fresh index replaces %s", path.c_str());
        }
    }
    if (!db) db = CreateFreshDb(path);
    if (!db) return nullptr;

    ExcuteQueryNoResult(db, "PRAGMA synchronous = OFF; ");
    ExcuteQueryNoResult(db, "PRAGMA journal_mode=WAL;");
    return db;
}

bool Sqlite3Tool::EnsureDbStatus(sqlite3* db, const std::string& path) {
    int version = 0;
    const int rc = QueryDbVersionCode(db, version);
    if (rc == SQLITE_OK && version == kDbVersion) return true;
    // Another connection holds a lock on the file: the index cannot be
    // judged now, and a good one must never be set aside.
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        CCLog(kLogWarning, "Sqlite3Tool: index %s is in use (%s); kept as it is", path.c_str(),
              sqlite3_errstr(rc));
        return true;
    }

    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        CCLog(kLogWarning, "Sqlite3Tool: index %s has schema version %d, not %d; set aside as %s.old",
              path.c_str(), version, kDbVersion, path.c_str());
    else
        CCLog(kLogWarning, "Sqlite3Tool: index %s is unusable (%s); set aside as %s.old", path.c_str(),
              sqlite3_errmsg(db), path.c_str());
    CloseDb(db);

    // The journal files go along, so that neither a later look at the old
    // index nor the fresh one at the path reads another file's journal.
    const std::string old = path + ".old";
    for (const char* suffix : {"-wal", "-shm"}) {
        if (!MoveAside(path + suffix, old + suffix)) std::remove((path + suffix).c_str());
    }
    MoveAside(path, old);
    return false;
}

bool Sqlite3Tool::CreateBasicDbInfo(sqlite3* db) { return ExcuteQueryNoResult(db, SchemaScript().c_str()); }

bool Sqlite3Tool::QueryDbVersionInfo(sqlite3* db, int& version) {
    version = 0;
    return db && QueryDbVersionCode(db, version) == SQLITE_OK;
}

bool Sqlite3Tool::ExcuteQueryNoResult(sqlite3* db, const char* sql) {
    return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

namespace {

std::vector<DbFileInfo> ListRows(sqlite3_stmt* stmt) {
    std::vector<DbFileInfo> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        DbFileInfo row;
        row.hash_info = {ColumnHash(stmt, 0), ColumnHash(stmt, 1), ColumnHash(stmt, 2)};
        row.version = sqlite3_column_int(stmt, 3);
        row.file_name = ColumnText(stmt, 4);
        row.file_md5 = ColumnText(stmt, 5);
        row.data_type = sqlite3_column_int(stmt, 6);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool BindHash(sqlite3_stmt* stmt, const PathHashInfo& hash) {
    return sqlite3_bind_int(stmt, 1, static_cast<int32_t>(hash.hash0)) == SQLITE_OK &&
           sqlite3_bind_int(stmt, 2, static_cast<int32_t>(hash.hash1)) == SQLITE_OK &&
           sqlite3_bind_int(stmt, 3, static_cast<int32_t>(hash.hash2)) == SQLITE_OK;
}

}  // namespace

std::vector<DbFileInfo> Sqlite3Tool::CacheFileList(sqlite3* db) {
    Statement stmt(db, kFileListSql);
    if (!stmt) return {};
    return ListRows(stmt.get());
}

bool Sqlite3Tool::QueryFileVersionByHashInfo(sqlite3* db, const PathHashInfo& hash, int& version,
                                             std::string& md5) {
    (void)md5;
    version = 0;
    Statement stmt(db, kFileVersionSql);
    if (!stmt || !stmt.BindHash(hash) || sqlite3_step(stmt.get()) != SQLITE_ROW) return false;
    version = sqlite3_column_int(stmt.get(), 0);
    return true;
}

bool Sqlite3Tool::QueryFileResFromDb(sqlite3* db, const PathHashInfo& hash, ResLoadInfo& info) {
    Statement stmt(db, kFileResSql);
    if (!stmt || !stmt.BindHash(hash) || sqlite3_step(stmt.get()) != SQLITE_ROW) return false;
    CopyBody(stmt.get(), info);
    return true;
}

namespace {

void CopyBody(sqlite3_stmt* stmt, ResLoadInfo& info) {
    // The blob's own size counts, not the data_len column beside it.
    const void* blob = sqlite3_column_blob(stmt, 0);
    const int size = sqlite3_column_bytes(stmt, 0);
    if (size > 0) {
        if (!MemTool::MallocResLoadInfo(info, size) || !info.data) {
            CCLog(kLogWarning, "Sqlite3Tool: no memory for the %d bytes of a stored body", size);
            info.data = nullptr;
            info.data_len = 0;
            info.load_result = kResLoadFailed;
            return;
        }
        std::memcpy(info.data, blob, static_cast<size_t>(size));
    } else {
        MemTool::MallocResLoadInfo(info, 0);
    }
    info.load_result = kResLoadOk;
}

}  // namespace

bool Sqlite3Tool::UpdateFileVersionInfo(sqlite3* db, const DbFileInfo& row) {
    Statement stmt(db, kUpdateInfoSql);
    if (!stmt || !stmt.BindHash(row.hash_info)) return false;
    sqlite3_stmt* s = stmt.get();
    if (sqlite3_bind_int(s, 4, row.version) != SQLITE_OK ||
        sqlite3_bind_text(s, 5, row.file_name.c_str(), static_cast<int>(row.file_name.size()),
                          SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_bind_text(s, 6, row.file_md5.c_str(), static_cast<int>(row.file_md5.size()),
                          SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_bind_int(s, 7, row.data_type) != SQLITE_OK)
        return false;
    return sqlite3_step(s) == SQLITE_DONE;
}

bool Sqlite3Tool::UpdateFileDataInfo(sqlite3* db, const PathHashInfo& hash, const unsigned char* data,
                                     int length) {
    if (length < 0 || (length > 0 && !data)) return false;
    Statement stmt(db, kUpdateDataSql);
    if (!stmt || !stmt.BindHash(hash)) return false;
    sqlite3_stmt* s = stmt.get();
    // A null pointer would bind NULL: an empty body is an empty blob.
    static const unsigned char kEmpty = 0;
    if (sqlite3_bind_blob(s, 4, length > 0 ? data : &kEmpty, length, SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_bind_int(s, 5, length) != SQLITE_OK)
        return false;
    return sqlite3_step(s) == SQLITE_DONE;
}

bool Sqlite3Tool::BeginTransition(sqlite3* db) { return ExcuteQueryNoResult(db, "begin"); }

bool Sqlite3Tool::CommitTransition(sqlite3* db) { return ExcuteQueryNoResult(db, "commit"); }

bool Sqlite3Tool::RollbackTransition(sqlite3* db) { return ExcuteQueryNoResult(db, "rollback"); }

void Sqlite3Tool::CloseDb(sqlite3* db) {
    if (db && sqlite3_close(db) != SQLITE_OK)
        CCLog(kLogError, "Sqlite3Tool: closing an index failed: %s", sqlite3_errmsg(db));
}

// One reader connection with its statements, each prepared once.
struct Sqlite3Readers::Reader {
    sqlite3* db = nullptr;
    sqlite3_stmt* version = nullptr;
    sqlite3_stmt* body = nullptr;
    sqlite3_stmt* list = nullptr;

    ~Reader() {
        sqlite3_finalize(version);
        sqlite3_finalize(body);
        sqlite3_finalize(list);
        Sqlite3Tool::CloseDb(db);
    }
    bool Open(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db, kReaderFlags, nullptr) != SQLITE_OK) {
            CCLog(kLogError, "Sqlite3Tool: cannot open a reader of index %s: %s", path.c_str(),
                  db ? sqlite3_errmsg(db) : "no memory");
            return false;
        }
        // Another connection may hold the write lock for a moment (a
        // checkpoint); a read waits for it rather than failing.
        sqlite3_busy_timeout(db, 2000);
        const std::string map = "PRAGMA mmap_size=" + std::to_string(kReaderMapBytes);
        sqlite3_exec(db, map.c_str(), nullptr, nullptr, nullptr);
        const unsigned flags = SQLITE_PREPARE_PERSISTENT;
        if (sqlite3_prepare_v3(db, kFileVersionSql, -1, flags, &version, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v3(db, kRowAndResSql, -1, flags, &body, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v3(db, kFileListSql, -1, flags, &list, nullptr) != SQLITE_OK) {
            CCLog(kLogError, "Sqlite3Tool: cannot prepare the reads of index %s: %s", path.c_str(),
                  sqlite3_errmsg(db));
            return false;
        }
        return true;
    }
};

Sqlite3Readers::Sqlite3Readers(std::string path) : m_path(std::move(path)) {}

Sqlite3Readers::~Sqlite3Readers() {
    for (Reader* reader : m_idle) delete reader;
}

Sqlite3Readers::Reader* Sqlite3Readers::Acquire() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_idle.empty()) {
            Reader* reader = m_idle.back();
            m_idle.pop_back();
            return reader;
        }
    }
    auto* reader = new Reader;
    if (reader->Open(m_path)) return reader;
    delete reader;
    return nullptr;
}

void Sqlite3Readers::Release(Reader* reader) {
    // Reset ends the statement's read, so an idle reader holds no snapshot
    // and does not keep the journal from being checkpointed.
    sqlite3_reset(reader->version);
    sqlite3_reset(reader->body);
    sqlite3_reset(reader->list);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_idle.size() < kMaxIdle) {
            m_idle.push_back(reader);
            return;
        }
    }
    delete reader;
}

bool Sqlite3Readers::QueryFileVersion(const PathHashInfo& hash, int& version) {
    version = 0;
    Reader* reader = Acquire();
    if (!reader) return false;
    const bool found = BindHash(reader->version, hash) && sqlite3_step(reader->version) == SQLITE_ROW;
    if (found) version = sqlite3_column_int(reader->version, 0);
    Release(reader);
    return found;
}

bool Sqlite3Readers::QueryFileRes(const PathHashInfo& hash, ResLoadInfo& info) {
    Reader* reader = Acquire();
    if (!reader) return false;
    const bool found = BindHash(reader->body, hash) && sqlite3_step(reader->body) == SQLITE_ROW;
    if (found) CopyBody(reader->body, info);
    Release(reader);
    return found;
}

std::vector<DbFileInfo> Sqlite3Readers::CacheFileList() {
    Reader* reader = Acquire();
    if (!reader) return {};
    std::vector<DbFileInfo> rows = ListRows(reader->list);
    Release(reader);
    return rows;
}

}  // namespace kite
