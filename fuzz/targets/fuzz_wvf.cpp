// The update server's version list (.wvf), read from a file as the version
// packs read it, and from memory as a downloaded reply is checked before it
// is stored. Seeds: lists written by kite_packtool (fuzz/CMakeLists.txt).
// Properties: a valid list answers every entry's own hash with the version
// of the first entry of that hash, and keeps no name that leaves the root;
// the bytes read from memory give the list the file gave; a reply read
// exactly is valid only when the lenient read is and nothing follows the
// list's end.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "fuzz/fuzz_target.h"
#include "kite/resource/pathtool.h"
#include "kite/resource/remoteversionreader.h"

namespace {

void Put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// A list of one named entry whose slot holds `name` as it is (the list
// writer refuses a name that fills its slot), with the hashes of the whole
// name and version 1.
std::string OneSlotList(const std::string& name) {
    std::string bytes("WVF\0", 4);
    bytes.resize(kite::RemoteVersionReader::kHeaderSize - 8, '\0');
    Put32(bytes, 1);
    Put32(bytes, 1);
    const kite::PathHashInfo hash = kite::PathTool::GetPathHashInfo(name);
    Put32(bytes, hash.hash0);
    Put32(bytes, hash.hash1);
    Put32(bytes, hash.hash2);
    Put32(bytes, 1);
    std::string slot = name;
    slot.resize(kite::RemoteVersionReader::kNameSize, '\0');
    return bytes + slot;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    // A name filling its 256-byte slot was judged whole, where it stays
    // inside, and let through, while the 255 bytes the record kept,
    // "/aaa.../../..", climb out.
    seeds.Add("finding-full-slot-climbs-once-cut", OneSlotList("/" + std::string(248, 'a') + "/../..x"));
}

namespace {

bool SameEntries(const std::vector<kite::RealPathInfo>& a, const std::vector<kite::RealPathInfo>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].hash != b[i].hash || a[i].version != b[i].version || std::strcmp(a[i].path, b[i].path) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        kite::fuzz::WriteScratchFile("list.wvf", std::string(reinterpret_cast<const char*>(data), size));
    kite::RemoteVersionReader reader(path);
    const kite::RemoteVersionReader fromMemory(data, size, "list", kite::RemoteVersionReader::kTailAllowed);
    const kite::RemoteVersionReader exact(data, size, "list", kite::RemoteVersionReader::kExact);
    KITE_FUZZ_CHECK(fromMemory.IsDataValid() == reader.IsDataValid());
    KITE_FUZZ_CHECK(!exact.IsDataValid() || reader.IsDataValid());
    std::vector<kite::RealPathInfo> entries;
    if (!reader.GetAllFileInfo(entries)) {
        KITE_FUZZ_CHECK(!reader.IsDataValid());
        return 0;
    }
    std::vector<kite::RealPathInfo> again;
    KITE_FUZZ_CHECK(fromMemory.GetAllFileInfo(again) && SameEntries(entries, again));
    if (exact.IsDataValid()) {
        const size_t slot = kite::RemoteVersionReader::kEntrySize +
                            (reader.IsContainFileName() ? kite::RemoteVersionReader::kNameSize : 0);
        int32_t count = 0;
        std::memcpy(&count, data + 72, 4);
        KITE_FUZZ_CHECK(size == kite::RemoteVersionReader::kHeaderSize + (count > 0 ? size_t(count) : 0) * slot);
    }
    std::map<kite::PathHashInfo, int> first;
    for (const kite::RealPathInfo& e : entries) {
        if (reader.IsContainFileName())
            KITE_FUZZ_CHECK(!kite::PathTool::NameLeavesRoot(std::string(e.path, strnlen(e.path, sizeof e.path))));
        first.emplace(e.hash, e.version);
    }
    for (const kite::RealPathInfo& e : entries) {
        int version = -1;
        KITE_FUZZ_CHECK(reader.QueryVersion(e, version));
        KITE_FUZZ_CHECK(version == first[e.hash]);
    }
    return 0;
}
