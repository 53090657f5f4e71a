// Ribbons and carried effects drawn for real: fixture scripts
// (tests/data/fx/ribbon_*.xml, tests/data/fx/carried/ps_*.xml) run through
// the effect runner as `kite_fx run --png` runs them, 128 x 128, seed 1,
// 30 frames of 1/64 s, textures from the fixture root.
//  - RibbonGolden: a trail behind a particle led round a circle, in both UV
//    directions, fading, and changing colour and width;
//  - EmittedGolden: three particles carrying billboard effects, in local and
//    in world space, inside an effect moved and turned (the line the
//    particles follow turns with the effect only in local space; the carried
//    effects turn in both);
//  - RibbonGLCounts: one glDrawElements a frame for the ribbon technique.
// All goldens in tests/golden/fx, tolerance 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>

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

Drawn Draw(const std::string& name, bool placed) {
    Drawn run;
    FxRunOptions options;
    options.root = KITE_FX_ROOT;
    options.dt = 1.0f / 64;
    options.frames = kFrames;
    options.seed = 1;
    options.name = name;
    options.picture = &run.picture;
    if (placed) {
        // Moved to (10, 5) and turned 30 degrees.
        options.place[0] = 10;
        options.place[1] = 5;
        options.place[2] = 30;
    }
    run.trace = RunFxTrace(options, &run.status);
    return run;
}

// Without GL the test fails under CI and is skipped elsewhere, as GLTest does.
#define KITE_SKIP_WITHOUT_GL(run)                                  \
    if ((run).trace.compare(0, 20, "failed: no GL contex") == 0) { \
        if (std::getenv("CI")) FAIL() << (run).trace;              \
        GTEST_SKIP() << (run).trace;                               \
    }

struct GoldenCase {
    const char* script;
    bool placed;
};

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.script; }

std::string CaseName(const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.script; }

class PictureTest : public ::testing::TestWithParam<GoldenCase> {
protected:
    void Check() {
        const GoldenCase& c = GetParam();
        const Drawn run = Draw(c.script, c.placed);
        KITE_SKIP_WITHOUT_GL(run);
        ASSERT_EQ(run.status, 0) << run.trace;
        EXPECT_EQ(run.trace.find("gl error"), std::string::npos) << run.trace;
        EXPECT_MATCHES_GOLDEN_TOL(run.picture, std::string("fx/") + c.script, 0);
    }
};

class RibbonGolden : public PictureTest {};
class EmittedGolden : public PictureTest {};

TEST_P(RibbonGolden, MatchesTheReviewedPicture) { Check(); }
TEST_P(EmittedGolden, MatchesTheReviewedPicture) { Check(); }

INSTANTIATE_TEST_SUITE_P(Scripts, RibbonGolden,
                         ::testing::Values(GoldenCase{"ribbon_circle", false}, GoldenCase{"ribbon_uv1", false},
                                           GoldenCase{"ribbon_fade", false}, GoldenCase{"ribbon_change", false}),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Scripts, EmittedGolden,
                         ::testing::Values(GoldenCase{"ps_carry_local", true}, GoldenCase{"ps_carry_world", true}),
                         CaseName);

TEST(RibbonGLCounts, OneDrawAFrameOnceTheTrailHasTwoPoints) {
    ResetGLCallCounts();
    const Drawn run = Draw("ribbon_circle", false);
    KITE_SKIP_WITHOUT_GL(run);
    ASSERT_EQ(run.status, 0) << run.trace;
    // The first frame lays the first point down, and a trail of one point
    // draws nothing; the particle moves more than two element lengths a
    // frame, so every later frame draws, and the picture once more.
    std::istringstream lines(run.trace);
    unsigned activeFrames = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 7, "  tech ") == 0 && line.find("active=1") != std::string::npos) ++activeFrames;
    EXPECT_EQ(activeFrames, static_cast<unsigned>(kFrames));
    EXPECT_EQ(GLCallCount(kGLDrawElements), static_cast<unsigned>(kFrames - 1 + 1));
}

}  // namespace
}  // namespace test
}  // namespace kite
