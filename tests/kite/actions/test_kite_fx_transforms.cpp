// kite_fx transforms as a separate process traces exactly the reviewed frames
// in tests/data/fx: every transform and spline action over its one second.
#include "tests/kite/actions/fx_tool.h"

namespace kite {
namespace test {
namespace {

TEST(KiteFxTransforms, TracesTheReviewedFrames) {
    EXPECT_EQ(RunFxTool("transforms --frames 61 --trace"), ReviewedFxOutput("transforms.txt"));
}

}  // namespace
}  // namespace test
}  // namespace kite
