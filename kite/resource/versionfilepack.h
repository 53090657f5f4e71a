// VersionFilePack: a file pack that knows, for every file, the version it
// holds (its SQLite index) and the version the update server publishes (its
// WVF list). The service serves the local copy when the two agree and fetches
// and stores the file otherwise. RawFilePack keeps the bodies as plain files
// below the game root, SqliteFilePack as blobs in the index.
//
// Remote versions: the list itself (RemoteVersionReader, held in
// proportion to its bytes and shared with whoever read it), looked up by
// path hash, the first entry of a hash answering. A file without an entry of
// its own takes the version of an entry for its directory (/res/ui covers
// /res/ui/a.png, not /res/ui/sub/b.png). Refreshing with a valid list makes
// the versions exactly that list's; a missing or invalid list leaves them as
// they were.
//
// Writing a file: the body first, then (only when the body is stored) its
// index row, so a row never names a body that is not whole. The hooks around
// it let a pack make both one transaction:
//
//   PreWriteHandle ── WriteImpl ──┬─ stored ──► row ──► AfterWriteHandle
//                                 └─ failed ──► WriteFailedHandle
//
// WriteFile succeeds when the body was stored and AfterWriteHandle kept it.
// A name that would leave the pack's root (PathTool::NameLeavesRoot) is
// refused before anything is written, by both packs.
//
// Local versions: read from the index once, at the first version query, and
// then kept in memory; each write of this pack puts its version there once
// the row is committed. A version query is so one lookup under the pack's
// lock, with no read transaction of its own (taking and dropping SQLite's
// file lock cost several microseconds a query). The pack is the only writer
// of its index within the process; rows another process writes meanwhile are
// seen only by a pack opened after them.
//
// Threads: the remote list and the local versions are guarded by the pack's
// lock (m_lock); a list once made never changes, so a walk over it holds a
// reference rather than the lock. Writes go through the index's writer connection; bodies and
// whole-index listings are read through the index's reader pool, a
// connection per concurrent reader, so they see committed rows only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kite/resource/basefilepack.h"
#include "kite/resource/remoteversionreader.h"
#include "kite/resource/sqlite3tool.h"

namespace kite {

class VersionFilePack : public BaseFilePack {
public:
    // The data type written into every index row.
    enum DataType { kDataTypeFile = 0, kDataTypeBlob = 1 };

    // Closes the index connection.
    ~VersionFilePack() override;

    bool IsFileInPack(const std::string& path) override;
    // local_exist / local_version from the index row (local_md5 untouched);
    // remote_exist / remote_version from the list entry of the path or of
    // its directory; remote_list_loaded when the list holds any entry.
    void QueryVersionInfo(const RealPathInfo& info, bool& local_exist, int& local_version,
                          std::string& local_md5, bool& remote_exist, int& remote_version,
                          bool& remote_list_loaded) override;
    // Stores the body and then its row (version, digest, the pack's data
    // type); false, no row written, when the body is not stored.
    bool WriteFile(const RealPathInfo& info, const unsigned char* data, int length, int version,
                   const std::string& md5) override;
    // Appends, in path-hash order, every list entry whose index row is
    // missing or of another version. False, nothing added, without a list
    // or without names in it.
    bool CheckNeedUpdateFiles(std::vector<RealPathInfo>& out) override;
    void RefreshRemoteVersionInfo() override;
    // The remote lookup alone; outputs written only when an entry is found.
    void QueryVersionInfo(const RealPathInfo& info, bool& remote_exist, int& remote_version) override;
    // Adds every index row to the map; keys already there keep their value.
    void QueryLocalFileInfo(std::map<PathHashInfo, DbFileInfo>& out) override;
    // Writes the row alone, without a body.
    void UpdateFileVersionInfo(const RealPathInfo& info, int version, const std::string& md5) override;
    // Drops the list until the next refresh.
    void CleanFireVersionInfo() override;
    // Takes a list already read (the update flow's own copy of the reply it
    // stored at the list path) instead of reading the file again; an invalid
    // one changes nothing, as a refresh would.
    void UseRemoteList(std::shared_ptr<const RemoteVersionReader> list);

    const std::string& GetRemoteListPath() const { return m_list_path; }
    // The index's writer connection (null when the index could not be
    // opened).
    sqlite3* GetDb() const { return m_db; }

protected:
    VersionFilePack(const std::string& name, DataType dataType, const std::string& listPath);

    // Loads the first list: `list` when given, else the file at listPath.
    void InitRemoteVersionReader(const std::string& listPath,
                                 std::shared_ptr<const RemoteVersionReader> list = nullptr);

    virtual void PreWriteHandle() {}
    virtual bool WriteImpl(const RealPathInfo& info, const unsigned char* data, int length) = 0;
    // False when what was written is not kept after all (the write fails).
    virtual bool AfterWriteHandle() { return true; }
    virtual void WriteFailedHandle() {}

    // Opens the writer connection and makes the reader pool; called by the
    // concrete pack's constructor. False when the index cannot be opened.
    bool OpenIndex(const std::string& indexPath);

    sqlite3* m_db = nullptr;
    // Null while m_db is.
    std::unique_ptr<Sqlite3Readers> m_readers;

private:
    // Reads the list at m_list_path (or takes `list`); a valid one replaces
    // the one held.
    void LoadList_locked(std::shared_ptr<const RemoteVersionReader> list = nullptr);
    // True (logged) when the record's name leaves the root.
    bool RefusedName(const RealPathInfo& info) const;
    DbFileInfo MakeRow(const RealPathInfo& info, int version, const std::string& md5) const;
    bool FindRemote_locked(const RealPathInfo& info, int& version) const;
    // Reads the index's rows into m_local the first time.
    void LoadLocal_locked();
    // Records a committed row's version.
    void KeepLocal(const PathHashInfo& hash, int version);

    struct HashOfPath {
        size_t operator()(const PathHashInfo& h) const {
            return (size_t{h.hash0} * 0x9E3779B97F4A7C15ull) ^ (size_t{h.hash1} << 1) ^ (size_t{h.hash2} << 33);
        }
    };

    std::shared_ptr<const RemoteVersionReader> m_reader;
    std::unordered_map<PathHashInfo, int32_t, HashOfPath> m_local;
    bool m_localLoaded = false;
    DataType m_data_type;
    std::string m_list_path;
};

}  // namespace kite
