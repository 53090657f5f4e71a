// Sqlite3Tool: the index of a versioned pack, one SQLite database per pack.
//
//   file_info    a row per file the pack holds: path hash, local version,
//                path text, digest text (written empty), data type
//                (0: the body is a plain file; 1: it is a file_source row)
//   file_source  the bodies of a SQLite pack: path hash, content, data_len
//   own_version  one row, the schema version (2)
//
// The schema binds the files of one run to the next, so its texts never
// change. A path hash is three unsigned 32-bit values, each stored as the
// signed 32-bit integer with the same bits (ace711ed is -1394142739 in the
// table) and read back unsigned. Rows are written with "replace into" on the
// unique hash key, so a second write of a path replaces the first.
//
// A new index is made whole as "<path>.new" and renamed into place, so a
// process killed meanwhile leaves no index without its tables. An index of
// another schema version, or a file that is no database, is set aside as
// "<path>.old" (with its journal files) and a fresh index takes its place at
// once; nothing is migrated.
//
// Threads: a pack's writer connection (OpenOrCreateDb) takes its writes and
// their transactions; it is opened in SQLite's serialised mode, and the
// pack keeps other writes out of an open transaction. Reads go through
// Sqlite3Readers, a connection per concurrent reader, so a reader never sees
// a transaction that is not committed. No connection shares its cache.
//
// Durability: the journal is write-ahead and synchronous writes are off, so a
// killed process loses no committed write (the system still holds it), while
// a power cut may lose the last ones. Each statement commits on its own
// unless a caller wraps several in Begin/CommitTransition.
//
// Queries report failure as false (or an empty list) and log nothing; their
// callers decide. Opening and setting aside log what they do.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kite/resource/ResRecords.h"

struct sqlite3;

namespace kite {

// One file_info row, copied by value.
struct DbFileInfo {
    PathHashInfo hash_info = {};
    int32_t version = 0;
    std::string file_name;
    std::string file_md5;
    int32_t data_type = 0;
};

class Sqlite3Tool {
public:
    static constexpr int kDbVersion = 2;

    // Opens the index at the path, creating it (and its folders) when
    // missing, and sets the pragmas. Null, logged, when it cannot be opened
    // or created; a file that cannot be opened is left where it is.
    static sqlite3* OpenOrCreateDb(const std::string& path);
    // True when the open index is of version 2, or cannot be judged because
    // it is in use. Otherwise closes the connection, moves the file aside to
    // "<path>.old" and answers false.
    static bool EnsureDbStatus(sqlite3* db, const std::string& path);
    static bool CreateBasicDbInfo(sqlite3* db);
    // The first own_version row; version 0 and false without one.
    static bool QueryDbVersionInfo(sqlite3* db, int& version);
    static bool ExcuteQueryNoResult(sqlite3* db, const char* sql);

    // Every file_info row in the order SQLite returns them.
    static std::vector<DbFileInfo> CacheFileList(sqlite3* db);
    // The row's version (0 and false without a row); the digest is not read.
    static bool QueryFileVersionByHashInfo(sqlite3* db, const PathHashInfo& hash, int& version,
                                           std::string& md5);
    // The body of the hash into the load record: result 0 with a buffer of
    // the blob's own size (an empty body: no buffer). Result 1 when no buffer
    // can be had for it. False, the record untouched, without a body row.
    static bool QueryFileResFromDb(sqlite3* db, const PathHashInfo& hash, ResLoadInfo& info);
    static bool UpdateFileVersionInfo(sqlite3* db, const DbFileInfo& row);
    static bool UpdateFileDataInfo(sqlite3* db, const PathHashInfo& hash, const unsigned char* data,
                                   int length);

    static bool BeginTransition(sqlite3* db);
    static bool CommitTransition(sqlite3* db);
    static bool RollbackTransition(sqlite3* db);
    static void CloseDb(sqlite3* db);

    // The schema script a new index is made with.
    static std::string SchemaScript();

    // Called with the path each time OpenOrCreateDb opens a pack's index;
    // null for none. For checks that count opens.
    using OpenHook = void (*)(const std::string& path);
    static void SetOpenHook(OpenHook hook);
};

// Sqlite3Readers: the read side of one pack index. A read takes a connection
// of the pool (opening one when all are in use, so there is one per thread
// reading at the same moment), runs statements prepared once for that
// connection and gives it back. With the write-ahead journal a reader sees
// the last commit before its statement began, never rows of a transaction
// still open on the writer, and never waits for it. Bodies are read from a
// memory map of the index and copied once, into the load record.
class Sqlite3Readers {
public:
    explicit Sqlite3Readers(std::string path);
    ~Sqlite3Readers();
    Sqlite3Readers(const Sqlite3Readers&) = delete;
    Sqlite3Readers& operator=(const Sqlite3Readers&) = delete;

    // As Sqlite3Tool::QueryFileVersionByHashInfo.
    bool QueryFileVersion(const PathHashInfo& hash, int& version);
    // The body of a file that has its file_info row, as
    // Sqlite3Tool::QueryFileResFromDb; false, the record untouched, when the
    // row or the body is missing.
    bool QueryFileRes(const PathHashInfo& hash, ResLoadInfo& info);
    std::vector<DbFileInfo> CacheFileList();

    // Readers a pool keeps open when idle; more are closed when given back.
    static constexpr size_t kMaxIdle = 8;

private:
    struct Reader;
    Reader* Acquire();
    void Release(Reader* reader);

    std::string m_path;
    std::mutex m_lock;
    std::vector<Reader*> m_idle;  // under m_lock
};

}  // namespace kite
