// PNG through libpng's simplified API, JPEG through libjpeg with its errors
// turned into a false result instead of the library's exit().
#include "kite/platform/linux/ImageCodec.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h needs FILE and size_t declared first, jerror.h needs jpeglib.h.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace kite {

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::unique_ptr<uint8_t[]> AllocatePixels(uint32_t width, uint32_t height) {
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
}

bool DecodePng(const uint8_t* data, size_t length, DecodedPicture* out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, length)) return false;
    if (image.width == 0 || image.height == 0 || image.width > kMaxPictureSide ||
        image.height > kMaxPictureSide) {
        png_image_free(&image);
        return false;
    }
    // A transparent colour (tRNS) sets the alpha flag as well.
    out->hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    // Without it a 16-bit file lacking a gamma chunk is taken as linear
    // light and brightened on the way to 8 bits; the engine wants the plain
    // reduction.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    out->pixels = AllocatePixels(image.width, image.height);
    if (!out->pixels) {
        png_image_free(&image);
        return false;
    }
    const bool ok = png_image_finish_read(&image, nullptr, out->pixels.get(), 0, nullptr) != 0;
    png_image_free(&image);
    if (!ok) return false;
    out->width = image.width;
    out->height = image.height;
    return true;
}

struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool truncated;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// libjpeg only warns about data that ends early and fills the rest with
// grey; a truncated file must fail like any other damage.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegError*>(cinfo->err)->truncated = true;
}

void JpegOutputMessage(j_common_ptr) {}

void InstallJpegErrors(JpegError* err) {
    jpeg_std_error(&err->pub);
    err->pub.error_exit = JpegErrorExit;
    err->pub.emit_message = JpegEmitMessage;
    err->pub.output_message = JpegOutputMessage;
    err->truncated = false;
}

// A header this decoder can turn into pixels: CMYK and YCCK (Adobe) have no
// conversion to RGB here, and the sides are bounded.
bool JpegReadable(const jpeg_decompress_struct& cinfo) {
    const J_COLOR_SPACE space = cinfo.jpeg_color_space;
    return (space == JCS_GRAYSCALE || space == JCS_YCbCr || space == JCS_RGB) &&
           cinfo.image_width <= kMaxPictureSide && cinfo.image_height <= kMaxPictureSide;
}

