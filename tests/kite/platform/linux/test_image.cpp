// CCImage decoding, raw pixels, the csprite two-JPEG merge and saving, on
// pictures written by the tests themselves.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/platform/CCImage.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/ImageCodec.h"
#include "tests/kite/platform/linux/image_fixtures.h"
#include "tests/support/heap_counter.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using test::Bytes;
using test::JpegBytes;
using test::JpegSpace;
using test::LogCapture;
using test::PngBytes;
using test::ScratchDir;
using test::UniformJpeg;

// This copies getDataLen bytes from getData, so whole images can be compared with EXPECT_EQ.
Bytes Pixels(CCImage& image) {
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

// Pseudo-random samples: most of the file is scan data, so cutting it
// short leaves the headers whole and the picture unfinished.
Bytes NoisyJpeg(int width, int height, JpegSpace space) {
    // Only RGB and grey are ever passed here, so the sample buffer is width × height × 3 or × 1.
    const int channels = space == JpegSpace::kRGB ? 3 : 1;
    Bytes samples(static_cast<size_t>(width) * height * channels);
    uint32_t seed = 7;
    // The fixed seed gives the same bytes on every run. Each byte is the top 8 bits of the 32-bit
    // state after one step, which wraps as uint32_t.
    for (uint8_t& b : samples) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    return JpegBytes(width, height, space, samples);
}

Bytes FirstPart(const Bytes& bytes, double share) {
    // The cut rounds down: a 0.75 share of 1,000 bytes keeps 750.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * share));
}

bool Decode(CCImage& image, const Bytes& bytes, CCImage::EImageFormat format = CCImage::kFmtPng) {
    // The format defaults to PNG. KindsAndAlpha shows that the content, not this hint, picks the
    // decoder.
    return image.initWithImageData(bytes.data(), static_cast<int>(bytes.size()), format);
}

// An image holding one known pixel, to see that a failure keeps it.
void FillWithMarker(CCImage& image) {
    const uint8_t marker[4] = {1, 2, 3, 4};
    // A 1×1 raw RGBA picture at 8 bits. After a failed call, tests expect width 1 and bytes 1, 2,
    // 3, 4.
    ASSERT_TRUE(image.initWithImageData(marker, 4, CCImage::kFmtRawData, 1, 1, 8));
}

void ExpectNear(const Bytes& actual, const Bytes& expected, int tolerance) {
    // The sizes are asserted first, so the loop never indexes past the shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "byte " << i;
}

Bytes Repeat(const Bytes& pixel, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

// Every picture decodes to 8-bit RGBA with hasAlpha true, even RGB and JPEG sources, which get
// alpha 255. Only sources carrying alpha come out premultiplied. For example, 200 × 128 / 255 =
// 100.4 gives 100, and alpha 0 zeroes all three colours.
TEST(ImageDecode, KindsAndAlpha) {
    struct Case {
        const char* name;
        Bytes data;
        // Deliberately not the data's kind: the content decides.
        CCImage::EImageFormat format;
        int width, height;
        Bytes pixels;
        bool premultiplied;
        int tolerance;  // JPEG is lossy
    };
    // Palette entry 0 is red with tRNS alpha 128, giving 255 × 128 / 255 = 128; entry 1 has no
    // tRNS value and stays opaque. Grey 100 at alpha 51 gives 20. In 16 bits, 0xFFFF becomes 255
    // and 0x8080 becomes 128.
    const Case cases[] = {
        // Colour times alpha / 255 rounded to nearest: 3 * 128 / 255 = 1.506
        // gives 2 where truncating would give 1; 128 / 255 gives 1, not 0.
        {"RGBA PNG", PngBytes(2, 2, PNG_COLOR_TYPE_RGBA, 8,
                               {200, 3, 50, 128, 255, 255, 255, 0, 10, 20, 30, 255, 255, 0, 128, 1}),
         CCImage::kFmtJpg, 2, 2,
         {100, 2, 25, 128, 0, 0, 0, 0, 10, 20, 30, 255, 1, 0, 1, 1}, true, 0},
        {"RGB PNG", PngBytes(2, 1, PNG_COLOR_TYPE_RGB, 8, {200, 3, 50, 0, 1, 2}),
         CCImage::kFmtJpg, 2, 1, {200, 3, 50, 255, 0, 1, 2, 255}, false, 0},
        {"palette PNG with tRNS",
         PngBytes(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {255, 0, 0, 0, 255, 0}, {128}),
         CCImage::kFmtUnKnown, 2, 1, {128, 0, 0, 128, 0, 255, 0, 255}, true, 0},
        {"grey+alpha PNG", PngBytes(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {100, 51}),
         CCImage::kFmtPng, 1, 1, {20, 20, 20, 51}, true, 0},
        {"16-bit RGBA PNG",
         PngBytes(1, 1, PNG_COLOR_TYPE_RGBA, 16, {0xFF, 0xFF, 0x80, 0x80, 0, 0, 0xFF, 0xFF}),
         CCImage::kFmtPng, 1, 1, {255, 128, 0, 255}, true, 0},
        {"grey JPEG", UniformJpeg(8, 8, JpegSpace::kGrey, {77}), CCImage::kFmtPng, 8, 8,
         Repeat({77, 77, 77, 255}, 64), false, 1},
        {"colour JPEG", UniformJpeg(16, 8, JpegSpace::kRGB, {200, 40, 90}), CCImage::kFmtPng, 16, 8,
         Repeat({200, 40, 90, 255}, 128), false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCImage image;
        // c.format is wrong on purpose in most cases, so success shows that the data's own
        // signature was used.
        ASSERT_TRUE(Decode(image, c.data, c.format));
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.getBitsPerComponent(), 8);
        EXPECT_TRUE(image.hasAlpha());
        EXPECT_EQ(image.isPremultipliedAlpha(), c.premultiplied);
        ExpectNear(Pixels(image), c.pixels, c.tolerance);
    }
}

// Data pictures (blend images: a layer's weight a channel) keep every
// channel as stored, also where alpha is below 255; failures keep the
// image as it was, as the plain decode does.
TEST(ImageDecode, StraightDecodeKeepsEveryChannel) {
    // This is the same RGBA bytes as the first KindsAndAlpha case. Here 200, 3, 50 stay as they
    // are instead of becoming 100, 2, 25, and the transparent pixel keeps its 255s.
    CCImage image;
    const Bytes png = PngBytes(2, 1, PNG_COLOR_TYPE_RGBA, 8, {200, 3, 50, 128, 255, 255, 255, 0});
    ASSERT_TRUE(image.initWithStraightImageData(png.data(), static_cast<int>(png.size())));
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 1);
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isPremultipliedAlpha());
    EXPECT_EQ(Pixels(image), (Bytes{200, 3, 50, 128, 255, 255, 255, 0}));

    const Bytes garbage = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(image.initWithStraightImageData(garbage.data(), static_cast<int>(garbage.size())));
    EXPECT_FALSE(image.initWithStraightImageData(nullptr, 10));
    // Both failures leave the pixels of the earlier successful decode.
    EXPECT_EQ(Pixels(image), (Bytes{200, 3, 50, 128, 255, 255, 255, 0}));
}

