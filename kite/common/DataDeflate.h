// DataDeflate: whole-buffer zlib compression between buffers the caller
// owns and sizes. Every caller knows the uncompressed size from a header of
// its own, so nothing here allocates beyond zlib's state.
//
// Mind the argument order: Deflate takes the destination first, Inflate the
// source first.
#pragma once

namespace kite {

class DataDeflate {
public:
    // Compresses at level 1 (fastest). Answers the compressed length, or -1
    // when zlib fails or the destination is too small.
    static int Deflate(void* dst, unsigned int dstCapacity, const void* src, unsigned int srcLength);

    // Inflates a zlib stream (no gzip). Answers dstCapacity when the stream
    // ends inside the destination, -1 when it needs more room, is damaged or
    // ends before its end marker.
    static int Inflate(const void* src, unsigned int srcLength, void* dst, unsigned int dstCapacity);
};

}  // namespace kite
