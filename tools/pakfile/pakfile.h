// pakfile: writes and reads script packages (".pak") and cookie files
// (".cfg") with the engine's own cipher, deflate code and keys. It is the
// writer behind kite_packtool's pak-* and cookie-* commands, and tests link
// it to build packages, whole or damaged on purpose: `Build` lays a package
// out, a test edits any field of the result (header, records, the plain
// index, the data area), `Reseal` recomputes what follows from the records
// when wanted, and `Serialise` writes the fields exactly as they stand.
//
// Package layout: see scripting/lua/lua_helper/PackageAnalyser.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kite/common/DataFileHeader.h"

namespace kite {
namespace pakfile {

struct Record {
    std::string name;
    uint32_t offset = 0;
    uint32_t packedSize = 0;
    uint32_t size = 0;
};

struct Package {
    DataFileHeader header;
    std::vector<Record> records;
    std::string index;        // plain index bytes
    std::string packedIndex;  // the index as written (sealed)
    std::string data;         // data area
};

// (name, plain bytes)
using FileList = std::vector<std::pair<std::string, std::string>>;

// Deflated (level 1) and enciphered with the key.
std::string Seal(const std::string& plain, uint32_t key);
// Deciphered and inflated; true only for a complete stream of exactly `size`
// bytes.
bool Unseal(const std::string& sealed, uint32_t size, uint32_t key, std::string& plain);

// The plain index of the records, in their order.
std::string IndexBytes(const std::vector<Record>& records);
// A package of the files in the order given, bodies one after another.
Package Build(const FileList& files);
// After edits to the records: the index, the sealed index and the header's
// count and sizes follow them again.
void Reseal(Package& package);
std::string Serialise(const Package& package);

// Reads a package written by anyone, checking every size against the bytes
// present; `error` says what is wrong when it answers false.
bool Parse(const std::string& bytes, Package& package, std::string& error);
bool ReadEntry(const Package& package, const Record& record, std::string& plain, std::string& error);

// Every file below `dir`, named "<prefix>/<path below dir>" ("/"-separated),
// sorted by name.
bool CollectFiles(const std::string& dir, const std::string& prefix, FileList& files, std::string& error);

// A cookie file holding the source, and the source of a cookie file.
std::string CookieFile(const std::string& source);
bool CookieSource(const std::string& file, std::string& source, std::string& error);

// The update server's difference list: the 20-byte header (tag, a second
// field the client shows as the total when the list is empty, entry count,
// sealed and plain body sizes), then the records sealed with the script
// package key. A record is name length, name, size, order and, in format 2
// only, MD5 text length and text (all integers little-endian).
struct DiffEntry {
    std::string name;
    uint32_t size = 0;
    int32_t order = 0;
    std::string md5;  // written in format 2 only
};

struct DiffList {
    uint32_t fourcc = 0x56544141;  // "AATV" in file order
    uint32_t second = 0;
    int format = 2;
    std::vector<DiffEntry> entries;
};

// The plain records, then the whole file.
std::string DiffRecords(const DiffList& list);
std::string DiffListFile(const DiffList& list);
// Reads a list written by anyone in the given format, every size checked
// against the bytes present before anything is allocated.
bool ParseDiffList(const std::string& bytes, int format, DiffList& list, std::string& error);

// Whole files (ReadFile: false for a path that is no file, a folder among
// them); WriteFile makes the missing folders above the path.
bool ReadFile(const std::string& path, std::string& bytes);
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace pakfile
}  // namespace kite
