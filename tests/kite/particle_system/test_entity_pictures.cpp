// Mesh entities drawn for real: fixture scripts (tests/data/fx/ent_*.xml)
// run through the effect runner as `kite_fx run --png` runs them, 128 x 128,
// seed 1, frames of 1/64 s, meshes from fxroot/mesh written by kite_fx mesh
// and skeleton build, textures by kite_fx texture.
//  - EntityGolden: one picture per behaviour against reviewed goldens in
//    tests/golden/fx (tolerance 0). An entity animates by the frame time at
//    every draw, and the picture is one draw more than the frames run: the
//    arm after 15 frames stands at 16/64 s of "action", after 47 at 48/64 s.
//  - EntityGLCounts: per frame one glDrawElements per lent entity, the
//    whole skinned buffer sent once per skinned entity, nothing sent again
//    for static meshes.
//  - EntityProbe: a mesh root where the meshes are not: nothing drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "linux/gl/FrameCapture.h"
#include "tests/support/fx_runner.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_test.h"

namespace kite {
namespace test {
namespace {

struct Drawn {
    int status = -1;
    std::string trace;
    RGBAImage picture;
};

Drawn Draw(const std::string& name, int frames, const float* place = nullptr, const char* meshes = "mesh/") {
    Drawn run;
    FxRunOptions options;
    options.root = KITE_FX_ROOT;
    options.meshes = meshes;
    options.dt = 1.0f / 64;
    options.frames = frames;
    options.seed = 1;
    options.name = name;
    options.picture = &run.picture;
    if (place)
        for (int i = 0; i < 3; ++i) options.place[i] = place[i];
    run.trace = RunFxTrace(options, &run.status);
    return run;
}

// Without GL the test fails under CI and is skipped elsewhere, as GLTest does.
#define KITE_SKIP_WITHOUT_GL(run)                                  \
    if ((run).trace.compare(0, 20, "failed: no GL contex") == 0) { \
        if (std::getenv("CI")) FAIL() << (run).trace;              \
        GTEST_SKIP() << (run).trace;                               \
    }

// ----- goldens

struct GoldenCase {
    const char* golden;
    const char* script;
    int frames;
    bool placed;
};

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.golden; }

class EntityGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(EntityGolden, MatchesTheReviewedPicture) {
    const GoldenCase& c = GetParam();
    // The effect moved to (10, 5) and turned 30 degrees.
    const float place[3] = {10, 5, 30};
    const Drawn run = Draw(c.script, c.frames, c.placed ? place : nullptr);
    KITE_SKIP_WITHOUT_GL(run);
    ASSERT_EQ(run.status, 0) << run.trace;
    EXPECT_EQ(run.trace.find("gl error"), std::string::npos) << run.trace;
    EXPECT_MATCHES_GOLDEN_TOL(run.picture, std::string("fx/") + c.golden, 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, EntityGolden,
                         ::testing::Values(GoldenCase{"ent_static", "ent_static", 30, false},
                                           GoldenCase{"ent_arm_16", "ent_arm", 15, false},
                                           GoldenCase{"ent_arm_48", "ent_arm", 47, false},
                                           GoldenCase{"ent_scroll_repeat", "ent_scroll_repeat", 30, false},
                                           GoldenCase{"ent_scroll_clamp", "ent_scroll_clamp", 30, false},
                                           GoldenCase{"ent_space", "ent_space", 30, true}),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return std::string(info.param.golden);
                         });

// ----- GL counts

TEST(EntityGLCounts, OneDrawPerLentEntityAFrameAndSkinnedVerticesSentWhole) {
    struct Case {
        const char* script;
        unsigned entities;
        unsigned long long skinnedBytes;  // one entity's vertices, when skinned
    };
    const Case cases[] = {
        {"ent_static", 3, 0},
        {"ent_arm", 1, 6 * 24},
    };
    const int frames = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ResetGLCallCounts();
        const Drawn run = Draw(c.script, frames);
        KITE_SKIP_WITHOUT_GL(run);
        ASSERT_EQ(run.status, 0) << run.trace;
        // Every frame draws, and the picture once more.
        const unsigned draws = c.entities * (frames + 1);
        EXPECT_EQ(GLCallCount(kGLDrawElements), draws);
        EXPECT_EQ(GLCallCount(kGLBufferSubData), c.skinnedBytes ? draws : 0u);
        EXPECT_EQ(BufferSubDataBytes(), c.skinnedBytes * draws);
    }
}

// ----- probes

TEST(EntityProbe, MeshesLookedForWhereTheyAreNotDrawNothing) {
    const Drawn run = Draw("ent_static", 2, nullptr, "elsewhere/");
    KITE_SKIP_WITHOUT_GL(run);
    ASSERT_EQ(run.status, 0) << run.trace;
    EXPECT_NE(run.trace.find("active=3"), std::string::npos) << "the particles are there";
    for (size_t i = 0; i < run.picture.pixels.size(); i += 4)
        ASSERT_EQ(run.picture.pixels[i] | run.picture.pixels[i + 1] | run.picture.pixels[i + 2], 0) << i / 4;
}

}  // namespace
}  // namespace test
}  // namespace kite