TEST(ImageDecode, BadDataFailsAndKeepsThePixels) {
    // 4 × 4 RGB needs 48 bytes, all 90 here.
    const Bytes png = PngBytes(4, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(48, 90));
    const Bytes jpeg = NoisyJpeg(32, 32, JpegSpace::kRGB);
    // A one-row grey PNG of any width. 65,535 decodes and 70,000 is refused, so the width limit
    // lies between them.
    auto wide = [](int width) {
        return PngBytes(width, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes(static_cast<size_t>(width), 0));
    };
    struct Case {
        const char* name;
        Bytes data;
        bool decodes;
    };
    const Case cases[] = {
        {"whole PNG", png, true},
        {"truncated PNG", Bytes(png.begin(), png.begin() + png.size() / 2), false},
        {"whole JPEG", jpeg, true},
        {"truncated JPEG", FirstPart(jpeg, 0.75), false},
        {"PNG 65,535 wide", wide(65535), true},
        {"PNG 70,000 wide", wide(70000), false},
        {"CMYK JPEG", UniformJpeg(8, 8, JpegSpace::kCMYK, {0, 0, 0, 0}), false},
        {"neither PNG nor JPEG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, false},
        {"signature only", Bytes(png.begin(), png.begin() + 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCImage image;
        FillWithMarker(image);
        EXPECT_EQ(Decode(image, c.data), c.decodes);
        if (!c.decodes) {
            EXPECT_EQ(image.getWidth(), 1);
            EXPECT_EQ(Pixels(image), (Bytes{1, 2, 3, 4}));
        }
    }

    CCImage image;
    FillWithMarker(image);
    // A zero length and a null pointer both fail before any decoding and keep the marker pixel.
    EXPECT_FALSE(image.initWithImageData(png.data(), 0, CCImage::kFmtPng));
    EXPECT_FALSE(image.initWithImageData(nullptr, 100, CCImage::kFmtPng));
    EXPECT_EQ(Pixels(image), (Bytes{1, 2, 3, 4}));
}

// A JPEG header may claim any size up to 65,535 square; libjpeg would fill
// such a picture with grey from a file of a few hundred bytes. Data too short
// for the blocks its header promises is refused before the pixels are
// allocated, by both the full decode and the csprite's red plane.
TEST(ImageDecode, JpegClaimingMoreBlocksThanItsDataHoldsIsRefusedBeforeAllocating) {
    // The picture is really 16 × 16. The loop below rewrites its header to claim 4000 × 4000.
    Bytes jpeg = NoisyJpeg(16, 16, JpegSpace::kRGB);
    // The baseline frame header: FF C0, length, precision, height, width.
    size_t sof = 0;
    while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, jpeg.size());
    const int side = 4000;
    // Height sits at sof + 5 and width at sof + 7, each high byte first: 4000 is 15 × 256 + 160.
    for (size_t at : {sof + 5, sof + 7}) {
        jpeg[at] = static_cast<uint8_t>(side >> 8);
        jpeg[at + 1] = static_cast<uint8_t>(side & 0xFF);
    }

    // The bound is 16,000,000 bytes, one per pixel of the claimed size. If every allocation stays
    // below it, neither decoder made the full picture.
    test::HeapCounter largest;
    CCImage image;
    EXPECT_FALSE(Decode(image, jpeg));
    DecodedPicture picture;
    // The same data is refused by all three entry points: CCImage, the codec's full decode, and
    // the red plane used by the csprite merge.
    EXPECT_FALSE(DecodePicture(jpeg.data(), jpeg.size(), &picture));
    RedPlane plane;
    EXPECT_FALSE(DecodeRedPlane(jpeg.data(), jpeg.size(), &plane));
    if (test::HeapCounter::supported()) {
        EXPECT_LT(largest.largest(), size_t{side} * side);
    }
}

TEST(ImageDecode, RawPixels) {
    // A 2 × 2 picture at 8 bits RGBA needs 16 bytes. The 17th byte, 99, shows that extra data is
    // not copied.
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 99};
    struct Case {
        int length, width, height;
        bool ok;
    };
    // A length under width × height × 4, a zero side or a zero length all fail and keep the marker
    // pixel.
    const Case cases[] = {
        {17, 2, 2, true},   // 16 copied, the 17th ignored
        {16, 2, 2, true},
        {15, 2, 2, false},  // would read past the buffer
        {16, 0, 2, false},
        {16, 2, 0, false},
        {0, 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " from " << c.length);
        CCImage image;
        FillWithMarker(image);
        LogCapture log;
        EXPECT_EQ(image.initWithImageData(data.data(), c.length, CCImage::kFmtRawData, c.width,
                                          c.height, 8),
                  c.ok);
        if (c.ok) {
            EXPECT_EQ(Pixels(image), Bytes(data.begin(), data.begin() + 16));
            EXPECT_TRUE(image.hasAlpha());
        } else {
            EXPECT_EQ(Pixels(image), (Bytes{1, 2, 3, 4}));
        }
        if (c.length == 15) {
            EXPECT_TRUE(log.Contains("need 16 bytes, got 15"));
        }
    }
}

// The 32 × 16 alpha picture is scaled up twice to 64 × 32, and its red channel becomes the alpha.
// The colour stays straight, so the image is not premultiplied.
TEST(ImageMerge, AlphaFromTheRedOfTheScaledAlphaPicture) {
    const Bytes colour = UniformJpeg(64, 32, JpegSpace::kRGB, {30, 160, 220});
    // Left half black, right half white; the edge falls on a JPEG block
    // boundary so that the halves stay flat.
    Bytes halves;
    // Columns 0–15 are black and 16–31 white. The edge at 16 is a multiple of 8, and after scaling
    // it sits between output columns 31 and 32.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) halves.push_back(x < 16 ? 0 : 255);
    struct Case {
        const char* name;
        Bytes alpha;
        int leftAlpha, rightAlpha;
    };
    const Case cases[] = {
        {"white", UniformJpeg(32, 16, JpegSpace::kGrey, {255}), 255, 255},
        {"black", UniformJpeg(32, 16, JpegSpace::kGrey, {0}), 0, 0},
        {"black then white", JpegBytes(32, 16, JpegSpace::kGrey, halves), 0, 255},
        {"same size, colour JPEG", UniformJpeg(64, 32, JpegSpace::kRGB, {255, 0, 0}), 255, 255},
        {"grey PNG", PngBytes(32, 16, PNG_COLOR_TYPE_GRAY, 8, Bytes(32 * 16, 255)), 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCImage image;
        ASSERT_TRUE(image.initWithTwoJpgForCsprite(colour.data(), static_cast<int>(colour.size()),
                                                   c.alpha.data(), static_cast<int>(c.alpha.size())));
        ASSERT_EQ(image.getWidth(), 64);
        ASSERT_EQ(image.getHeight(), 32);
        EXPECT_TRUE(image.hasAlpha());
        EXPECT_FALSE(image.isPremultipliedAlpha());
        const uint8_t* p = image.getData();
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The data is row-major at 4 bytes a pixel, 64 pixels a row.
                const uint8_t* px = p + (y * 64 + x) * 4;
                // Colour stays straight even where alpha is 0.
                ASSERT_NEAR(px[0], 30, 3) << x << "," << y;
                ASSERT_NEAR(px[1], 160, 3) << x << "," << y;
                ASSERT_NEAR(px[2], 220, 3) << x << "," << y;
                // Scaled up twice, only the two columns next to the edge
                // blend.
                if (x < 31) {
                    ASSERT_NEAR(px[3], c.leftAlpha, 1) << x << "," << y;
                } else if (x > 32) {
                    ASSERT_NEAR(px[3], c.rightAlpha, 1) << x << "," << y;
                }
            }
        }
    }
}

