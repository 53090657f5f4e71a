// RemoteVersionReader: the update server's list of current resource versions
// for one pack (a ".wvf" file), read whole and checked when it is made.
//
//   offset  size        field
//   0       4           "WVF" and a zero byte
//   4       68          reserved
//   72      4           count, signed: 2^31 and above mean no entries
//   76      4           names flag: non-zero when the names follow
//   80      16 x count  entries: hash0, hash1, hash2 (unsigned), version (signed)
//   ...     256 x count names, zero-padded, present with the names flag
//
// All integers are little-endian. An entry's hashes are the path hash of its
// name, a file's or a directory's (a directory entry stands for the files
// directly in it; the versioned packs resolve that).
//
// A missing file makes an invalid list silently; a wrong magic or a file
// shorter than its header promises makes it invalid with a log line, and
// nothing is allocated from its count. Two entries of one path hash: the
// first answers QueryVersion, GetAllFileInfo lists both. An entry whose name
// would leave the game root (PathTool::NameLeavesRoot) is dropped with a log
// line; the rest of the list stays valid. A reader never
// changes after it is made, so any thread may read it.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "kite/resource/ResRecords.h"

namespace kite {

class RemoteVersionReader {
public:
    static constexpr size_t kHeaderSize = 80;
    static constexpr size_t kEntrySize = 16;
    static constexpr size_t kNameSize = 256;

    explicit RemoteVersionReader(const std::string& path);

    bool IsDataValid() const { return m_valid; }
    bool IsContainFileName() const { return m_has_names; }
    // The version of the record's own path hash (the parent's is not
    // consulted); false when the list has no entry for it.
    bool QueryVersion(const RealPathInfo& info, int& version) const;
    // Appends every entry in file order; false for an invalid list.
    bool GetAllFileInfo(std::vector<RealPathInfo>& out) const;

private:
    void Read(const std::string& path);

    bool m_valid = false;
    bool m_has_names = false;
    std::vector<RealPathInfo> m_entries;
    std::map<PathHashInfo, size_t> m_index;
};

}  // namespace kite
