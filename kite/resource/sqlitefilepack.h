// SqliteFilePack: a versioned pack whose bodies are blobs in its own index
// ("pack/dbpack/<name>.pzdb"), rows of data type 1.
//
// A write stores body and row in one transaction, so a process killed at any
// moment leaves both old or both new. Every write goes through the one
// writer connection, and a transaction belongs to the connection, not to a
// thread: the pack's write lock is held from begin to commit so that no
// other write joins (or is rolled back with) another's transaction. Reads
// take connections of their own and see committed files only.
#pragma once

#include <mutex>
#include <string>

#include "kite/resource/versionfilepack.h"

namespace kite {

class SqliteFilePack : public VersionFilePack {
public:
    // Loads the list at listPath and opens (or creates) the index at
    // indexPath, which holds rows and bodies.
    SqliteFilePack(const std::string& name, const std::string& indexPath, const std::string& listPath);

    // 0 with the body (an empty body: no buffer), 2 without a row or body,
    // 1 when no buffer can be had.
    ResLoadInfo ReadFile(const RealPathInfo& info) override;

    const std::string& GetIndexPath() const { return m_index_path; }

protected:
    // Takes the write lock and begins the transaction.
    void PreWriteHandle() override;
    // Stores the body, inside the transaction only.
    bool WriteImpl(const RealPathInfo& info, const unsigned char* data, int length) override;
    // Commits and lets the lock go; a commit that fails is rolled back and
    // answers false.
    bool AfterWriteHandle() override;
    // Rolls back and lets the lock go.
    void WriteFailedHandle() override;

private:
    std::string m_index_path;
    std::mutex m_write_lock;
    // Whether the current write's begin succeeded; read under m_write_lock.
    bool m_in_transaction = false;
};

}  // namespace kite
