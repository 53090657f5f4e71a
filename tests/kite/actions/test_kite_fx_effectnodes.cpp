// kite_fx's effect-node cases as a separate process trace exactly the
// reviewed frames in tests/data/fx: the progress timers rising over 2 s (with
// the one finish handler called at the end), the streak's head on a circle,
// and the trail behind a sprite moving right.
#include "tests/kite/actions/fx_tool.h"

namespace kite {
namespace test {
namespace {

TEST(KiteFxEffectNodes, TracesTheReviewedFrames) {
    const struct {
        const char* arguments;
        const char* reviewed;
    } cases[] = {
        {"progress --frames 122 --trace", "progress.txt"},
        {"streak --frames 150 --trace", "streak.txt"},
        {"trail --frames 100 --trace", "trail.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(RunFxTool(c.arguments), ReviewedFxOutput(c.reviewed));
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
