// Small encoded pictures made in memory for the decoding tests, with the
// full libpng and libjpeg writers so that every colour type, bit depth and
// colour space the decoder must handle (or refuse) can be produced.
#pragma once

#include <cstdint>
#include <vector>

namespace kite {
namespace test {

using Bytes = std::vector<uint8_t>;

// `colorType` is a PNG_COLOR_TYPE_* (0 grey, 2 RGB, 3 palette, 4 grey with
// alpha, 6 RGBA); `samples` are row after row as the file stores them
// (16-bit big-endian). Palette pictures take RGB triples and the alpha of
// the first entries.
Bytes PngBytes(int width, int height, int colorType, int bitDepth, const Bytes& samples,
               const Bytes& palette = {}, const Bytes& paletteAlpha = {});

enum class JpegSpace { kRGB, kGrey, kCMYK };
// `samples` hold 3, 1 or 4 bytes a pixel by space; quality 100.
Bytes JpegBytes(int width, int height, JpegSpace space, const Bytes& samples);
// A picture of one colour (grey uses the first component).
Bytes UniformJpeg(int width, int height, JpegSpace space, std::vector<uint8_t> pixel);

}  // namespace test
}  // namespace kite
