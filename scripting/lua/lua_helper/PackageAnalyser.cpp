/*
 * Builds a folder tree of scripts from sealed script packages and unseals single scripts on
 * demand. A package is a header, then an index that is decrypted and inflated into records (name,
 * offset, packed size, size), then a data area of sealed script bodies. The analyser is itself the
 * root folder. ParsePackageBytes checks every size against the bytes present, files one FileNode
 * per record under folders built from its path, and keeps the package's data area in m_buffs at
 * the slot its nodes carry. GetFileBuffByNode later copies a body out of that area, decrypts it
 * and inflates it into the caller's buffer. Init clears everything and reads every ".pak" file
 * under a folder; a failure leaves its reason in m_lastError.
 */
#include "scripting/lua/lua_helper/PackageAnalyser.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>
#include <utility>

#include "enginesrc/common/syspath.h"
#include "kite/common/CCDataEncrypt.h"
#include "kite/common/DataFileHeader.h"
#include "kite/common/DataFileKeys.h"
#include "scripting/lua/lua_helper/SealedData.h"

namespace kite {

namespace {

// Name bytes, offset, packed size and size: the least a record can take.
constexpr uint32_t kMinRecordBytes = 16;

// The match is case-sensitive, so "a.PAK" is not read.
bool EndsWithPak(const std::string& name) {
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".pak") == 0;
}

// Reads one record; the reason it cannot, or null.
const char* ReadRecord(XMemFileReadOnly& index, ScriptFileHeader& record) {
    // A record is a 4-byte name length, the name bytes, then offset, packed size and size. Each
    // read is preceded by a check of the bytes left, so a short index gives a reason instead of a
    // read past its end.
    uint32_t length = 0;
    if (index.GetSpace() < 4) return "record runs past the index";
    index >> length;
    if (index.GetSpace() < length) return "record runs past the index";
    if (length > PackageAnalyser::kMaxNameLength) return "script name too long";
    // The name is taken straight from the index bytes at the current position, and the stream is
    // then moved past it.
    record.name.assign(reinterpret_cast<const char*>(index.GetData()) + index.GetCurrentPos(), length);
    index.Seek(index.GetCurrentPos() + length);
    if (index.GetSpace() < 12) return "record runs past the index";
    index >> record.offset >> record.packedSize >> record.size;
    return nullptr;
}

// Walks dir to the folder that holds the path's last part, leaving that
// part in `name`. With `create`, missing folders are made on the way.
template <typename Dir>
Dir* Descend(Dir* dir, std::string& name, bool create) {
    // Goes down one folder per pass: "scripts/ui/login.lua" steps into scripts, then ui, and
    // returns ui with name set to "login.lua".
    for (;;) {
        name = PackageAnalyser::NormalisePath(name);
        const size_t slash = name.find('/');
        if (slash == std::string::npos) return dir;
        const std::string part = name.substr(0, slash);
        auto found = dir->subDirs.find(part);
        if (found == dir->subDirs.end()) {
            // The const form, used by the lookups, never creates a folder.
            if constexpr (std::is_const<Dir>::value) {
                return nullptr;
            } else {
                if (!create) return nullptr;
                found = dir->subDirs.emplace(part, DirNode()).first;
                found->second.name = part;
            }
        }
        dir = &found->second;
        // The rest starts with "/", which the next normalisation takes off.
        name.erase(0, slash);
    }
}

}  // namespace

// Reads a record through the stream's own string reading, without the bounds checks that
// ReadRecord makes.
XReadStream& operator>>(XReadStream& stream, ScriptFileHeader& header) {
    return stream >> header.name >> header.offset >> header.packedSize >> header.size;
}

bool PackageAnalyser::Init(const char* pszDirectory) {
    // Clean runs first, so even a null directory drops the tree of an earlier Init.
    Clean();
    if (!pszDirectory) return false;
    return RecursivePackageFile(pszDirectory);
}

void PackageAnalyser::Clean() {
    m_buffs.clear();
    m_lastError.clear();
    m_failedPackage.clear();
    // Because the analyser is the root folder, clearing its name, folders and files empties the
    // tree.
    name.clear();
    subDirs.clear();
    files.clear();
}

