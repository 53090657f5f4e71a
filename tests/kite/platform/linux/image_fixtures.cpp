/*
 * Encodes PNG and JPEG pictures into in-memory byte vectors with libpng and libjpeg. PngBytes
 * sends libpng's output through AppendPng into a vector. It declares the header and, for palette
 * pictures, the PLTE and tRNS chunks, then writes each row at a stride derived from Channels and
 * the bit depth. JpegBytes compresses into a buffer that libjpeg allocates, at quality 100, then
 * copies it into a vector and frees it. UniformJpeg repeats one pixel over the whole picture and
 * hands the samples to JpegBytes. A libpng error aborts the process instead of returning.
 */
#include "tests/kite/platform/linux/image_fixtures.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// clang-format off
#include <jpeglib.h>
// clang-format on

namespace kite {
namespace test {

namespace {

// libpng write callback: the io pointer is the Bytes given to png_set_write_fn, so each chunk of
// encoded output is appended in the order libpng produces it.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Samples per pixel for a PNG colour type. A palette pixel is one index sample, and any type not
// listed, such as RGBA, counts as 4.
int Channels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

}  // namespace

Bytes PngBytes(int width, int height, int colorType, int bitDepth, const Bytes& samples,
               const Bytes& palette, const Bytes& paletteAlpha) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps back here on any error after this point, so this must come before the other
    // libpng calls; the structs are freed before aborting.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::abort();  // a fixture that cannot be written is a broken test
    }
    // No flush callback is given, so the output goes only through AppendPng.
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> colors;
        // Only whole triples become colours; for example 7 palette bytes give 2 entries and the
        // last byte is ignored.
        for (size_t i = 0; i + 2 < palette.size(); i += 3)
            colors.push_back({palette[i], palette[i + 1], palette[i + 2]});
        png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
        if (!paletteAlpha.empty())
            png_set_tRNS(png, info, const_cast<png_bytep>(paletteAlpha.data()),
                         static_cast<int>(paletteAlpha.size()), nullptr);
    }
    png_write_info(png, info);
    // Bytes per row; for example width 3, RGB, 16 bits gives 3 * 3 * 2 = 18.
    const size_t stride =
        static_cast<size_t>(width) * Channels(colorType) * (bitDepth / 8);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(samples.data() + y * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes JpegBytes(int width, int height, JpegSpace space, const Bytes& samples) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // libjpeg's standard error manager, which ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows `buffer` itself; `size` holds the final length once compression
    // finishes.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = space == JpegSpace::kRGB ? 3 : space == JpegSpace::kGrey ? 1 : 4;
    cinfo.in_color_space = space == JpegSpace::kRGB    ? JCS_RGB
                           : space == JpegSpace::kGrey ? JCS_GRAYSCALE
                                                       : JCS_CMYK;
    // Must follow in_color_space, because jpeg_set_defaults derives its settings from it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(width) * cinfo.input_components;
    // One scanline a call; next_scanline advances after each write, which picks the next row of
    // `samples`.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(samples.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied out first, because libjpeg allocated the buffer with malloc and it must
    // be released with free.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes UniformJpeg(int width, int height, JpegSpace space, std::vector<uint8_t> pixel) {
    const size_t channels = space == JpegSpace::kRGB ? 3 : space == JpegSpace::kGrey ? 1 : 4;
    // Extra components are dropped and missing ones become 0; for example {10, 20, 30} with kGrey
    // leaves {10}.
    pixel.resize(channels);
    Bytes samples;
    for (int i = 0; i < width * height; ++i) samples.insert(samples.end(), pixel.begin(), pixel.end());
    return JpegBytes(width, height, space, samples);
}

}  // namespace test
}  // namespace kite
