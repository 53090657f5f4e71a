#include "scripting/lua/lua_helper/SealedData.h"

#include <zlib.h>

namespace kite {
namespace sealed {

bool InflateExactly(const void* src, uint32_t srcLength, void* dst, uint32_t capacity,
                    uint32_t expected) {
    if (!src || expected > capacity) return false;
    // zlib refuses a null output pointer even when nothing is to be written.
    unsigned char spare = 0;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(src));
    stream.avail_in = srcLength;
    stream.next_out = dst ? static_cast<Bytef*>(dst) : &spare;
    stream.avail_out = dst ? capacity : 0;
    int ret;
    do {
        ret = inflate(&stream, Z_NO_FLUSH);
    } while (ret == Z_OK);
    const bool ended = ret == Z_STREAM_END;
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    // DataDeflate::Inflate would accept a stream that stops short of the
    // size the header promised; the reader would then run past real text.
    return ended && produced == expected;
}

}  // namespace sealed
}  // namespace kite