bool PackageAnalyser::RecursivePackageFile(const std::string& directory) {
    // Each list has room for kMaxDirEntries names. A folder's packages are read before its
    // subfolders, and the first failure ends the whole walk with the packages read so far left in
    // the tree.
    std::vector<std::string> fileNames(kMaxDirEntries);
    std::vector<std::string> dirNames(kMaxDirEntries);
    int dirCount = 0;
    const int fileCount = SysPath::GetFilesByDir(directory.c_str(), fileNames.data(), kMaxDirEntries,
                                                 dirNames.data(), kMaxDirEntries, &dirCount);
    // A folder that cannot be listed holds no packages.
    fileNames.resize(static_cast<size_t>(std::max(fileCount, 0)));
    dirNames.resize(static_cast<size_t>(std::clamp(dirCount, 0, kMaxDirEntries)));
    // Name order, so which of two clashing packages stays does not depend
    // on the file system.
    std::sort(fileNames.begin(), fileNames.end());
    std::sort(dirNames.begin(), dirNames.end());

    for (const std::string& fileName : fileNames) {
        if (!EndsWithPak(fileName)) continue;
        std::string path = directory;
        SysPath::Down(path, fileName.c_str());
        if (!ParsePackageFile(path.c_str())) return false;
    }
    for (const std::string& dirName : dirNames) {
        std::string path = directory;
        SysPath::Down(path, dirName.c_str());
        if (!RecursivePackageFile(path)) return false;
    }
    return true;
}

bool PackageAnalyser::ParsePackageFile(const char* pszPath) {
    if (!pszPath) return Fail("no path");
    struct stat info {};
    bool ok = false;
    XMemFile file;
    // Only a regular file is read; a missing path or a folder fails here.
    if (::stat(pszPath, &info) != 0 || !S_ISREG(info.st_mode)) {
        Fail("not a readable file");
    } else if (static_cast<uint64_t>(info.st_size) > INT32_MAX) {
        // Packages are read whole, through a stream whose sizes are 32-bit.
        Fail("larger than 2 GiB");
    } else if (!file.LoadFromFile(pszPath)) {
        Fail("cannot be read");
    } else {
        ok = ParsePackageBytes(file.GetData(), file.GetFileSize());
    }
    if (!ok) {
        // The package's path goes in front of the reason, as in "<path>: unknown version", and the
        // path is kept in m_failedPackage.
        m_lastError = std::string(pszPath) + ": " + m_lastError;
        m_failedPackage = pszPath;
    }
    return ok;
}

bool PackageAnalyser::ParsePackageFile(const void* pMemory, uint32_t nLength) {
    // Bytes given in memory fail without any path being added to the reason.
    if (!pMemory) return Fail("no bytes");
    return ParsePackageBytes(static_cast<const unsigned char*>(pMemory), nLength);
}

bool PackageAnalyser::Fail(const char* reason) {
    m_lastError = reason;
    return false;
}

