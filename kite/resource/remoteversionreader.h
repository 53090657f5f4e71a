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
// Memory. A list may be as large as a download may be (64 MiB, four million
// nameless entries), so it is held in proportion to its bytes: an entry is
// one 20-byte record (hash, version, place in the file) in a vector sorted
// by path hash, and the names, when there are any, lie end to end in one
// block. A lookup is a binary search. The file is read in pieces of 64 KiB,
// never whole. A made list never changes, so one copy is shared (through a
// shared_ptr) by whoever needs it: the update flow checks the reply it
// downloaded and hands that same list to the version pack.
//
// A missing file makes an invalid list silently; a wrong magic or a file
// shorter than its header promises makes it invalid with a log line, and
// nothing is allocated from its count. A downloaded reply is read as
// `kExact`: bytes after the list's end make it invalid too, so what is
// stored is exactly a list. Two entries of one path hash: the first answers
// QueryVersion, GetAllFileInfo lists both. An entry whose name would leave
// the game root (PathTool::NameLeavesRoot), whole or in the 255 bytes a path
// record keeps of a slot filled to its end, is dropped with a log line; the
// rest of the list stays valid. Any thread may read a made list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kite/resource/ResRecords.h"

namespace kite {

class RemoteVersionReader {
public:
    static constexpr size_t kHeaderSize = 80;
    static constexpr size_t kEntrySize = 16;
    static constexpr size_t kNameSize = 256;

    // One entry as held. `place` is its position in the file.
    struct Entry {
        PathHashInfo hash;
        int32_t version;
        uint32_t place;
    };

    // Whether bytes may follow the list's end (a stored file: yes, as it
    // always could) or not (a reply about to be stored).
    enum Tail { kTailAllowed, kExact };

    // Reads the file at the path.
    explicit RemoteVersionReader(const std::string& path);
    // Reads a list held in memory; `label` names it in log lines.
    RemoteVersionReader(const unsigned char* data, size_t length, const std::string& label, Tail tail);

    bool IsDataValid() const { return m_valid; }
    bool IsContainFileName() const { return m_has_names; }
    // The version of the record's own path hash (the parent's is not
    // consulted); false when the list has no entry for it.
    bool QueryVersion(const RealPathInfo& info, int& version) const { return Find(info.hash, version); }
    bool Find(const PathHashInfo& hash, int& version) const;
    // Appends every entry in file order; false for an invalid list.
    bool GetAllFileInfo(std::vector<RealPathInfo>& out) const;

    // The entries by path hash (those of one hash in file order).
    const std::vector<Entry>& Entries() const { return m_entries; }
    size_t Count() const { return m_entries.size(); }
    // The entry's name; "" without names.
    const char* NameOf(const Entry& entry) const;
    // The path record of an entry as GetAllFileInfo gives it: name (cut to
    // the record's 255 characters), hash and version, zeros elsewhere.
    RealPathInfo Record(const Entry& entry) const;
    // Why the list is invalid ("" when valid).
    const std::string& Refusal() const { return m_refusal; }

    // Where the bytes of a list come from (the reader's own, in its source
    // file).
    class Source;

private:
    void Read(Source& source, const std::string& label, Tail tail);

    bool m_valid = false;
    bool m_has_names = false;
    std::vector<Entry> m_entries;
    // With names: name texts end to end, each NUL-terminated, and where each
    // entry's name starts, by file position.
    std::vector<char> m_names;
    std::vector<uint32_t> m_name_at;
    std::string m_refusal;
};

static_assert(sizeof(RemoteVersionReader::Entry) == 20, "an entry is held in 20 bytes");

}  // namespace kite
