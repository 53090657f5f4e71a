// PathTool: the resource system's path text and path identity.
//
// Every resource path is brought to one canonical text (NormalizePath) and
// identified by its path hash: the case-sensitive MPQ string hash of that text
// under the types 0, 1 and 2. The update server's version lists, the pack
// indexes and the packs find files by these hashes only, so both must match
// the data written elsewhere bit for bit. Beside that: joining and splitting
// paths, and a few whole-file operations.
//
// A normalised path holds at most 255 characters; longer input is cut there
// and logged. The crypt table is the path tool's own copy, built once under a
// one-time guard because the resource workers hash too.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kite {

// The identity of a path: its hashes of types 0, 1 and 2. Plain data, copied
// bitwise inside the resource service's records; ordered as an unsigned
// triple, which is the key order of every map keyed by path hash.
struct PathHashInfo {
    uint32_t hash0;
    uint32_t hash1;
    uint32_t hash2;

    bool operator<(const PathHashInfo& other) const {
        if (hash0 != other.hash0) return hash0 < other.hash0;
        if (hash1 != other.hash1) return hash1 < other.hash1;
        return hash2 < other.hash2;
    }
    bool operator==(const PathHashInfo& other) const {
        return hash0 == other.hash0 && hash1 == other.hash1 && hash2 == other.hash2;
    }
    bool operator!=(const PathHashInfo& other) const { return !(*this == other); }
};

class PathTool {
public:
    // Skips leading spaces (not tabs), makes sure the text starts with one
    // "/", turns "\" into "/" and collapses runs of separators. Case,
    // trailing "/", "." and ".." are kept. A null path counts as empty.
    static std::string NormalizePath(const char* path);
    static std::string NormalizePath(const std::string& path) { return NormalizePath(path.c_str()); }

    // Removes one leading "/".
    static std::string TrimSlash(const std::string& path);

    static void InitCryptTable();
    // The MPQ string hash of the bytes without upper-case folding. Types 0 to
    // 4 lie inside the table; any other type is logged and gives 0.
    static uint32_t HashString(unsigned int hashType, const char* text);
    static uint32_t HashString(unsigned int hashType, const std::string& text);
    // The hashes of the text as given; callers pass normalised text.
    static PathHashInfo GetPathHashInfo(const char* text);
    static PathHashInfo GetPathHashInfo(const std::string& text);

    // The directory part without, or with, its trailing "/"; empty when the
    // path holds no separator.
    static std::string GetParentPath(const std::string& path);
    static std::string GetDirectory(const std::string& path);
    // "\" to "/", then one trailing "/" removed.
    static std::string NormalieWorkPath(const std::string& path);

    // The non-empty segments between separators; the empty text is one empty
    // segment, a text of separators alone none.
    static std::vector<std::string> BreakPaths(const std::string& path);
    // Joins base and relative, resolving "." and ".." in the relative part
    // only. A ".." never removes the first segment of the base (the empty
    // segment of an absolute base included), so an absolute base stays
    // absolute and nothing climbs above the base's first folder.
    static std::string CombinePath(const std::string& base, const std::string& relative);

    // Names that come from servers and files are hostile. A name leaves its
    // root when it holds a NUL, names a place of its own (a second leading
    // separator after the one every resource path has, or a drive such as
    // "C:"), or has a ".." that climbs above its first segment.
    static bool NameLeavesRoot(const std::string& name);
    // The file-system path of `name` below `root`: false, with a level-1 log
    // line naming `who` and the name, when the name leaves the root or the
    // joined path does not lie strictly inside it. Nothing is touched on disk.
    static bool ResolveBelowRoot(const std::string& root, const std::string& name, std::string& out,
                                 const char* who);
    // The text of a zero-padded fixed field up to its last non-zero byte, so
    // a NUL inside the name stays visible to NameLeavesRoot.
    static std::string FieldText(const char* field, size_t size);
    // The name with control bytes (a NUL among them) as "\xNN", for logs.
    static std::string PrintableName(const std::string& name);
    static std::string GeneratePathFromStrVec(const std::vector<std::string>& segments);

    static bool IsFileExsit(const std::string& path);
    static bool GetFileSize(const std::string& path, uint32_t& size);
    static bool DeleteFile(const std::string& path);
    // Replaces the file whole, creating missing parent folders: the bytes go
    // to a temporary file beside it, which is renamed over the old file only
    // once it is written and synced. A failed or short write leaves the old
    // file as it was and removes the temporary one. False when the file
    // cannot be written, or the path is a folder.
    static bool SaveDataToFile(const std::string& path, const void* data, uint32_t length);
    // Opens a temporary file (a download's ".part", an index's ".new") for
    // writing as a file of this process's own: whatever is at the path, a
    // stale file of an interrupted write or a link planted there, is removed
    // first, and the open neither follows a link nor takes a file that
    // appeared meanwhile (O_CREAT | O_EXCL | O_NOFOLLOW). The descriptor, or
    // -1 with errno set.
    static int OpenFreshFile(const std::string& path);
    // Writes the bytes whole, through interrupted and short writes; false
    // with errno set.
    static bool WriteAll(int fd, const void* data, size_t length);
    // The text after the last "." of the whole path ("dir.old/file" gives
    // "old/file"), or empty.
    static std::string GetFileExtName(const std::string& path);

private:
    static uint32_t m_crypt_table[0x500];
    static std::once_flag m_is_crypt_table_init;
};

}  // namespace kite
