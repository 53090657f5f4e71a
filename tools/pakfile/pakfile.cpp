/*
 * Writes and reads script packages, update difference lists and cookie files: each is a
 * little-endian header followed by bodies that Seal deflates and then enciphers with a key. Build
 * seals each file into one data area and records its offset and sizes. Reseal then derives the
 * plain index, its sealed form and the header counts from those records. Serialise writes the
 * header, sealed index and data exactly as they stand, so a test's edits survive. Parse and
 * ParseDiffList go the other way, checking each claimed size against the bytes present before
 * anything is unsealed.
 */
#include "tools/pakfile/pakfile.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kite/common/CCDataEncrypt.h"
#include "kite/common/DataDeflate.h"
#include "kite/common/DataFileKeys.h"
#include "tools/tool_input.h"

namespace kite {
namespace pakfile {

namespace {

// Tag at the start of every cookie file; version 1 and the plain source size follow it.
constexpr uint32_t kCookieMagic = 0x434F4F4B;
// Three 32-bit words: tag, version and plain size.
constexpr uint32_t kCookieHeader = 12;
// A reader's guard against claimed sizes: deflate's best ratio is ~1032:1.
constexpr uint64_t kMaxRatio = 1032;
// 256 MiB, the largest plain size any reader here will allocate for.
constexpr uint32_t kMaxPlain = 256u << 20;

// Appends the low byte first, so 0x01020304 becomes bytes 04 03 02 01.
void PutLE32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The caller must already know that four bytes lie at `at`; nothing is checked here.
uint32_t GetLE32(const std::string& bytes, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Rejects a claimed size before it is allocated. For example, a 10-byte body may claim at most 10
// * 1032 + 64 = 10384 bytes; the +64 lets a near-empty body claim a small size.
bool Bounded(uint64_t size, uint64_t packed) { return size <= kMaxPlain && size <= packed * kMaxRatio + 64; }

}  // namespace

std::string Seal(const std::string& plain, uint32_t key) {
    // compressBound gives room for deflate's worst case, so the output cannot run out. A negative
    // length from a failed deflate leaves an empty, still-enciphered body.
    std::string packed(compressBound(static_cast<uLong>(plain.size())), '\0');
    const int length = DataDeflate::Deflate(&packed[0], static_cast<unsigned int>(packed.size()), plain.data(),
                                            static_cast<unsigned int>(plain.size()));
    packed.resize(length < 0 ? 0 : static_cast<size_t>(length));
    DataEncrypt::EncryptDataAsWow(&packed[0], static_cast<uint32_t>(packed.size()), key);
    return packed;
}

bool Unseal(const std::string& sealed, uint32_t size, uint32_t key, std::string& plain) {
    // Checked before the decipher copy and before the output buffer is allocated.
    if (!Bounded(size, sealed.size())) return false;
    std::string packed = sealed;
    DataEncrypt::DecryptDataAsWow(&packed[0], static_cast<uint32_t>(packed.size()), key);
    // The buffer has at least one byte, but avail_out is exactly `size`, so the stream never gets
    // room beyond it; the resize below trims the spare byte when size is 0.
    plain.assign(std::max<uint32_t>(size, 1), '\0');
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(&packed[0]);
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(&plain[0]);
    stream.avail_out = size;
    int ret;
    // Inflates until the stream ends or stops. A stream longer than `size` fills the output and
    // then stops with Z_BUF_ERROR, so it fails.
    do {
        ret = inflate(&stream, Z_NO_FLUSH);
    } while (ret == Z_OK);
    // Both conditions are needed. A claim of 100 bytes for a stream that ends after 90 reaches
    // Z_STREAM_END, but total_out is 90, so it fails.
    const bool ok = ret == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    plain.resize(size);
    return ok;
}

// Per record: name length, name, size, order and, in format 2 only, MD5 length and text.
std::string DiffRecords(const DiffList& list) {
    std::string plain;
    for (const DiffEntry& e : list.entries) {
        PutLE32(plain, static_cast<uint32_t>(e.name.size()));
        plain += e.name;
        PutLE32(plain, e.size);
        PutLE32(plain, static_cast<uint32_t>(e.order));
        if (list.format == 2) {
            PutLE32(plain, static_cast<uint32_t>(e.md5.size()));
            plain += e.md5;
        }
    }
    return plain;
}

// The 20-byte header holds tag, second, entry count, sealed size and plain size; the sealed body
// follows.
std::string DiffListFile(const DiffList& list) {
    const std::string plain = DiffRecords(list);
    const std::string sealed = Seal(plain, ScriptPackageKey());
    std::string bytes;
    PutLE32(bytes, list.fourcc);
    PutLE32(bytes, list.second);
    PutLE32(bytes, static_cast<uint32_t>(list.entries.size()));
    PutLE32(bytes, static_cast<uint32_t>(sealed.size()));
    PutLE32(bytes, static_cast<uint32_t>(plain.size()));
    return bytes + sealed;
}

bool ParseDiffList(const std::string& bytes, int format, DiffList& list, std::string& error) {
    // Starts from an empty list in the given format, so no entry of an earlier call is kept.
    list = DiffList();
    list.format = format;
    if (bytes.size() < 20) {
        error = "shorter than its header";
        return false;
    }
    list.fourcc = GetLE32(bytes, 0);
    list.second = GetLE32(bytes, 4);
    const uint32_t count = GetLE32(bytes, 8);
    const uint32_t stored = GetLE32(bytes, 12);
    const uint32_t size = GetLE32(bytes, 16);
    // An empty list is taken without looking at its body or sizes; only the tag and second are
    // kept.
    if (count == 0) return true;
    // bytes.size() is at least 20 here, so the subtraction cannot wrap.
    if (stored > bytes.size() - 20) {
        error = "body runs past the file";
        return false;
    }
    // The smallest record has empty strings: 3 words, or 4 in format 2. `smallest` is 64-bit, so
    // count * smallest cannot overflow. For example, 1000 format-2 records need a plain size of at
    // least 16000 before Unseal is tried.
    const uint64_t smallest = format == 2 ? 16 : 12;
    if (count * smallest > size) {
        error = "more records than the body holds";
        return false;
    }
    std::string plain;
    if (!Unseal(bytes.substr(20, stored), size, ScriptPackageKey(), plain)) {
        error = "body does not inflate to its size";
        return false;
    }
    size_t at = 0;
    // `at` never passes plain.size(), so these differences cannot wrap; a short field ends the
    // record instead of reading past the body.
    auto u32 = [&](uint32_t& out) {
        if (plain.size() - at < 4) return false;
        out = GetLE32(plain, at);
        at += 4;
        return true;
    };
    auto text = [&](uint32_t n, std::string& out) {
        if (plain.size() - at < n) return false;
        out = plain.substr(at, n);
        at += n;
        return true;
    };
    for (uint32_t i = 0; i < count; ++i) {
        DiffEntry e;
        uint32_t n = 0, order = 0, m = 0;
        bool ok = u32(n) && text(n, e.name) && u32(e.size) && u32(order);
        if (ok && format == 2) ok = u32(m) && text(m, e.md5);
        if (!ok) {
            error = "record " + std::to_string(i) + " is not whole";
            return false;
        }
        e.order = static_cast<int32_t>(order);
        list.entries.push_back(std::move(e));
    }
    return true;
}

// Per record: name length, name, offset, packed size and plain size.
std::string IndexBytes(const std::vector<Record>& records) {
    std::string index;
    for (const Record& record : records) {
        PutLE32(index, static_cast<uint32_t>(record.name.size()));
        index += record.name;
        PutLE32(index, record.offset);
        PutLE32(index, record.packedSize);
        PutLE32(index, record.size);
    }
    return index;
}

// Offsets are the running size of the data area. Bodies of 30 and 50 bytes get offsets 0 and 30.
Package Build(const FileList& files) {
    Package package;
    for (const auto& file : files) {
        const std::string body = Seal(file.second, ScriptPackageKey());
        Record record;
        record.name = file.first;
        record.offset = static_cast<uint32_t>(package.data.size());
        record.packedSize = static_cast<uint32_t>(body.size());
        record.size = static_cast<uint32_t>(file.second.size());
        package.records.push_back(record);
        package.data += body;
    }
    Reseal(package);
    return package;
}

// Derives only from the records. The data area and the records' own offsets and sizes are left as
// they are, so a test's deliberate mismatch there stays.
void Reseal(Package& package) {
    package.index = IndexBytes(package.records);
    package.packedIndex = Seal(package.index, ScriptPackageKey());
    package.header.fourcc = DataFileHeader::kScriptPackageFourcc;
    package.header.version = DataFileHeader::kVersion;
    package.header.fileCount = static_cast<uint32_t>(package.records.size());
    package.header.packedIndexSize = static_cast<uint32_t>(package.packedIndex.size());
    package.header.indexSize = static_cast<uint32_t>(package.index.size());
}

std::string Serialise(const Package& package) {
    std::string bytes;
    const DataFileHeader& h = package.header;
    // Fields go out as they stand, even ones a test has edited away from the records.
    PutLE32(bytes, static_cast<uint32_t>(h.fourcc));
    PutLE32(bytes, h.version);
    PutLE32(bytes, h.fileCount);
    PutLE32(bytes, h.packedIndexSize);
    PutLE32(bytes, h.indexSize);
    return bytes + package.packedIndex + package.data;
}

bool Parse(const std::string& bytes, Package& package, std::string& error) {
    package = Package();
    if (bytes.size() < DataFileHeader::GetLength()) {
        error = "shorter than its header";
        return false;
    }
    DataFileHeader& h = package.header;
    h.fourcc = static_cast<int32_t>(GetLE32(bytes, 0));
    h.version = GetLE32(bytes, 4);
    h.fileCount = GetLE32(bytes, 8);
    h.packedIndexSize = GetLE32(bytes, 12);
    h.indexSize = GetLE32(bytes, 16);
    if (h.fourcc != DataFileHeader::kScriptPackageFourcc || h.version != DataFileHeader::kVersion) {
        error = "not a version 1 script package";
        return false;
    }
    // Safe after the length check. The data area is everything after the sealed index, whatever
    // its length.
    const size_t rest = bytes.size() - DataFileHeader::GetLength();
    if (h.packedIndexSize > rest) {
        error = "index runs past the file";
        return false;
    }
    package.packedIndex = bytes.substr(DataFileHeader::GetLength(), h.packedIndexSize);
    package.data = bytes.substr(DataFileHeader::GetLength() + h.packedIndexSize);
    // The index must inflate to exactly indexSize, or no record is read.
    if (!Unseal(package.packedIndex, h.indexSize, ScriptPackageKey(), package.index)) {
        error = "index does not inflate to its size";
        return false;
    }
    size_t at = 0;
    const std::string& index = package.index;
    for (uint32_t i = 0; i < h.fileCount; ++i) {
        Record record;
        // The name length is compared with what remains instead of added to `at`, so a huge length
        // cannot wrap the sum.
        if (index.size() - at < 4 || index.size() - at - 4 < GetLE32(index, at)) {
            error = "record runs past the index";
            return false;
        }
        const uint32_t length = GetLE32(index, at);
        record.name = index.substr(at + 4, length);
        at += 4 + length;
        if (index.size() - at < 12) {
            error = "record runs past the index";
            return false;
        }
        record.offset = GetLE32(index, at);
        record.packedSize = GetLE32(index, at + 4);
        record.size = GetLE32(index, at + 8);
        at += 12;
        // The sum is 64-bit, so offset plus packed size cannot wrap past the check.
        if (uint64_t(record.offset) + record.packedSize > package.data.size()) {
            error = "body of " + record.name + " lies outside the data area";
            return false;
        }
        package.records.push_back(record);
    }
    return true;
}

bool ReadEntry(const Package& package, const Record& record, std::string& plain, std::string& error) {
    // Checked again because the record may have been edited since Parse, or may come from
    // elsewhere.
    if (uint64_t(record.offset) + record.packedSize > package.data.size()) {
        error = "body lies outside the data area";
        return false;
    }
    if (!Unseal(package.data.substr(record.offset, record.packedSize), record.size, ScriptPackageKey(), plain)) {
        error = "body does not inflate to its size";
        return false;
    }
    return true;
}

// Entries are appended to `files`, which is not cleared first.
bool CollectFiles(const std::string& dir, const std::string& prefix, FileList& files, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = dir + " is not a folder";
        return false;
    }
    std::vector<std::string> names;
    // An error from the iterator stops the walk and is reported below instead of being skipped
    // over.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) names.push_back(fs::relative(it->path(), dir, ec).generic_string());
    }
    if (ec) {
        error = "cannot list " + dir + ": " + ec.message();
        return false;
    }
    // Sorting makes the package order the same whatever order the folder lists in.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string bytes;
        if (!ReadFile(dir + "/" + name, bytes)) {
            error = "cannot read " + name;
            return false;
        }
        files.emplace_back(prefix.empty() ? name : prefix + "/" + name, std::move(bytes));
    }
    return true;
}

