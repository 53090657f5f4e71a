// The update server's difference list, as the loading flow reads the reply
// (a file header, then records sealed with the engine's cipher and
// deflated), in both formats: 1 (name, size, order) and 2 (the list's tag
// and a digest per record). Seeds: lists written by kite_packtool
// difflist-write (build time) and hostile headers made here. Properties:
// a list read whole names only resources inside the game's roots ("/"
// first, no ".." segment, no zero byte), with digests of at most 32
// characters; a refused list yields no record at all.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "kite/common/DataFileHeader.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/LoadingFileInfo.h"

namespace {

void Quiet(int, const char*, void*) {}

bool InsideRoots(const std::string& name) {
    if (name.empty() || name[0] != '/' || name.find('\0') != std::string::npos) return false;
    return ("/" + name + "/").find("/../") == std::string::npos;
}

// A header alone: the counts and sizes given, no body.
std::string Header(uint32_t count, uint32_t stored, uint32_t plain) {
    std::string b(kite::DataFileHeader::GetLength() + 16, '\0');
    kite::DataFileHeader header;
    header.fourcc = 0x56544141;
    header.fileCount = count;
    header.packedIndexSize = stored;
    header.indexSize = plain;
    std::memcpy(&b[0], &header, kite::DataFileHeader::GetLength());  // little-endian, unpadded
    return b;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("count-without-body", Header(1000, 0, 0));
    seeds.Add("plain-size-past-the-ratio", Header(1, 16, 0xFFFFFFFFu));
    seeds.Add("stored-past-the-reply", Header(1, 0xFFFFFF00u, 64));
    seeds.Add("short", "AATV");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        kite::CCSetLogObserver(&Quiet, nullptr);
        return true;
    }();
    (void)quiet;
    for (int version : {1, 2}) {
        std::vector<kite::LoadingFileInfo> entries;
        uint32_t fileSize = 0;
        const auto read = kite::CCLoadingManager::ReadDiffList(data, static_cast<uint32_t>(size), version, &fileSize,
                                                               &entries);
        if (read != kite::CCLoadingManager::kDiffRead) {
            KITE_FUZZ_CHECK(entries.empty());
            continue;
        }
        for (const kite::LoadingFileInfo& entry : entries) {
            KITE_FUZZ_CHECK(InsideRoots(entry.name));
            KITE_FUZZ_CHECK(entry.md5.size() <= 32);
        }
    }
    return 0;
}
