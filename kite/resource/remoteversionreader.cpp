/*
 * Parses a version list from a file or from memory into a compact, hash-sorted table that answers
 * lookups by binary search. Read checks the magic, the header length and the byte size the count
 * promises before anything is allocated, then reads names and entries in fixed pieces through a
 * Source. Names are screened first so that entries with a dropped name never enter the table.
 * Entries are sorted by hash and then by file position; Find depends on that order, and
 * GetAllFileInfo sorts a copy back into file order.
 */
#include "kite/resource/remoteversionreader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "kite/platform/CCCommon.h"
#include "kite/resource/pathtool.h"

namespace kite {

namespace {

// Matches the header layout: count at 72, names flag at 76, entries from 80.
constexpr size_t kCountOffset = 72;
constexpr size_t kNamesFlagOffset = 76;
// Entries and name slots are taken 64 KiB at a time.
constexpr size_t kEntriesPerPiece = 4096;
// 256 slots of 256 bytes make one 64 KiB piece, as 4096 entries of 16 bytes do.
constexpr size_t kNamesPerPiece = 256;
// The name place of an entry dropped for its name.
constexpr uint32_t kDropped = std::numeric_limits<uint32_t>::max();

// Built from single bytes, so the result is the same on any host byte order.
uint32_t ReadLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Ties go to the smaller file position, so among entries of one hash the earliest in the file
// sorts first and is the one Find returns.
bool HashBefore(const RemoteVersionReader::Entry& a, const RemoteVersionReader::Entry& b) {
    if (a.hash < b.hash) return true;
    if (b.hash < a.hash) return false;
    return a.place < b.place;
}

}  // namespace

// Where the list's bytes come from: a file read piece by piece, or memory.
class RemoteVersionReader::Source {
public:
    virtual ~Source() = default;
    virtual bool Opened() const = 0;
    virtual uint64_t Size() const = 0;
    // `count` bytes from `offset`, valid until the next call; null when they
    // cannot be read.
    virtual const unsigned char* Fetch(uint64_t offset, size_t count) = 0;
};

namespace {

// Reads through stdio, seeking before each fetch, so the whole file is never held at once.
class FileSource final : public RemoteVersionReader::Source {
public:
    // A failed open or seek leaves m_size at 0, and a negative ftello also counts as 0.
    explicit FileSource(const std::string& path) : m_file(std::fopen(path.c_str(), "rb")) {
        if (m_file && ::fseeko(m_file, 0, SEEK_END) == 0) {
            const off_t end = ::ftello(m_file);
            m_size = end > 0 ? static_cast<uint64_t>(end) : 0;
        }
    }
    ~FileSource() override {
        if (m_file) std::fclose(m_file);
    }
    bool Opened() const override { return m_file != nullptr; }
    uint64_t Size() const override { return m_size; }
    const unsigned char* Fetch(uint64_t offset, size_t count) override {
        // Written as count > size - offset rather than offset + count > size, so no sum can
        // overflow.
        if (!m_file || offset > m_size || count > m_size - offset) return nullptr;
        // One buffer is reused, which is why a fetched pointer lasts only until the next Fetch.
        m_piece.resize(count);
        if (::fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0 ||
            (count > 0 && std::fread(m_piece.data(), 1, count, m_file) != count))
            return nullptr;
        return m_piece.data();
    }

private:
    std::FILE* m_file;
    uint64_t m_size = 0;
    std::vector<unsigned char> m_piece;
};

class MemorySource final : public RemoteVersionReader::Source {
public:
    // A null buffer reads as zero bytes; since Opened is always true, it fails the magic check
    // with a log line instead of being taken as silently absent.
    MemorySource(const unsigned char* data, size_t length) : m_data(data), m_length(data ? length : 0) {}
    bool Opened() const override { return true; }
    uint64_t Size() const override { return m_length; }
    const unsigned char* Fetch(uint64_t offset, size_t count) override {
        if (offset > m_length || count > m_length - offset) return nullptr;
        return m_data + offset;
    }

private:
    const unsigned char* m_data;
    size_t m_length;
};

}  // namespace

// A stored file may carry bytes after the list, so the tail is allowed.
RemoteVersionReader::RemoteVersionReader(const std::string& path) {
    FileSource source(path);
    Read(source, path, kTailAllowed);
}

RemoteVersionReader::RemoteVersionReader(const unsigned char* data, size_t length, const std::string& label,
                                         Tail tail) {
    MemorySource source(data, length);
    Read(source, label, tail);
}

void RemoteVersionReader::Read(Source& source, const std::string& label, Tail tail) {
    // Leaves m_valid false and m_refusal empty, which tells a list that does not exist yet from a
    // broken one.
    if (!source.Opened()) return;  // no list yet: nothing to report
    const char* name = label.c_str();
    const uint64_t size = source.Size();

    unsigned char header[kHeaderSize] = {};
    // At most the 80 header bytes; a shorter file copies what there is into the zeroed buffer.
    const size_t got = static_cast<size_t>(std::min<uint64_t>(size, kHeaderSize));
    const unsigned char* head = source.Fetch(0, got);
    if (head) std::memcpy(header, head, got);
    // The four bytes compared are "WVF" plus the literal's terminating zero.
    if (!head || got < 4 || std::memcmp(header, "WVF", 4) != 0) {
        CCLog(kLogInfo, "error wvf file %s", name);
        m_refusal = "no version list magic";
        return;
    }
    if (got < kHeaderSize) {
        CCLog(kLogWarning, "error wvf file %s: %zu bytes, the header alone needs %zu", name, got, kHeaderSize);
        m_refusal = "shorter than its header";
        return;
    }

    const int32_t signedCount = static_cast<int32_t>(ReadLE32(header + kCountOffset));
    const bool hasNames = ReadLE32(header + kNamesFlagOffset) != 0;
    // A count that reads as zero or negative as a signed value gives an empty list rather than a
    // huge one.
    const uint64_t count = signedCount > 0 ? static_cast<uint64_t>(signedCount) : 0;

    // The count is checked against the bytes before anything is sized by it.
    const uint64_t entriesEnd = kHeaderSize + count * kEntrySize;
    const uint64_t end = entriesEnd + (hasNames ? count * kNameSize : 0);
    if (size < end) {
        CCLog(kLogWarning, "error wvf file %s: %llu bytes, %llu expected for %lld entries", name,
              static_cast<unsigned long long>(size), static_cast<unsigned long long>(end),
              static_cast<long long>(count));
        m_refusal = "shorter than its entries";
        return;
    }
    // Only kExact rejects extra bytes; kTailAllowed accepts any size of at least end.
    if (tail == kExact && size != end) {
        CCLog(kLogWarning, "error wvf file %s: %llu bytes, the list of %lld entries ends at %llu", name,
              static_cast<unsigned long long>(size), static_cast<long long>(count),
              static_cast<unsigned long long>(end));
        m_refusal = "bytes after the list's end";
        return;
    }

    // Names first: an entry whose name is dropped takes no record.
    size_t kept = static_cast<size_t>(count);
    if (hasNames) {
        // Safe to size by count now: the size check above proved the file holds every slot.
        m_name_at.assign(static_cast<size_t>(count), kDropped);
        for (uint64_t first = 0; first < count; first += kNamesPerPiece) {
            // The last piece may be short: for 600 names the pieces hold 256, 256 and 88.
            const size_t pieceCount = static_cast<size_t>(std::min<uint64_t>(kNamesPerPiece, count - first));
            const unsigned char* piece = source.Fetch(entriesEnd + first * kNameSize, pieceCount * kNameSize);
            if (!piece) {
                CCLog(kLogWarning, "error wvf file %s: read failed", name);
                m_refusal = "read failed";
                return;
            }
            for (size_t k = 0; k < pieceCount; ++k) {
                const size_t i = static_cast<size_t>(first) + k;
                // The server's names are hostile: an entry whose name would
                // leave the root (a NUL inside its slot among them) is
                // dropped, so nothing downstream is asked to fetch or write
                // it. A slot filled to the end has no terminator and only
                // what fits a path record is kept; the kept text is the name
                // from then on, so it is judged too ("/aaa.../../..x" stays
                // inside whole, its first 255 bytes climb out).
                const std::string text =
                    PathTool::FieldText(reinterpret_cast<const char*>(piece + k * kNameSize), kNameSize);
                // At most one byte less than the record's path field, leaving room for its
                // terminator.
                const size_t length = std::min(text.size(), sizeof(RealPathInfo::path) - 1);
                const bool wholeLeaves = PathTool::NameLeavesRoot(text);
                // The cut text is judged only when a cut really happened, since the whole text was
                // judged already.
                if (wholeLeaves || (length < text.size() && PathTool::NameLeavesRoot(text.substr(0, length)))) {
                    CCLog(kLogError, "RemoteVersionReader %s: entry %zu dropped: its name \"%s\" leaves the root%s",
                          name, i, PathTool::PrintableName(text).c_str(),
                          wholeLeaves ? "" : " once cut to the 255 bytes a record keeps");
                    --kept;
                    continue;
                }
                // Offsets must stay below kDropped, or a real name could start at the value that
                // marks a dropped one.
                if (m_names.size() + length + 1 > kDropped) {
                    CCLog(kLogWarning, "error wvf file %s: names too large", name);
                    m_refusal = "names too large";
                    return;
                }
                // Each offset points at a NUL-terminated copy, which NameOf hands out directly.
                m_name_at[i] = static_cast<uint32_t>(m_names.size());
                m_names.insert(m_names.end(), text.data(), text.data() + length);
                m_names.push_back('\0');
            }
        }
        m_names.shrink_to_fit();
    }

    // kept counts only the surviving entries, so the vector is allocated once at its final size.
    m_entries.reserve(kept);
    for (uint64_t first = 0; first < count; first += kEntriesPerPiece) {
        const size_t pieceCount = static_cast<size_t>(std::min<uint64_t>(kEntriesPerPiece, count - first));
        const unsigned char* piece = source.Fetch(kHeaderSize + first * kEntrySize, pieceCount * kEntrySize);
        if (!piece) {
            CCLog(kLogWarning, "error wvf file %s: read failed", name);
            m_refusal = "read failed";
            // Frees the partial table on failure; m_valid stays false.
            m_entries = std::vector<Entry>();
            return;
        }
        for (size_t k = 0; k < pieceCount; ++k) {
            // Fits in 32 bits because count is at most 2^31 - 1.
            const uint32_t place = static_cast<uint32_t>(first + k);
            // Skipping here keeps m_entries and m_name_at in step: every held entry has a name
            // when the list has names.
            if (hasNames && m_name_at[place] == kDropped) continue;
            const unsigned char* e = piece + k * kEntrySize;
            m_entries.push_back({{ReadLE32(e), ReadLE32(e + 4), ReadLE32(e + 8)},
                                 static_cast<int32_t>(ReadLE32(e + 12)), place});
        }
    }
    // Sorted once here, so each later lookup is a binary search.
    std::sort(m_entries.begin(), m_entries.end(), HashBefore);

    m_has_names = hasNames;
    m_valid = true;
}

bool RemoteVersionReader::Find(const PathHashInfo& hash, int& version) const {
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), hash,
                                        [](const Entry& e, const PathHashInfo& h) { return e.hash < h; });
    // lower_bound lands on the first entry not below the hash; a different hash there means it is
    // absent.
    if (found == m_entries.end() || found->hash != hash) return false;
    version = found->version;
    return true;
}

