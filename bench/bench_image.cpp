// Image decoding and text rendering against the baselines they are judged by:
//   CCImage decode of a 1024 x 1024 PNG (with alpha, so premultiplied) and
//     JPEG vs a bare libpng / libjpeg decode into a ready buffer, with no
//     premultiply and no copy;
//   the csprite two-JPEG merge (alpha at the same and at half size) vs two
//     bare JPEG decodes;
//   a 20-character 24 px label with faces and lookups cached vs the same
//     label with the caches dropped before every call (a fontconfig match
//     and a face open each time).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "kite/platform/CCFontUtil.h"
#include "kite/platform/CCImage.h"
#include "kite/platform/linux/ImageCodec.h"

namespace {

constexpr uint32_t kSide = 1024;
// Pixels per decoded image in millions, 1024 x 1024 / 1e6 = 1.048576, the work unit behind every
// MP/s counter below.
constexpr double kMegapixels = kSide * kSide / 1e6;

// Smooth gradients with a little noise: compresses like a game texture,
// not like a flat fill.
std::vector<uint8_t> Picture(uint32_t width, uint32_t height, bool alpha) {
    // The width is cast to size_t before multiplying, so the byte count is computed in size_t; for
    // 1024 x 1024 with alpha that is 4,194,304 bytes, laid out RGB or RGBA row by row.
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * (alpha ? 4 : 3));
    // A fixed seed makes every run and every encoder call produce the same pixels, so the
    // compressed files have the same size from run to run.
    uint32_t seed = 12345;
    size_t i = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // A linear congruential step; its top four bits give 0..15, so the noise spans -8..7.
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 28) - 8;
            // x / 4 runs 0..255 across 1024 columns, and the clamp keeps the value in a byte once
            // noise is added, e.g. x = 0 with noise -8 gives 0.
            px[i++] = static_cast<uint8_t>(std::min(255, std::max(0, static_cast<int>(x / 4) + noise)));
            px[i++] = static_cast<uint8_t>(std::min(255, std::max(0, static_cast<int>(y / 4) + noise)));
            // Blue peaks at (1023 + 1023) / 8 = 255, and alpha below peaks at 1023 * 1023 >> 12 =
            // 255, so neither wraps.
            px[i++] = static_cast<uint8_t>((x + y) / 8);
            if (alpha) px[i++] = static_cast<uint8_t>((x * y) >> 12);
        }
    }
    return px;
}

const std::vector<uint8_t>& PngFile() {
    // The encoded file is built once, on the first call; each benchmark fetches it before its
    // timed loop, so encoding is never part of the timing.
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> out;
        kite::EncodePng(Picture(kSide, kSide, true).data(), kSide, kSide, true, &out);
        return out;
    }();
    return file;
}

std::vector<uint8_t> JpegOf(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out;
    kite::EncodeJpeg(Picture(width, height, false).data(), width, height, 90, &out);
    return out;
}

const std::vector<uint8_t>& JpegFile() {
    static const std::vector<uint8_t> file = JpegOf(kSide, kSide);
    return file;
}

const std::vector<uint8_t>& HalfJpegFile() {
    static const std::vector<uint8_t> file = JpegOf(kSide / 2, kSide / 2);
    return file;
}

void SetRate(benchmark::State& state, double megapixels) {
    // An iteration-invariant rate multiplies the value by the iteration count and divides by
    // elapsed time, giving megapixels decoded per second.
    state.counters["MP/s"] =
        benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CCImagePng(benchmark::State& state) {
    const std::vector<uint8_t>& file = PngFile();
    for (auto _ : state) {
        // The image is constructed and destroyed inside the loop, so allocating and freeing its
        // buffer is part of each timed decode.
        kite::CCImage image;
        bool ok = image.initWithImageData(file.data(), static_cast<int>(file.size()));
        benchmark::DoNotOptimize(ok);
    }
    SetRate(state, kMegapixels);
}
BENCHMARK(BM_CCImagePng)->Unit(benchmark::kMillisecond);

void BM_RawLibpng(benchmark::State& state) {
    const std::vector<uint8_t>& file = PngFile();
    // The output buffer is allocated once outside the loop, so the baseline times only the decode.
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        // Setting the format after reading the header asks libpng for straight RGBA output into
        // the caller's buffer.
        image.format = PNG_FORMAT_RGBA;
        // A row stride of 0 lets libpng derive the stride from the width and the format.
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    SetRate(state, kMegapixels);
}
BENCHMARK(BM_RawLibpng)->Unit(benchmark::kMillisecond);

void BM_CCImageJpeg(benchmark::State& state) {
    const std::vector<uint8_t>& file = JpegFile();
    for (auto _ : state) {
        kite::CCImage image;
        bool ok = image.initWithImageData(file.data(), static_cast<int>(file.size()));
        benchmark::DoNotOptimize(ok);
    }
    SetRate(state, kMegapixels);
}
BENCHMARK(BM_CCImageJpeg)->Unit(benchmark::kMillisecond);

void RawJpegDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>* rgb) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // When the vector already holds a buffer of this size, resize keeps it rather than allocating
    // again.
    rgb->resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each scanline is written at its own row offset, output_scanline * width * 3, and rows
        // are read one at a time.
        JSAMPROW row = rgb->data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