std::string CookieFile(const std::string& source) {
    std::string bytes;
    PutLE32(bytes, kCookieMagic);
    // Version 1, then the plain source size that CookieSource hands to Unseal.
    PutLE32(bytes, 1);
    PutLE32(bytes, static_cast<uint32_t>(source.size()));
    return bytes + Seal(source, CookieFileKey());
}

bool CookieSource(const std::string& file, std::string& source, std::string& error) {
    if (file.size() < kCookieHeader) {
        error = "shorter than its header";
        return false;
    }
    if (GetLE32(file, 0) != kCookieMagic || GetLE32(file, 4) != 1) {
        error = "not a version 1 cookie file";
        return false;
    }
    // The body must inflate to exactly the size stored in the header.
    if (!Unseal(file.substr(kCookieHeader), GetLE32(file, 8), CookieFileKey(), source)) {
        error = "body does not inflate to its size";
        return false;
    }
    return true;
}

bool ReadFile(const std::string& path, std::string& bytes) {
    // The reason ReadInput gives is dropped; callers get only true or false.
    std::string why;
    return kite_tools::ReadInput(path, &bytes, &why);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // An error making the folders is not reported by itself. If they are missing, the open fails,
    // and the write and good() report it.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // good() after close reflects a failed open, write or close.
    return out.good();
}

}  // namespace pakfile
}  // namespace kite