// When the colour picture has its own alpha, the result is flagged premultiplied, unlike the
// two-JPEG case. The alpha of both pixels comes from the alpha picture's 200.
TEST(ImageMerge, ColourWithAlphaIsDrawnOverTheAlphaPicture) {
    // Opaque red, then a fully transparent pixel that shows the grey 200 of
    // the alpha picture beneath it.
    const Bytes colour = PngBytes(2, 1, PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 255, 0, 0, 255, 0});
    const Bytes alpha = PngBytes(2, 1, PNG_COLOR_TYPE_GRAY, 8, {200, 200});
    CCImage image;
    ASSERT_TRUE(image.initWithTwoJpgForCsprite(colour.data(), static_cast<int>(colour.size()),
                                               alpha.data(), static_cast<int>(alpha.size())));
    EXPECT_TRUE(image.isPremultipliedAlpha());
    EXPECT_EQ(Pixels(image), (Bytes{255, 0, 0, 200, 200, 200, 200, 200}));
}

// Unlike the plain decode, a failed merge does not keep the marker pixel: width, height and data
// are all cleared.
TEST(ImageMerge, FailureLeavesAnEmptyImage) {
    const Bytes colour = UniformJpeg(8, 8, JpegSpace::kRGB, {1, 2, 3});
    // These bytes open like a JPEG and stop after five.
    const Bytes garbage = {0xFF, 0xD8, 0xFF, 0x00, 0x01};
    const Bytes truncated = FirstPart(NoisyJpeg(64, 64, JpegSpace::kGrey), 0.75);
    struct Case {
        const char* name;
        const Bytes* colour;
        const Bytes* alpha;
    };
    const Case cases[] = {
        {"damaged alpha", &colour, &garbage},
        {"truncated alpha", &colour, &truncated},
        {"damaged colour", &garbage, &colour},
        {"no alpha", &colour, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCImage image;
        FillWithMarker(image);
        // The missing alpha picture is passed as a null pointer with length 0.
        EXPECT_FALSE(image.initWithTwoJpgForCsprite(
            c.colour->data(), static_cast<int>(c.colour->size()), c.alpha ? c.alpha->data() : nullptr,
            c.alpha ? static_cast<int>(c.alpha->size()) : 0));
        EXPECT_EQ(image.getWidth(), 0);
        EXPECT_EQ(image.getHeight(), 0);
        EXPECT_EQ(image.getData(), nullptr);
    }
}

// The file as libpng reads it, straight RGBA, and whether it has alpha.
bool ReadPngFile(const std::string& path, Bytes* rgba, bool* alpha) {
    png_image image;
    // The simplified libpng API needs a zeroed png_image with its version set before begin_read.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    *alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Alpha is read from the file's own format before it is overwritten with RGBA, which makes
    // finish_read convert every file to 4 bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    // The buffer is sized after the format change, so it fits RGBA and not the file's own layout.
    rgba->resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) != 0;
}

class ImageSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.path().empty());
        // Premultiplied: opaque red, half-covered green, nothing.
        const uint8_t pixels[12] = {255, 0, 0, 255, 0, 64, 0, 128, 0, 0, 0, 0};
        // 3 pixels × 4 bytes is 12, the exact length a raw 3 × 1 picture needs.
        ASSERT_TRUE(m_image.initWithImageData(pixels, 12, CCImage::kFmtRawData, 3, 1, 8));
    }
    ScratchDir m_dir;
    CCImage m_image;
};

// Brightness survives JPEG's halved colour resolution, which blurs the hues
// of three pixels into each other.
int Luma(const uint8_t* rgb) { return (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000; }

// a.jpg becomes JPEG and loses alpha, keeping the stored 0, 64, 0. b.png keeps alpha and is
// un-premultiplied: 64 × 255 / 128 = 127.5 gives 128. c.png.jpg is still written as PNG. With
// toRGB, d.png drops alpha and keeps the stored colour.
TEST_F(ImageSave, KindFromThePathAndAlphaFromToRGB) {
    struct Case {
        const char* file;
        bool toRGB;
        bool png;
        bool alpha;
        Bytes straight;  // what a reader of the file sees
    };
    const Case cases[] = {
        {"a.jpg", false, false, false, {255, 0, 0, 255, 0, 64, 0, 255, 0, 0, 0, 255}},
        {"b.png", false, true, true, {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0}},
        {"c.png.jpg", false, true, true, {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0}},
        {"d.png", true, true, false, {255, 0, 0, 255, 0, 64, 0, 255, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = m_dir / c.file;
        ASSERT_TRUE(m_image.saveToFile(path.c_str(), c.toRGB));
        const std::string bytes = ScratchDir::ReadAll(path);
        ASSERT_GE(bytes.size(), 8u);
        // The first four bytes decide PNG; the JPEG branch below checks FF D8.
        EXPECT_EQ(bytes.compare(0, 4, "\x89PNG") == 0, c.png);
        if (c.png) {
            Bytes rgba;
            bool alpha = false;
            ASSERT_TRUE(ReadPngFile(path, &rgba, &alpha));
            EXPECT_EQ(alpha, c.alpha);
            EXPECT_EQ(rgba, c.straight);
            continue;
        }
        EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
        EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xD8);
        CCImage back;
        ASSERT_TRUE(back.initWithImageData(bytes.data(), static_cast<int>(bytes.size())));
        ASSERT_EQ(back.getWidth(), 3);
        ASSERT_EQ(back.getHeight(), 1);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            // Only brightness is compared, within 3, since the JPEG round trip shifts hues between
            // neighbours. Alpha must come back 255.
            EXPECT_NEAR(Luma(back.getData() + 4 * k), Luma(&c.straight[4 * k]), 3);
            EXPECT_EQ(back.getData()[4 * k + 3], 255);
        }
    }
    // Nothing but the pictures: every temporary file was renamed.
    int files = 0;
    // Exactly the four pictures must be in the folder, with no other files left behind.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 4);
}

TEST_F(ImageSave, FailuresReportFalseAndLeaveNoFile) {
    // A folder named taken.png stands where the file would go, so writing there must fail.
    std::filesystem::create_directory(m_dir / "taken.png");
    const std::string existing = m_dir.Write("old.png", "old bytes");
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"missing folder", m_dir / "missing/x.png"},
        {"a folder in the way", m_dir / "taken.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(m_image.saveToFile(c.path.c_str(), false));
        EXPECT_TRUE(log.Contains("cannot write"));
    }
    CCImage empty;
    // An empty image refuses to save, and the existing file keeps its old bytes.
    EXPECT_FALSE(empty.saveToFile(existing.c_str(), false));
    EXPECT_EQ(ScratchDir::ReadAll(existing), "old bytes");

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // After the failures, only the two entries made by this test remain, so no partial output file
    // was left.
    EXPECT_EQ(names, (std::vector<std::string>{"old.png", "taken.png"}));
}

