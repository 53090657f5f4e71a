// kite_fx ease_table as a separate process prints exactly the reviewed table
// in tests/data/fx: every ease at its telling points, the elastic periods
// kept, and each class's reverse.
#include "tests/kite/actions/fx_tool.h"

namespace kite {
namespace test {
namespace {

TEST(KiteFxEases, PrintsTheReviewedTable) { EXPECT_EQ(RunFxTool("ease_table"), ReviewedFxOutput("ease_table.txt")); }

}  // namespace
}  // namespace test
}  // namespace kite