bool PackageAnalyser::ParsePackageBytes(const unsigned char* bytes, uint64_t length) {
    const uint32_t headerLength = DataFileHeader::GetLength();
    if (length < headerLength) return Fail("shorter than its header");
    XMemFileReadOnly headerStream(bytes, headerLength);
    DataFileHeader header;
    headerStream >> header;
    if (header.fourcc != DataFileHeader::kScriptPackageFourcc) return Fail("not a script package");
    if (header.version != DataFileHeader::kVersion) return Fail("unknown version");
    // Every size is checked against the bytes present before it is used.
    if (header.packedIndexSize > length - headerLength) return Fail("index runs past the file");
    // indexSize is bounded before anything is allocated, both outright and by what packedIndexSize
    // can inflate to.
    if (header.indexSize > kMaxPlainSize ||
        header.indexSize > sealed::MaxInflatedSize(header.packedIndexSize))
        return Fail("index size out of bounds");
    // Every record takes at least 16 bytes, so an index of 1600 bytes holds at most 100 records.
    if (header.fileCount > header.indexSize / kMinRecordBytes) return Fail("more records than the index holds");

    // Decryption works in place, so the packed index is first copied out of the caller's bytes.
    std::vector<unsigned char> packed(bytes + headerLength, bytes + headerLength + header.packedIndexSize);
    DataEncrypt::DecryptDataAsWow(packed.data(), header.packedIndexSize, ScriptPackageKey());
    // The buffer has at least one byte, so it is real even for an empty index.
    std::vector<unsigned char> index(std::max<uint32_t>(header.indexSize, 1));
    // The index must inflate to exactly indexSize bytes; any other length fails the package.
    if (!sealed::InflateExactly(packed.data(), header.packedIndexSize, index.data(), header.indexSize,
                                header.indexSize))
        return Fail("index does not inflate to its size");
    // Frees the packed copy before the records are read.
    packed = std::vector<unsigned char>();

    // 64-bit arithmetic keeps offset plus size from wrapping. dataSize is at least zero because
    // packedIndexSize fits in what follows the header.
    const uint64_t dataOffset = uint64_t(headerLength) + header.packedIndexSize;
    const uint64_t dataSize = length - dataOffset;
    // This is the slot the package's data area will take in m_buffs once it is pushed at the end.
    const uint32_t packageIndex = static_cast<uint32_t>(m_buffs.size());
    std::vector<FileNode> nodes;
    nodes.reserve(header.fileCount);
    XMemFileReadOnly indexStream(index.data(), header.indexSize);
    // Every record is read and checked before any goes into the tree, so a bad record leaves the
    // tree as it was.
    for (uint32_t i = 0; i < header.fileCount; ++i) {
        ScriptFileHeader record;
        if (const char* reason = ReadRecord(indexStream, record)) return Fail(reason);
        // Each body must lie inside the data area: with dataSize 1000, an offset of 900 and a
        // packed size of 200 fail.
        if (uint64_t(record.offset) + record.packedSize > dataSize) return Fail("body lies outside the data area");
        if (record.size > kMaxPlainSize || record.size > sealed::MaxInflatedSize(record.packedSize))
            return Fail("script size out of bounds");
        FileNode node;
        node.name = std::move(record.name);
        node.packageIndex = packageIndex;
        node.offset = record.offset;
        node.packedSize = record.packedSize;
        node.size = record.size;
        nodes.push_back(std::move(node));
    }

    // All or nothing: a path that is taken undoes this package's insertions,
    // so the tree never names a package whose data area is not kept.
    std::vector<std::pair<DirNode*, std::string>> inserted;
    for (FileNode& node : nodes) {
        const std::string fullName = node.name;
        std::string fileName = node.name;
        // Folders are created along the path, and the node keeps only the last part of its name as
        // its key.
        DirNode* dir = Descend<DirNode>(this, fileName, true);
        node.name = fileName;
        // A name already in that folder, whether from an earlier package or from this one, fails
        // the package and erases the files this package placed.
        if (!dir->files.emplace(fileName, node).second) {
            for (const auto& placed : inserted) placed.first->files.erase(placed.second);
            m_lastError = "script path found twice: " + fullName;
            return false;
        }
        inserted.emplace_back(dir, fileName);
    }

    FileBuff buff;
    buff.size = static_cast<uint32_t>(dataSize);
    // Only the data area is kept, in a buffer of at least one byte. The nodes reach it through
    // packageIndex and offset.
    buff.data.reset(new unsigned char[std::max<uint64_t>(dataSize, 1)]);
    if (dataSize > 0) std::memcpy(buff.data.get(), bytes + dataOffset, dataSize);
    m_buffs.push_back(std::move(buff));
    return true;
}

// Parses the bytes into a throwaway analyser and unseals every script, so a package passes only
// when each body decrypts and inflates to its size. The reason goes to why when one is given.
bool PackageAnalyser::CheckPackage(const void* bytes, uint64_t length, std::string* why) {
    std::string reason;
    PackageAnalyser package;
    if (!bytes || length > INT32_MAX) {
        reason = "no package of at most 2 GiB";
    } else if (!package.ParsePackageFile(bytes, static_cast<uint32_t>(length))) {
        reason = package.GetLastError();
    } else {
        std::vector<unsigned char> buffer;
        auto walk = [&](const DirNode& dir, const std::string& path, auto& self) -> bool {
            for (const auto& file : dir.files) {
                const FileNode& node = file.second;
                // The buffer gets at least one byte, because a null buffer would be taken as a
                // size query, even for an empty script.
                buffer.resize(std::max<uint32_t>(node.size, 1));
                // A capacity equal to the script's size takes the unsealing path rather than the
                // size query.
                uint32_t capacity = node.size;
                if (!package.GetFileBuffByNode(node, buffer.data(), capacity)) {
                    reason = "script " + path + file.first + " does not unseal to its " +
                             std::to_string(node.size) + " bytes";
                    return false;
                }
            }
            for (const auto& sub : dir.subDirs)
                if (!self(sub.second, path + sub.first + "/", self)) return false;
            return true;
        };
        // The generic lambda receives itself so that it can recurse into subfolders.
        if (walk(package, "", walk)) return true;
    }
    if (why) *why = reason;
    return false;
}