// Pixels that are data, not colour: every byte goes out and comes back as
// held, alpha 0 keeping its colour bytes; only PNG can hold them.
TEST_F(ImageSave, StraightKeepsEveryByte) {
    // The first pixel has alpha 0 but non-zero colour. A premultiplied save would lose that
    // colour; a straight one must keep it.
    const uint8_t data[12] = {10, 20, 30, 0, 200, 100, 50, 128, 1, 2, 3, 255};
    CCImage weights;
    ASSERT_TRUE(weights.initWithImageData(data, 12, CCImage::kFmtRawData, 3, 1, 8));
    const std::string path = m_dir / "weights_a.png";
    ASSERT_TRUE(weights.saveStraightToFile(path.c_str()));
    Bytes rgba;
    bool alpha = false;
    ASSERT_TRUE(ReadPngFile(path, &rgba, &alpha));
    EXPECT_TRUE(alpha);
    EXPECT_EQ(rgba, Bytes(data, data + 12));
    const std::string bytes = ScratchDir::ReadAll(path);
    CCImage back;
    // Reading back with the straight decode keeps all 12 bytes, where the plain decode would
    // premultiply them.
    ASSERT_TRUE(back.initWithStraightImageData(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(Bytes(back.getData(), back.getData() + 12), Bytes(data, data + 12));

    LogCapture log;
    // A .jpg path and an empty image are both refused, with the log line below. No .jpg file is
    // created.
    EXPECT_FALSE(weights.saveStraightToFile((m_dir / "weights.jpg").c_str()));
    CCImage empty;
    EXPECT_FALSE(empty.saveStraightToFile(path.c_str()));
    EXPECT_TRUE(log.Contains("CCImage::saveStraightToFile: nothing to save as PNG to"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "weights.jpg"));
}

TEST_F(ImageSave, RoundTripThroughTheBundle) {
    // With the bundle set to the scratch folder, initWithImageFile resolves the bare name
    // "pic.png" there.
    PlatformPaths::SetBundlePath(m_dir.path());
    ASSERT_TRUE(m_image.saveToFile((m_dir / "pic.png").c_str(), false));
    CCImage back;
    EXPECT_TRUE(back.initWithImageFile("pic.png"));
    // Un-premultiplying on save and premultiplying on load give back the same bytes for these
    // pixels.
    EXPECT_EQ(Pixels(back), Pixels(m_image));
    EXPECT_TRUE(back.isPremultipliedAlpha());
    CCImage missing;
    // A missing file and an empty file both fail to load.
    EXPECT_FALSE(missing.initWithImageFile("absent.png"));
    m_dir.Write("empty.png", "");
    EXPECT_FALSE(missing.initWithImageFile("empty.png"));
    PlatformPaths::SetBundlePath("");
    // This drains the paths autoreleased by the bundle lookups, as the fixture's TearDown does for
    // FileUtilsTest.
    CCPoolManager::sharedPoolManager()->pop();
}

}  // namespace
}  // namespace kite
