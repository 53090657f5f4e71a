/*
 * Loads small TGA fixtures from the KITE_TGA_FIXTURE_DIR folder through tgaLoad. It checks the
 * status each refused file reports, the pixel bytes and row order of accepted files, the greyscale
 * conversion, and that the header and image-data readers refuse every buffer shorter than they
 * need. Loaded owns one tgaLoad record for a scope and frees it with tgaDestroy, so a case that
 * stops on a failed assertion still releases its pixels. The truncation tests copy exact prefixes
 * into separate buffers, so a read past the given length lands outside them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kite/support/TGAImage.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using Bytes = std::vector<unsigned char>;

// KITE_TGA_FIXTURE_DIR is a compile-time macro naming the folder that holds the fixtures, so a
// case lists only the file name.
std::string Fixture(const std::string& name) { return std::string(KITE_TGA_FIXTURE_DIR) + "/" + name; }

// A file that cannot be opened gives an empty vector, and the size assertions that follow then
// fail instead of reading garbage.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copying is deleted because two copies would each call tgaDestroy on the same record.
struct Loaded {
    explicit Loaded(const std::string& path) : tga(tgaLoad(path.c_str())) {}
    ~Loaded() { tgaDestroy(tga); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    // The byte count is width × height × bytes per pixel; for example, 2×2 at depth 24 gives 12.
    // It is computed in size_t, and it is only meaningful after a load whose status was checked.
    Bytes Pixels() const {
        const size_t n = size_t(tga->width) * tga->height * (tga->pixelDepth / 8);
        return Bytes(tga->imageData, tga->imageData + n);
    }
    sImageTGA* tga;
};

// Each fixture breaks one rule. tgaLoad still returns a record, and its status names the reason;
// it does not return null.
TEST(TgaTest, RefusedFilesReportWhy) {
    struct Case { const char* file; int status; } cases[] = {
        {"header17.tga", kTgaBadHeader},       {"colourmapped.tga", kTgaColourMapped},
        {"rle_grey.tga", kTgaUnsupported},     {"depth40.tga", kTgaUnsupported},
        {"depth4.tga", kTgaUnsupported},       {"width_negative.tga", kTgaBadHeader},
        {"height_zero.tga", kTgaBadHeader},    {"huge.tga", kTgaBadHeader},
        {"short_by_one.tga", kTgaShortData},   {"id_past_end.tga", kTgaShortData},
        {"map_past_end.tga", kTgaShortData},
        // Run-length packets that cannot fill the image.
        {"rle_early_end.tga", kTgaShortData},  {"rle_cut_in_pixel.tga", kTgaShortData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Loaded l(Fixture(c.file));
        ASSERT_NE(l.tga, nullptr);
        EXPECT_EQ(l.tga->status, c.status);
    }
}

// Only a file that cannot be read gives null. tgaDestroy must also accept null.
TEST(TgaTest, UnreadableFileGivesNoRecord) {
    EXPECT_EQ(tgaLoad(Fixture("no_such_file.tga").c_str()), nullptr);
    tgaDestroy(nullptr);
}

// Files store blue, green, red, and the record holds red first, so file bytes 1,2,3 read back as
// 3,2,1. Top-first files are reordered so that the bottom row comes first, which is why flipped
// stays 0 in every case.
TEST(TgaTest, PixelsComeOutRedFirstAndBottomRowFirst) {
    struct Case { const char* file; short width, height; Bytes pixels; } cases[] = {
        {"bgr.tga", 1, 1, {3, 2, 1}},
        {"bgra.tga", 1, 1, {3, 2, 1, 4}},
        {"with_id.tga", 1, 1, {3, 2, 1}},
        {"with_colour_map.tga", 1, 1, {3, 2, 1}},
        {"bottom_first.tga", 2, 3, {1, 2, 3, 4, 5, 6}},
        {"top_first.tga", 2, 3, {5, 6, 3, 4, 1, 2}},
        {"rle_repeat.tga", 2, 2, {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}},
        {"rle_raw.tga", 3, 1, {3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {"rle_mixed.tga", 2, 2, {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 11, 10, 9, 12}},
        {"rle_with_id.tga", 1, 1, {3, 2, 1}},
        {"rle_top_first.tga", 2, 2, {2, 2, 1, 1}},
        // A run longer than the image stops at the image's end.
        {"rle_runs_past.tga", 2, 1, {3, 2, 1, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Loaded l(Fixture(c.file));
        ASSERT_NE(l.tga, nullptr);
        ASSERT_EQ(l.tga->status, kTgaOk);
        ASSERT_EQ(l.tga->width, c.width);
        ASSERT_EQ(l.tga->height, c.height);
        EXPECT_EQ(l.tga->flipped, 0);
        EXPECT_EQ(l.Pixels(), c.pixels);
    }
}

// Red, green and blue are weighed 0.30, 0.59 and 0.11, and the sum is truncated, so 140.5 becomes
// 140. The record becomes type 3 at 8 bits a pixel.
TEST(TgaTest, GreyscaleWeighsRedGreenBlue) {
    Loaded l(Fixture("grey_source.tga"));
    ASSERT_EQ(l.tga->status, kTgaOk);
    tgaRGBtogreyscale(l.tga);
    EXPECT_EQ(l.tga->pixelDepth, 8);
    EXPECT_EQ(l.tga->type, 3);
    // 0.30*100 + 0.59*150 + 0.11*200 = 140.5; 0.11*255 = 28.05.
    EXPECT_EQ(l.Pixels(), (Bytes{140, 28}));

    // Fewer than three bytes a pixel have nothing to weigh: left alone.
    unsigned char* two = static_cast<unsigned char*>(std::malloc(4));
    two[0] = 1, two[1] = 2, two[2] = 3, two[3] = 4;
    // This is a 16-bit record built by hand over a four-byte malloc'd buffer. tgaDestroy is then
    // given both the record and the buffer.
    sImageTGA* packed = new sImageTGA{kTgaOk, 2, 16, 2, 1, two, 0};
    tgaRGBtogreyscale(packed);
    EXPECT_EQ(packed->pixelDepth, 16);
    EXPECT_EQ(packed->imageData, two);
    tgaDestroy(packed);
}

// The header takes 18 bytes. This file has a header, a 6-byte colour map and one 3-byte pixel, 27
// bytes in all, so buffers of 18 to 26 bytes must fail while the map is skipped and the pixel
// read.
TEST(TgaTest, PartsRefuseDataTooShortForThem) {
    const Bytes file = ReadFile(Fixture("with_colour_map.tga"));
    ASSERT_EQ(file.size(), 18u + 6 + 3);
    sImageTGA info{};
    for (size_t n = 0; n < 18; ++n) {
        SCOPED_TRACE(n);
        // Copies of exactly n bytes, so a read past them is caught.
        Bytes prefix(file.begin(), file.begin() + n);
        EXPECT_FALSE(tgaLoadHeader(prefix.data(), n, &info));
    }
    ASSERT_TRUE(tgaLoadHeader(file.data(), file.size(), &info));
    // tgaLoadImageData writes into the buffer the caller sets in info.imageData. Here that buffer
    // is a single 3-byte pixel.
    unsigned char pixel[3] = {};
    info.imageData = pixel;
    for (size_t n = 18; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        Bytes prefix(file.begin(), file.begin() + n);
        EXPECT_FALSE(tgaLoadImageData(prefix.data(), n, &info));
    }
    EXPECT_TRUE(tgaLoadImageData(file.data(), file.size(), &info));
    EXPECT_EQ(pixel[0], 3);
}

TEST(TgaTest, EveryTruncationOfARunLengthFileIsRefused) {
    // Each prefix of the file is refused without reading past it: short
    // headers as such, short streams as data too short for the image.
    const Bytes file = ReadFile(Fixture("rle_mixed.tga"));
    ASSERT_GT(file.size(), 18u);
    test::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        // tgaLoad takes a path, so each prefix goes to a scratch file. A cut file must leave
        // imageData null, so no partly filled image is handed out.
        Loaded l(dir.Write("cut.tga", std::string(file.begin(), file.begin() + n)));
        ASSERT_NE(l.tga, nullptr);
        // Fewer than 18 bytes cannot hold a header; any longer prefix has a header but too little
        // pixel data.
        EXPECT_EQ(l.tga->status, n < 18 ? kTgaBadHeader : kTgaShortData);
        EXPECT_EQ(l.tga->imageData, nullptr);
    }
}

}  // namespace
}  // namespace kite
