// Billboards drawn for real: fixture scripts (tests/data/fx/bb_*.xml) run
// through the effect runner as `kite_fx run --png` runs them, 128 x 128,
// seed 1, 30 frames of 1/64 s (exact in binary, so the frame times do not
// depend on how many frames the loading took), textures from the fixture
// root written by kite_fx texture.
//  - BillboardGolden: one picture per behaviour against reviewed goldens in
//    tests/golden/fx (tolerance 0);
//  - BillboardProbe: pixels a reader can work out by hand (the size of a
//    square, an additive sum, a bright colour that must stay white), and
//    textures that never arrive;
//  - BillboardGLCounts: one glDrawElements per technique a frame, and the
//    vertex bytes uploaded are 96 per particle drawn, read from the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "linux/gl/FrameCapture.h"
#include "tests/support/fx_runner.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_test.h"

namespace kite {
namespace test {
namespace {

const int kFrames = 30;

struct Drawn {
    int status = -1;
    std::string trace;
    RGBAImage picture;
};

Drawn Draw(const std::string& name, unsigned char grey = 0, const float* place = nullptr) {
    Drawn run;
    FxRunOptions options;
    options.root = KITE_FX_ROOT;
    options.dt = 1.0f / 64;
    options.frames = kFrames;
    options.seed = 1;
    options.name = name;
    options.picture = &run.picture;
    for (unsigned char& c : options.background) c = grey;
    if (place)
        for (int i = 0; i < 3; ++i) options.place[i] = place[i];
    run.trace = RunFxTrace(options, &run.status);
    return run;
}

// Without GL the test fails under CI and is skipped elsewhere, as GLTest does.
#define KITE_SKIP_WITHOUT_GL(run)                                                          \
    if ((run).trace.compare(0, 20, "failed: no GL contex") == 0) {                         \
        if (std::getenv("CI")) FAIL() << (run).trace;                                      \
        GTEST_SKIP() << (run).trace;                                                       \
    }

const uint8_t* Pixel(const RGBAImage& image, int x, int y) {
    return &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
}

// ----- goldens

struct GoldenCase {
    const char* script;
    unsigned char grey;
    bool placed;
};

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.script; }

class BillboardGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(BillboardGolden, MatchesTheReviewedPicture) {
    const GoldenCase& c = GetParam();
    // The effect moved to (10, 5) and turned 30 degrees.
    const float place[3] = {10, 5, 30};
    const Drawn run = Draw(c.script, c.grey, c.placed ? place : nullptr);
    KITE_SKIP_WITHOUT_GL(run);
    ASSERT_EQ(run.status, 0) << run.trace;
    EXPECT_EQ(run.trace.find("gl error"), std::string::npos) << run.trace;
    EXPECT_MATCHES_GOLDEN_TOL(run.picture, std::string("fx/") + c.script, 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, BillboardGolden,
                         ::testing::Values(GoldenCase{"bb_types", 0, false}, GoldenCase{"bb_origins", 0, false},
                                           GoldenCase{"bb_additive", 128, false},
                                           GoldenCase{"bb_space", 0, true},
                                           GoldenCase{"bb_colours", 0, false}),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return std::string(info.param.script);
                         });

// ----- probes

TEST(BillboardProbe, APlainParticleOf32IsAnOpaque32PixelSquareAtTheCentre) {
    const Drawn run = Draw("bb_probe_square");
    KITE_SKIP_WITHOUT_GL(run);
    ASSERT_EQ(run.status, 0) << run.trace;
    int left = 128, right = -1, top = 128, bottom = -1, white = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint8_t* p = Pixel(run.picture, x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << "at " << x << "," << y << ": no edge blending";
            ++white;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_NEAR(right - left + 1, 32, 1);
    EXPECT_NEAR(bottom - top + 1, 32, 1);
    EXPECT_NEAR((left + right) / 2.0, 63.5, 1);
    EXPECT_NEAR((top + bottom) / 2.0, 63.5, 1);
    EXPECT_EQ(white, (right - left + 1) * (bottom - top + 1)) << "filled";
}

TEST(BillboardProbe, AdditiveAndBrightColours) {
    struct Case {
        const char* script;
        unsigned char grey;
        uint8_t centre;
        const char* why;
    };
    const Case cases[] = {
        {"bb_probe_add", 128, 128 + 63, "a ratio of 0 adds 0.25 of white to the grey and darkens nothing"},
        {"bb_probe_bright", 0, 255, "a colour of 1.5 is white, never dark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Drawn run = Draw(c.script, c.grey);
        KITE_SKIP_WITHOUT_GL(run);
        ASSERT_EQ(run.status, 0) << run.trace;
        for (int channel = 0; channel < 3; ++channel) EXPECT_EQ(Pixel(run.picture, 64, 64)[channel], c.centre);
        EXPECT_EQ(Pixel(run.picture, 10, 10)[0], c.grey) << "the background around";
    }
}

TEST(BillboardProbe, ATextureThatNeverArrivesDrawsNothingAndNoGLError) {
    for (const char* script : {"bb_missing_texture", "bb_broken_texture"}) {
        SCOPED_TRACE(script);
        const Drawn run = Draw(script, 40);
        KITE_SKIP_WITHOUT_GL(run);
        ASSERT_EQ(run.status, 0) << run.trace;
        EXPECT_EQ(run.trace.find("gl error"), std::string::npos) << run.trace;
        EXPECT_NE(run.trace.find("active=1"), std::string::npos) << "the particle is there";
        bool background = true;
        for (size_t i = 0; i < run.picture.pixels.size(); i += 4)
            background = background && run.picture.pixels[i] == 40 && run.picture.pixels[i + 1] == 40;
        EXPECT_TRUE(background);
    }
}

// ----- GL counts

TEST(BillboardGLCounts, OneDrawPerTechniqueAFrameAnd96BytesPerParticle) {
    for (const char* script : {"bb_types", "bb_colours"}) {
        SCOPED_TRACE(script);
        ResetGLCallCounts();
        const Drawn run = Draw(script);
        KITE_SKIP_WITHOUT_GL(run);
        ASSERT_EQ(run.status, 0) << run.trace;
        // "  tech I NAME group=G active=A" per technique and frame; the
        // picture draws the last frame once more.
        unsigned techniqueFrames = 0;
        unsigned long long particles = 0, lastFrame = 0;
        std::istringstream lines(run.trace);
        for (std::string line; std::getline(lines, line);) {
            if (line.compare(0, 7, "frame ") == 0 || line.compare(0, 6, "frame ") == 0) lastFrame = 0;
            if (line.compare(0, 7, "  tech ") != 0) continue;
            const unsigned long active = std::stoul(line.substr(line.find("active=") + 7));
            if (active == 0) continue;
            ++techniqueFrames;
            particles += active;
            lastFrame += active;
        }
        const unsigned techniques = std::string(script) == "bb_types" ? 5 : 1;
        EXPECT_EQ(GLCallCount(kGLDrawElements), techniqueFrames + techniques);
        EXPECT_EQ(BufferSubDataBytes(), (particles + lastFrame) * 96);
        EXPECT_GT(particles, 0u);
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
