// kite_fx artfont as a separate process traces exactly the reviewed frames
// in tests/data/fx: the labels' sizes, quads and places in their batch, the
// floating numbers rising and fading over one second each and leaving, and
// the one taken off before its package arrived never on stage.
#include <string>

#include "tests/kite/actions/fx_tool.h"

namespace kite {
namespace test {
namespace {

TEST(KiteFxArtFont, TracesTheReviewedFrames) {
    EXPECT_EQ(RunFxTool(std::string("artfont --package ") + KITE_ARTFONT_CSPRITE + " --frames 130 --trace"),
              ReviewedFxOutput("artfont.txt"));
}

}  // namespace
}  // namespace test
}  // namespace kite