void BM_RawLibjpeg(benchmark::State& state) {
    const std::vector<uint8_t>& file = JpegFile();
    std::vector<uint8_t> rgb(kSide * kSide * 3);
    for (auto _ : state) {
        RawJpegDecode(file, &rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
    SetRate(state, kMegapixels);
}
BENCHMARK(BM_RawLibjpeg)->Unit(benchmark::kMillisecond);

// Argument: 1 alpha at the colour's size, 2 at half size (scaled up).
void BM_CspriteMerge(benchmark::State& state) {
    const std::vector<uint8_t>& colour = JpegFile();
    // An argument of 1 picks the full-size file; any other value picks the 512 x 512 one.
    const std::vector<uint8_t>& alpha = state.range(0) == 1 ? JpegFile() : HalfJpegFile();
    for (auto _ : state) {
        kite::CCImage image;
        bool ok = image.initWithTwoJpgForCsprite(colour.data(), static_cast<int>(colour.size()),
                                                 alpha.data(), static_cast<int>(alpha.size()));
        benchmark::DoNotOptimize(ok);
    }
    // The rate counts only the colour image's megapixels, so it stays 1.048576 per iteration even
    // when the alpha image is smaller.
    SetRate(state, kMegapixels);
}
BENCHMARK(BM_CspriteMerge)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TwoRawJpegDecodes(benchmark::State& state) {
    const std::vector<uint8_t>& colour = JpegFile();
    const std::vector<uint8_t>& alpha = state.range(0) == 1 ? JpegFile() : HalfJpegFile();
    // Both buffers start at full size; decoding the half-size file shrinks b to 512 x 512 x 3
    // bytes.
    std::vector<uint8_t> a(kSide * kSide * 3);
    std::vector<uint8_t> b(kSide * kSide * 3);
    for (auto _ : state) {
        RawJpegDecode(colour, &a);
        RawJpegDecode(alpha, &b);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    SetRate(state, kMegapixels);
}
BENCHMARK(BM_TwoRawJpegDecodes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

const char kLabel[] = "Welcome back, hero!!";
// sizeof counts the terminating NUL, hence the - 1.
static_assert(sizeof kLabel - 1 == 20, "the label has 20 characters");

bool RenderLabel() {
    kite::CCImage image;
    return image.initWithStringShadowStroke(kLabel, 0, 0, kite::CCImage::kAlignCenter, "", 24, 1,
                                            1, 1, false, 0, 0, 0, 0, false, 0, 0, 0, 0, 400);
}

void BM_LabelCached(benchmark::State& state) {
    RenderLabel();  // faces opened and names matched once
    for (auto _ : state) benchmark::DoNotOptimize(RenderLabel());
}
BENCHMARK(BM_LabelCached)->Unit(benchmark::kMicrosecond);

void BM_LabelUncached(benchmark::State& state) {
    for (auto _ : state) {
        // The purge sits inside the timed loop, so its own cost is counted along with the
        // reopening and rematching it forces.
        kite::CCFontUtil::sharedCCFontUtil()->purgeCachedFonts();
        benchmark::DoNotOptimize(RenderLabel());
    }
}
BENCHMARK(BM_LabelUncached)->Unit(benchmark::kMicrosecond);

}  // namespace
