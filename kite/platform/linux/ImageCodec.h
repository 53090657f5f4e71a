// ImageCodec: the PNG and JPEG codecs beneath CCImage (libpng's simplified
// API, libjpeg), the pixel passes the image needs (premultiply, bilinear
// scaling) and the atomic file write. Private to the platform layer and its
// tests.
//
// Decoding gives straight (not premultiplied) 8-bit RGBA and says whether
// the picture had an alpha channel: RGBA, grey with alpha, or a palette or
// colour picture with a transparent colour. Every JPEG is opaque; a grey
// JPEG comes out with R = G = B. Sides above 65,535 pixels are refused, as
// CCImage keeps its size in 16 bits. Nothing here logs; callers decide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kite {

struct DecodedPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
    // width * height * 4 bytes, straight RGBA, alpha 255 without alpha.
    std::unique_ptr<uint8_t[]> pixels;
};

enum class PictureKind { kUnknown, kPng, kJpeg };

// Largest side CCImage can hold.
constexpr uint32_t kMaxPictureSide = 65535;

// By the signature at the start of the data.
PictureKind SniffPicture(const uint8_t* data, size_t length);

// False for unknown, damaged or truncated data, CMYK JPEGs and pictures too
// large; *out is then empty.
bool DecodePicture(const uint8_t* data, size_t length, DecodedPicture* out);

// One byte a pixel: the red of a picture as drawn onto an empty bitmap
// (premultiplied where the picture has alpha).
struct RedPlane {
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels;
};
// What the csprite merge needs of its alpha picture, at a quarter of the
// memory of a full decode. False as DecodePicture is.
bool DecodeRedPlane(const uint8_t* data, size_t length, RedPlane* out);

// `pixels` are straight RGBA (alpha) or RGB, tightly packed.
bool EncodePng(const uint8_t* pixels, uint32_t width, uint32_t height, bool alpha,
               std::vector<uint8_t>* out);
// `rgb` tightly packed; quality 1..100.
bool EncodeJpeg(const uint8_t* rgb, uint32_t width, uint32_t height, int quality,
                std::vector<uint8_t>* out);

// Writes to a temporary file beside `path` and renames it over the target,
// so a reader never sees half a file; on failure the temporary is removed
// and the target is untouched.
bool WriteFileAtomically(const std::string& path, const void* bytes, size_t length);

// colour = round(colour * alpha / 255) for `count` RGBA pixels.
void PremultiplyRGBA(uint8_t* pixels, size_t count);
// The inverse into straight colour: round(colour * 255 / alpha), at most
// 255, and 0 where alpha is 0.
void UnpremultiplyRGBA(uint8_t* pixels, size_t count);

// Resamples an RGBA picture to another size with pixel centres aligned and
// edges clamped; equal sizes copy.
void ScaleRGBABilinear(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                       uint32_t dstWidth, uint32_t dstHeight);
// The same for a picture of one byte a pixel.
void ScalePlaneBilinear(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                        uint32_t dstWidth, uint32_t dstHeight);

}  // namespace kite
