// Helpers shared by the script-package reader and the cookie files: both
// store zlib streams enciphered with a fixed key and say in a header how many
// bytes the stream inflates to. Those numbers are hostile until checked, so
// the reader bounds them by what the stream can yield before allocating, and
// accepts a stream only when it ends having produced exactly the stated size.
#pragma once

#include <cstdint>

namespace kite {
namespace sealed {

// Deflate's best ratio is about 1032:1; anything claiming more than this
// from `packed` bytes is a lie told to make the reader allocate.
constexpr uint64_t MaxInflatedSize(uint64_t packed) { return packed * 1032 + 64; }

// Inflates one zlib stream into dst (room for `capacity` bytes). True only
// when the stream ends and exactly `expected` bytes came out; a capacity of 0
// with a null dst is fine for an empty stream.
bool InflateExactly(const void* src, uint32_t srcLength, void* dst, uint32_t capacity,
                    uint32_t expected);

}  // namespace sealed
}  // namespace kite
