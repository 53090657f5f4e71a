// DataDeflate over zlib's stream interface.
#include "kite/common/DataDeflate.h"

#include <zlib.h>

namespace kite {

int DataDeflate::Deflate(void* dst, unsigned int dstCapacity, const void* src,
                         unsigned int srcLength) {
    if (!dst || (!src && srcLength > 0)) return -1;
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) return -1;

    stream.next_in = static_cast<Bytef*>(const_cast<void*>(src));
    stream.avail_in = srcLength;
    stream.next_out = static_cast<Bytef*>(dst);
    stream.avail_out = dstCapacity;

    // Older zlib answers Z_BUF_ERROR to a no-flush call without input, so
    // the empty source goes straight to the finish.
    if ((srcLength > 0 && deflate(&stream, Z_NO_FLUSH) != Z_OK) || stream.avail_in != 0 ||
        deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        deflateEnd(&stream);
        return -1;
    }
    const int length = static_cast<int>(dstCapacity - stream.avail_out);
    if (deflateEnd(&stream) != Z_OK) return -1;
    return length;
}

int DataDeflate::Inflate(const void* src, unsigned int srcLength, void* dst,
                         unsigned int dstCapacity) {
    if (!src || !dst) return -1;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return -1;

    stream.next_in = static_cast<Bytef*>(const_cast<void*>(src));
    stream.avail_in = srcLength;
    stream.next_out = static_cast<Bytef*>(dst);
    stream.avail_out = dstCapacity;

    // Z_OK means progress was made, so the loop ends: once the output is
    // full or the input used up without the end marker, zlib answers
    // Z_BUF_ERROR, which fails like damage does.
    int ret;
    do {
        ret = inflate(&stream, Z_NO_FLUSH);
    } while (ret == Z_OK);

    if (inflateEnd(&stream) != Z_OK || ret != Z_STREAM_END) return -1;
    return static_cast<int>(dstCapacity);
}

}  // namespace kite
