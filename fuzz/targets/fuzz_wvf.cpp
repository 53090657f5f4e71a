// The update server's version list (.wvf), read from a file as the version
// packs read it. Seeds: lists written by kite_packtool (fuzz/CMakeLists.txt).
// Properties: a valid list answers every entry's own hash with the version
// of the first entry of that hash, and keeps no name that leaves the root.
#include <cstring>
#include <map>

#include "fuzz/fuzz_target.h"
#include "kite/resource/pathtool.h"
#include "kite/resource/remoteversionreader.h"

void KiteFuzzSeeds(kite::fuzz::Seeds&) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        kite::fuzz::WriteScratchFile("list.wvf", std::string(reinterpret_cast<const char*>(data), size));
    kite::RemoteVersionReader reader(path);
    std::vector<kite::RealPathInfo> entries;
    if (!reader.GetAllFileInfo(entries)) {
        KITE_FUZZ_CHECK(!reader.IsDataValid());
        return 0;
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
