// DataFileHeader: the 20-byte header of the client's enciphered containers
// (script packages, the update's difference list). Little-endian on disk:
//
//   offset  0  fourcc            i32   kind of container ("ADFS" for packages)
//   offset  4  version           u32   1
//   offset  8  file count        u32   records in the index
//   offset 12  packed index size u32   bytes of the sealed index after the header
//   offset 16  index size        u32   bytes of the index once inflated
//
// The sealed index follows at offset 20; what comes after it belongs to the
// container kind. Every field is hostile until checked against the file.
#pragma once

#include <cstdint>

#include "kite/common/OrvikXFile.h"

namespace kite {

struct DataFileHeader {
    // "ADFS" in file order.
    static constexpr int32_t kScriptPackageFourcc = 0x53464441;
    static constexpr uint32_t kVersion = 1;

    static constexpr uint32_t GetLength() { return 20; }

    int32_t fourcc = 0;
    uint32_t version = 0;
    uint32_t fileCount = 0;
    uint32_t packedIndexSize = 0;
    uint32_t indexSize = 0;
};

inline XReadStream& operator>>(XReadStream& stream, DataFileHeader& header) {
    return stream >> header.fourcc >> header.version >> header.fileCount >> header.packedIndexSize >>
           header.indexSize;
}

inline XWriteStream& operator<<(XWriteStream& stream, const DataFileHeader& header) {
    stream.Write(&header.fourcc, 4);
    stream.Write(&header.version, 4);
    stream.Write(&header.fileCount, 4);
    stream.Write(&header.packedIndexSize, 4);
    stream.Write(&header.indexSize, 4);
    return stream;
}

}  // namespace kite
