/*
 * Reads the current GL framebuffer back as top-down RGBA, writes and reads 8-bit RGBA PNG files
 * through libpng, and checks ahead of time whether a path can be written. CaptureFrame reads with
 * glReadPixels and then flips the rows, because GL hands them back bottom-up. WritePNG and ReadPNG
 * route libpng's errors through setjmp and report them as false with a message.
 */
#include "linux/gl/FrameCapture.h"

#include <GLES2/gl2.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kite {

void FlipRows(uint8_t* pixels, int width, int height, int bytesPerPixel) {
    // Bytes per row; computed in size_t so width * bytesPerPixel does not overflow int arithmetic.
    const size_t stride = static_cast<size_t>(width) * bytesPerPixel;
    std::vector<uint8_t> row(stride);
    // Swaps rows from both ends toward the middle. With height 4 it swaps 0 with 3 and 1 with 2;
    // with height 5 the middle row 2 stays put; heights 0 and 1 do nothing.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels + stride * top;
        uint8_t* b = pixels + stride * bottom;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

RGBAImage CaptureFrame(int width, int height) {
    RGBAImage image;
    image.width = width;
    image.height = height;
    // Four bytes per pixel, e.g. 1136x640 gives 2,908,160 bytes.
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    // No row padding on the read, so the buffer's rows sit exactly width * 4 apart, as FlipRows
    // and RGBAImage assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    FlipRows(image.pixels.data(), width, height, 4);
    return image;
}

void MakeOpaque(RGBAImage* image) {
    // Starting at 3 and stepping by 4 touches only each pixel's alpha byte.
    for (size_t i = 3; i < image->pixels.size(); i += 4) image->pixels[i] = 255;
}

bool CanWriteFile(const std::string& path, std::string* why) {
    if (path.empty()) {
        *why = "no file name";
        return false;
    }
    const size_t slash = path.rfind('/');
    // "shot.png" checks ".", "/shot.png" checks "/", and "out/a.png" checks "out"; "dir/" checks
    // "dir" and then fails below as a folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
        *why = "its folder " + folder + " does not exist";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = folder + " is not a folder";
        return false;
    }
    // Creating or replacing an entry needs both write and search permission on the folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        *why = "its folder " + folder + " cannot be written: " + std::strerror(errno);
        return false;
    }
    // A failing stat here just means the file does not exist yet, which is fine: it will be
    // created.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *why = path + " is a folder";
        return false;
    }
    // An existing file must itself be writable; a missing one passes.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
        *why = path + " cannot be written: " + std::strerror(errno);
        return false;
    }
    return true;
}

namespace {
// Lets FilePtr close the file on every return of WritePNG and ReadPNG, including the error returns
// after a libpng longjmp.
struct FileCloser {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;
}  // namespace

bool WritePNG(const std::string& path, const RGBAImage& image, std::string* error) {
    // The pixel count must match width * height * 4 exactly, so the row loop below cannot read
    // past the buffer.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
        if (error) *error = "image has no pixels or a wrong size";
        return false;
    }
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        if (error) *error = "cannot open " + path + " for writing: " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        if (error) *error = "libpng could not start a write";
        return false;
    }
    // libpng jumps back here on any error after this point; the structs are freed and the function
    // fails, and FilePtr closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error) *error = "libpng failed writing " + path;
        return false;
    }
    png_init_io(png, file.get());
    // 8 bits per channel, RGBA, no interlacing, default compression and filtering.
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.pixels.data() + stride * y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPNG(const std::string& path, RGBAImage* image, std::string* error) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        if (error) *error = "libpng could not start a read";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error) *error = "libpng failed reading " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // Whatever the stored format, hand back 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Applies the transforms to the info, which has to happen before the rows are read.
    png_read_update_info(png, info);
    image->width = static_cast<int>(png_get_image_width(png, info));
    image->height = static_cast<int>(png_get_image_height(png, info));
    const size_t stride = static_cast<size_t>(image->width) * 4;
    image->pixels.assign(stride * image->height, 0);
    // Each row pointer points into image->pixels, so png_read_image fills the image in place, top
    // row first.
    std::vector<png_bytep> rows(image->height);
    for (int y = 0; y < image->height; ++y) rows[y] = image->pixels.data() + stride * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace kite