const char* RemoteVersionReader::NameOf(const Entry& entry) const {
    // Also guards an entry whose place lies outside the name table, returning "" rather than
    // reading past it.
    if (!m_has_names || entry.place >= m_name_at.size() || m_name_at[entry.place] == kDropped) return "";
    return m_names.data() + m_name_at[entry.place];
}

RealPathInfo RemoteVersionReader::Record(const Entry& entry) const {
    RealPathInfo info{};
    const char* text = NameOf(entry);
    // The zeroed record supplies the terminator, and the name is at most one byte shorter than the
    // field, so the copy fits.
    std::memcpy(info.path, text, std::strlen(text));
    info.hash = entry.hash;
    info.version = entry.version;
    return info;
}

bool RemoteVersionReader::GetAllFileInfo(std::vector<RealPathInfo>& out) const {
    if (!m_valid) return false;
    // A copy is sorted by place so that m_entries keeps its hash order for Find.
    std::vector<Entry> inFileOrder(m_entries);
    std::sort(inFileOrder.begin(), inFileOrder.end(),
              [](const Entry& a, const Entry& b) { return a.place < b.place; });
    out.reserve(out.size() + inFileOrder.size());
    for (const Entry& entry : inFileOrder) out.push_back(Record(entry));
    return true;
}

}  // namespace kite
