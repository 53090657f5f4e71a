// One effect script per emitter shape, and one whose emitter emits copies
// of another, run as `kite_fx run --test-types --particles --frames 3
// --seed 1 NAME` runs them, against the reviewed traces beside the scripts
// (tests/data/fx/emit_*.trace). The traces pin the counts per frame, the
// shapes' positions and directions and the order of the random draws;
// after a deliberate change, rerun kite_fx, review the new trace and
// replace the file.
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
    options.frames = 3;
    options.seed = 1;
    options.name = name;
    int status = -1;
    const std::string trace = RunFxTrace(options, &status);
    EXPECT_EQ(status, 0);
    return trace;
}

std::string Reviewed(const std::string& name) { return ReviewedTrace(KITE_FX_PLAIN, name); }

class EmitterTrace : public ::testing::TestWithParam<const char*> {};

TEST_P(EmitterTrace, MatchesTheReviewedTrace) {
    const std::string reviewed = Reviewed(GetParam());
    ASSERT_FALSE(reviewed.empty()) << "no reviewed trace for " << GetParam();
    EXPECT_EQ(RunTrace(GetParam()), reviewed);
}

INSTANTIATE_TEST_SUITE_P(Shapes, EmitterTrace,
                         ::testing::Values("emit_circle", "emit_box", "emit_sphere", "emit_line", "emit_point",
                                           "emit_position", "emit_emitted"));

}  // namespace
}  // namespace test
}  // namespace kite