// A Huffman-coded scan spends at least one bit on every 8x8 block of every
// component (its DC code), so data shorter than that is cut short for sure.
// Checked before the pixels are allocated: libjpeg would otherwise fill a
// picture of any size the header claims, from a file of a few hundred bytes.
// (Arithmetic coding has no such floor; it is left to the decode.)
bool JpegDataCanHoldBlocks(const jpeg_decompress_struct& cinfo, size_t length) {
    if (cinfo.arith_code) return true;
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks += static_cast<uint64_t>(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
    return blocks <= static_cast<uint64_t>(length) * 8;
}

// Nothing with a destructor lives in this frame: longjmp would skip it.
bool DecodeJpeg(const uint8_t* data, size_t length, DecodedPicture* out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    InstallJpegErrors(&err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&cinfo, TRUE);
    if (!JpegReadable(cinfo) || !JpegDataCanHoldBlocks(cinfo, length)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Straight into the four-byte layout; the filler byte is 255.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    out->pixels = AllocatePixels(cinfo.output_width, cinfo.output_height);
    if (!out->pixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const size_t stride = static_cast<size_t>(cinfo.output_width) * 4;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION left = cinfo.output_height - cinfo.output_scanline;
        const JDIMENSION count = left < 16 ? left : 16;
        for (JDIMENSION r = 0; r < count; ++r)
            rows[r] = out->pixels.get() + (cinfo.output_scanline + r) * stride;
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);
    return !err.truncated;
}

// Row by row into the plane, so that no full RGB picture is ever held; a
// grey JPEG is read as grey, which is what its red would be.
bool DecodeJpegRed(const uint8_t* data, size_t length, RedPlane* out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    InstallJpegErrors(&err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&cinfo, TRUE);
    const J_COLOR_SPACE space = cinfo.jpeg_color_space;
    if (!JpegReadable(cinfo) || !JpegDataCanHoldBlocks(cinfo, length)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool grey = space == JCS_GRAYSCALE;
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const JDIMENSION width = cinfo.output_width;
    out->pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(width) * cinfo.output_height]);
    if (!out->pixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // From libjpeg's own pool, freed with the decompressor even on a jump.
    JSAMPARRAY scratch = grey ? nullptr
                              : (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                           JPOOL_IMAGE, width * 3, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* row = out->pixels.get() + static_cast<size_t>(cinfo.output_scanline) * width;
        if (grey) {
            jpeg_read_scanlines(&cinfo, &row, 1);
            continue;
        }
        jpeg_read_scanlines(&cinfo, scratch, 1);
        for (JDIMENSION x = 0; x < width; ++x) row[x] = scratch[0][3 * x];
    }
    jpeg_finish_decompress(&cinfo);
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);
    return !err.truncated;
}

struct JpegMemory {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

bool EncodeJpegInto(const uint8_t* rgb, uint32_t width, uint32_t height, int quality,
                    JpegMemory* memory) {
    jpeg_compress_struct cinfo;
    JpegError err;
    InstallJpegErrors(&err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &memory->buffer, &memory->size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb) + cinfo.next_scanline * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

PictureKind SniffPicture(const uint8_t* data, size_t length) {
    if (!data) return PictureKind::kUnknown;
    if (length >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0)
        return PictureKind::kPng;
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return PictureKind::kJpeg;
    return PictureKind::kUnknown;
}

bool DecodePicture(const uint8_t* data, size_t length, DecodedPicture* out) {
    *out = DecodedPicture();
    bool ok = false;
    switch (SniffPicture(data, length)) {
        case PictureKind::kPng:
            ok = DecodePng(data, length, out);
            break;
        case PictureKind::kJpeg:
            ok = DecodeJpeg(data, length, out);
            out->hasAlpha = false;
            break;
        case PictureKind::kUnknown:
            break;
    }
    if (!ok) *out = DecodedPicture();
    return ok;
}

bool DecodeRedPlane(const uint8_t* data, size_t length, RedPlane* out) {
    *out = RedPlane();
    if (SniffPicture(data, length) == PictureKind::kJpeg) {
        if (DecodeJpegRed(data, length, out)) return true;
        *out = RedPlane();
        return false;
    }
    DecodedPicture picture;
    if (!DecodePicture(data, length, &picture)) return false;
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    if (picture.hasAlpha) PremultiplyRGBA(picture.pixels.get(), count);
    out->pixels.reset(new (std::nothrow) uint8_t[count]);
    if (!out->pixels) return false;
    for (size_t k = 0; k < count; ++k) out->pixels[k] = picture.pixels[4 * k];
    out->width = picture.width;
    out->height = picture.height;
    return true;
}

bool EncodePng(const uint8_t* pixels, uint32_t width, uint32_t height, bool alpha,
               std::vector<uint8_t>* out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    out->resize(size);
    const bool ok = png_image_write_to_memory(&image, out->data(), &size, 0, pixels, 0, nullptr) != 0;
    png_image_free(&image);
    out->resize(ok ? size : 0);
    return ok;
}

bool EncodeJpeg(const uint8_t* rgb, uint32_t width, uint32_t height, int quality,
                std::vector<uint8_t>* out) {
    JpegMemory memory;
    const bool ok = EncodeJpegInto(rgb, width, height, quality, &memory);
    if (ok) out->assign(memory.buffer, memory.buffer + memory.size);
    std::free(memory.buffer);
    return ok;
}

bool WriteFileAtomically(const std::string& path, const void* bytes, size_t length) {
    // Beside the target, so that the rename never crosses file systems.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    const char* p = static_cast<const char*>(bytes);
    size_t left = length;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // mkstemp makes the file private to its owner; a saved picture is not.
    if (ok) ok = ::fchmod(fd, 0644) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

void PremultiplyRGBA(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned a = pixels[3];
        if (a == 255) continue;
        // (x + 127) / 255 rounds x / 255 to nearest: a product of bytes is
        // never an odd multiple of 127.5.
        for (int c = 0; c < 3; ++c) pixels[c] = static_cast<uint8_t>((pixels[c] * a + 127) / 255);
    }
}

void UnpremultiplyRGBA(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned a = pixels[3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            const unsigned v = a == 0 ? 0 : (pixels[c] * 255u + a / 2) / a;
            pixels[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

namespace {

// Resamples pictures of `channels` bytes a pixel. Weights are in 1/256
// steps: plenty for 8-bit samples, and integer maths keeps it quick.
void ScaleBilinear(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, int channels,
                   uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight) {
    struct Tap {
        uint32_t i0, i1;
        uint32_t w;  // weight of i1, 0..256
    };
    // Where each destination pixel centre falls in the source, edges clamped.
    auto taps = [](uint32_t from, uint32_t to) {
        std::vector<Tap> t(to);
        const double scale = static_cast<double>(from) / to;
        for (uint32_t d = 0; d < to; ++d) {
            double s = (d + 0.5) * scale - 0.5;
            if (s < 0) s = 0;
            if (s > from - 1) s = from - 1;
            const uint32_t i0 = static_cast<uint32_t>(s);
            t[d] = {i0, i0 + 1 < from ? i0 + 1 : i0,
                    static_cast<uint32_t>(std::lround((s - i0) * 256))};
        }
        return t;
    };
    const std::vector<Tap> xs = taps(srcWidth, dstWidth);
    const std::vector<Tap> ys = taps(srcHeight, dstHeight);
    const size_t srcStride = static_cast<size_t>(srcWidth) * channels;
    for (uint32_t y = 0; y < dstHeight; ++y) {
        const uint8_t* row0 = src + ys[y].i0 * srcStride;
        const uint8_t* row1 = src + ys[y].i1 * srcStride;
        const uint32_t wy = ys[y].w;
        uint8_t* out = dst + static_cast<size_t>(y) * dstWidth * channels;
        for (uint32_t x = 0; x < dstWidth; ++x, out += channels) {
            const size_t a = static_cast<size_t>(xs[x].i0) * channels;
            const size_t b = static_cast<size_t>(xs[x].i1) * channels;
            const uint32_t wx = xs[x].w;
            for (int c = 0; c < channels; ++c) {
                const uint32_t top = row0[a + c] * (256 - wx) + row0[b + c] * wx;
                const uint32_t bottom = row1[a + c] * (256 - wx) + row1[b + c] * wx;
                out[c] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
            }
        }
    }
}

}  // namespace

void ScaleRGBABilinear(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                       uint32_t dstWidth, uint32_t dstHeight) {
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        std::memcpy(dst, src, static_cast<size_t>(srcWidth) * srcHeight * 4);
        return;
    }
    ScaleBilinear(src, srcWidth, srcHeight, 4, dst, dstWidth, dstHeight);
}

void ScalePlaneBilinear(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                        uint32_t dstWidth, uint32_t dstHeight) {
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        std::memcpy(dst, src, static_cast<size_t>(srcWidth) * srcHeight);
        return;
    }
    ScaleBilinear(src, srcWidth, srcHeight, 1, dst, dstWidth, dstHeight);
}

}  // namespace kite
