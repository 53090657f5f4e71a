// PackageAnalyser: reads the game's script packages (".pak" files below a
// folder, as the update flow leaves them in "<resource root>/scriptspak")
// into one tree of script paths and hands out a script's plain bytes.
//
// A package on disk (little-endian):
//
//   +---------------------+------------------------+-------------------------+
//   | DataFileHeader (20) | sealed index           | data area               |
//   | "ADFS", version 1   | packed index size bytes| the rest of the file    |
//   +---------------------+------------------------+-------------------------+
//
// "Sealed" is one zlib stream enciphered as a whole with the package key
// (a tail of 1 to 3 bytes stays plain). The index inflates to `file count`
// records of
//
//   name (u32 length + bytes) | offset u32 | packed size u32 | size u32
//
// where offset and packed size place the script's own sealed body in the
// data area and size is its plain length. Each package's data area stays in
// memory; a script is unsealed when asked for.
//
// Packages come from the update server, so every number in them is checked
// against the bytes present before anything is allocated or copied: a package
// whose index runs past the file, does not inflate to exactly its stated
// size, holds a record or name running past the index, places a body outside
// the data area, or promises more plain bytes than its body can yield is
// refused whole. A script path may appear only once over all packages: the
// second makes the parse fail, and the packages read before it stay (their
// tree and data areas remain usable).
//
// Nothing here logs; the loader above reports, and `GetLastError` says which
// package failed and why. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kite/common/OrvikXFile.h"

namespace kite {

struct ScriptFileHeaderBase {
    std::string name;
};

struct ScriptFileHeader : ScriptFileHeaderBase {
    uint32_t offset = 0;
    uint32_t packedSize = 0;
    uint32_t size = 0;
};

XReadStream& operator>>(XReadStream& stream, ScriptFileHeader& header);

struct FileNode {
    std::string name;
    uint32_t packageIndex = 0;
    uint32_t offset = 0;
    uint32_t packedSize = 0;
    uint32_t size = 0;
};

// Names compare byte by byte: "Main.lua" and "main.lua" are two scripts.
struct DirNode {
    std::string name;
    std::map<std::string, DirNode> subDirs;
    std::map<std::string, FileNode> files;
};

// One package's data area, owned by the analyser.
struct FileBuff {
    std::unique_ptr<unsigned char[]> data;
    uint32_t size = 0;
};

class PackageAnalyser : public DirNode {
public:
    // Limits on what a package may ask the reader to hold. No script or index
    // comes near them; they stop a crafted header from reserving gigabytes.
    static constexpr uint32_t kMaxPlainSize = 64u << 20;
    static constexpr size_t kMaxNameLength = 1024;
    // Folder listing capacity per folder, files and subfolders each.
    static constexpr int kMaxDirEntries = 1024;

    PackageAnalyser() = default;
    PackageAnalyser(const PackageAnalyser&) = delete;
    PackageAnalyser& operator=(const PackageAnalyser&) = delete;

    // Drops everything, then reads every package below the folder. A missing
    // folder is an empty success.
    bool Init(const char* pszDirectory);
    void Clean();

    // Packages of the folder in name order, then its subfolders in name
    // order; false at the first package that fails.
    bool RecursivePackageFile(const std::string& directory);
    bool ParsePackageFile(const char* pszPath);
    // The same for a package in memory; its data area is copied.
    bool ParsePackageFile(const void* pMemory, uint32_t nLength);
    // Whether a package in memory (a download about to be stored) is one
    // this reader takes whole and whose every script unseals to exactly its
    // size, as a require would read it; the reason in `why` when not.
    static bool CheckPackage(const void* bytes, uint64_t length, std::string* why);

    // Places the node under its (normalised) path below dir, making folders;
    // false when a file of that path is there already.
    static bool InsertFileNode(DirNode& dir, FileNode node);
    // One leading "../", then one leading "/", then one trailing "/" go;
    // nothing else changes.
    static std::string NormalisePath(const std::string& path);
    static bool FindFileNode(const std::string& path, const DirNode& dir, FileNode& out);
    static bool FindDirNode(const std::string& path, const DirNode& dir, DirNode& out);

    // Copies of the folder or file at the path; the empty path is the root.
    bool GetDirNode(const std::string& path, DirNode& out) const;
    bool GetFileNode(const std::string& path, FileNode& out) const;
    // The folder or file at the path inside the tree (valid until the next
    // Init or Clean), or null.
    const DirNode* LookupDir(const std::string& path) const;
    const FileNode* LookupFile(const std::string& path) const;

    // Size protocol: with a null buffer, or `size` below the script's
    // length, stores the length in `size` and answers false. Otherwise
    // unseals the script into the buffer and answers whether it came out at
    // exactly its length; `size` is left as given.
    bool GetFileBuff(const char* pszPath, void* pBuffer, uint32_t& size) const;
    bool GetFileBuffByNode(const FileNode& node, void* pBuffer, uint32_t& size) const;

    size_t GetPackageCount() const { return m_buffs.size(); }
    // "<package>: <reason>" of the last parse that failed.
    const std::string& GetLastError() const { return m_lastError; }
    // The file of the package the last Init could not read; empty when it
    // read them all.
    const std::string& GetFailedPackage() const { return m_failedPackage; }
    // Bytes held for all data areas.
    uint64_t GetDataAreaBytes() const;

private:
    bool ParsePackageBytes(const unsigned char* bytes, uint64_t length);
    bool Fail(const char* reason);

    std::vector<FileBuff> m_buffs;
    std::string m_lastError;
    std::string m_failedPackage;
};

}  // namespace kite