// Adds the node under dir at its path, creating folders as needed. It answers false when the name
// is taken and leaves the existing node in place.
bool PackageAnalyser::InsertFileNode(DirNode& dir, FileNode node) {
    std::string fileName = node.name;
    DirNode* target = Descend<DirNode>(&dir, fileName, true);
    node.name = fileName;
    return target->files.emplace(fileName, std::move(node)).second;
}

// Takes off one leading "../", then one leading "/" and one trailing "/": "../scripts/" becomes
// "scripts", and "//a" becomes "/a".
std::string PackageAnalyser::NormalisePath(const std::string& path) {
    std::string out = path;
    if (out.compare(0, 3, "../") == 0) out.erase(0, 3);
    if (!out.empty() && out[0] == '/') out.erase(0, 1);
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

// Copies the node found; answers false when a folder on the way or the file itself is missing.
bool PackageAnalyser::FindFileNode(const std::string& path, const DirNode& dir, FileNode& out) {
    std::string fileName = path;
    const DirNode* target = Descend<const DirNode>(&dir, fileName, false);
    if (!target) return false;
    const auto found = target->files.find(fileName);
    if (found == target->files.end()) return false;
    out = found->second;
    return true;
}

bool PackageAnalyser::FindDirNode(const std::string& path, const DirNode& dir, DirNode& out) {
    std::string dirName = path;
    const DirNode* target = Descend<const DirNode>(&dir, dirName, false);
    if (!target) return false;
    const auto found = target->subDirs.find(dirName);
    if (found == target->subDirs.end()) return false;
    out = found->second;
    return true;
}

// An empty path, or one that normalises to empty such as "/", is the root itself.
const DirNode* PackageAnalyser::LookupDir(const std::string& path) const {
    std::string dirName = NormalisePath(path);
    if (dirName.empty()) return this;
    const DirNode* target = Descend<const DirNode>(this, dirName, false);
    if (!target) return nullptr;
    const auto found = target->subDirs.find(dirName);
    return found == target->subDirs.end() ? nullptr : &found->second;
}

const FileNode* PackageAnalyser::LookupFile(const std::string& path) const {
    std::string fileName = path;
    const DirNode* target = Descend<const DirNode>(this, fileName, false);
    if (!target) return nullptr;
    const auto found = target->files.find(fileName);
    return found == target->files.end() ? nullptr : &found->second;
}

bool PackageAnalyser::GetDirNode(const std::string& path, DirNode& out) const {
    const DirNode* dir = LookupDir(path);
    if (!dir) return false;
    out = *dir;
    return true;
}

bool PackageAnalyser::GetFileNode(const std::string& path, FileNode& out) const {
    const FileNode* file = LookupFile(path);
    if (!file) return false;
    out = *file;
    return true;
}

// A null path finds nothing; otherwise this is a lookup followed by the node's size protocol.
bool PackageAnalyser::GetFileBuff(const char* pszPath, void* pBuffer, uint32_t& size) const {
    if (!pszPath) return false;
    const FileNode* node = LookupFile(pszPath);
    return node && GetFileBuffByNode(*node, pBuffer, size);
}

// A null buffer, or one smaller than the script, stores the script's size and answers false: a
// size of 512 for a 900-byte script becomes 900.
bool PackageAnalyser::GetFileBuffByNode(const FileNode& node, void* pBuffer, uint32_t& size) const {
    if (!pBuffer || size < node.size) {
        size = node.size;
        return false;
    }
    // A node may come from a caller rather than from this tree.
    if (node.packageIndex >= m_buffs.size()) return false;
    const FileBuff& buff = m_buffs[node.packageIndex];
    // The body range is checked against the kept data area, since the node may have been built
    // elsewhere.
    if (uint64_t(node.offset) + node.packedSize > buff.size) return false;

    // The body is copied because decryption works in place, and the data area stays sealed for
    // later reads.
    std::vector<unsigned char> body(buff.data.get() + node.offset,
                                    buff.data.get() + node.offset + node.packedSize);
    DataEncrypt::DecryptDataAsWow(body.data(), node.packedSize, ScriptPackageKey());
    // Succeeds only when the body inflates to exactly node.size bytes.
    return sealed::InflateExactly(body.data(), node.packedSize, pBuffer, size, node.size);
}

// Sums the kept data areas, which hold the packed bodies, not the scripts' unpacked sizes.
uint64_t PackageAnalyser::GetDataAreaBytes() const {
    uint64_t total = 0;
    for (const FileBuff& buff : m_buffs) total += buff.size;
    return total;
}

}  // namespace kite
