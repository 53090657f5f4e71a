// One effect script per affector class (tests/data/fx/aff_*.xml: a point
// emitter giving one particle every 0.125 s frame, and the affector), run as
// `kite_fx run --test-types --particles --dt 0.125 --frames 6 --seed 1 NAME`
// runs them, against the reviewed traces beside the scripts. The traces pin
// what each affector does inside a real technique: after the emitter, before
// the motion step, on particles of every age, with the random draws in
// order. The frame time is 1/8 s, exact in binary: the director's frame
// time then comes out the same whatever the clock's phase after loading
// (which takes a varying number of frames). After a deliberate change,
// rerun kite_fx, review the new trace and replace the file.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fx_runner.h"

namespace kite {
namespace test {
namespace {

std::string RunTrace(const std::string& name) {
    FxRunOptions options;
    options.root = KITE_FX_ROOT;
    options.testTypes = true;
    options.particles = true;
    options.dt = 0.125f;
    options.frames = 6;
    options.seed = 1;
    options.name = name;
    int status = -1;
    const std::string trace = RunFxTrace(options, &status);
    EXPECT_EQ(status, 0);
    return trace;
}

std::string Reviewed(const std::string& name) { return ReviewedTrace(KITE_FX_PLAIN, name); }

class AffectorTrace : public ::testing::TestWithParam<const char*> {};

TEST_P(AffectorTrace, MatchesTheReviewedTrace) {
    const std::string reviewed = Reviewed(GetParam());
    ASSERT_FALSE(reviewed.empty()) << "no reviewed trace for " << GetParam();
    EXPECT_EQ(RunTrace(GetParam()), reviewed);
}

INSTANTIATE_TEST_SUITE_P(Classes, AffectorTrace,
                         ::testing::Values("aff_colour", "aff_scale", "aff_rotation", "aff_texanim",
                                           "aff_linearforce", "aff_randomiser", "aff_elasticity", "aff_vortex",
                                           "aff_suction", "aff_deflector", "aff_pathfollower"));

}  // namespace
}  // namespace test
}  // namespace kite
