// The picture of nested clips (tools/ui/nested_clips.h, kite_ui's
// clipper_nested): a clipper holding a scroll view whose container holds a
// clipper, each with quads crossing its edges, drawn through the real GL
// path into the 64 x 64 context and compared with its golden exactly.
#include <gtest/gtest.h>

#include "tests/extensions/GUI/CCControlExtension/clip_fixture.h"
#include "tools/ui/nested_clips.h"

namespace kite {
namespace test {
namespace {

class ClipGolden : public ClipTest {
protected:
    ClipGolden() : ClipTest(kWidth, kHeight) {}
};

TEST_F(ClipGolden, Nested) {
    kite_ui::BuildNestedClips(scene, kWidth, kHeight, 1);
    Tick();
    EXPECT_MATCHES_GOLDEN(Capture(), "clip_nested");
    EXPECT_FALSE(ScissorOn()) << "the outermost clip switches the test off again";
}

}  // namespace
}  // namespace test
}  // namespace kite
