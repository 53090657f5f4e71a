// A node-graph document whose one property has 200,000 keyframes: the
// timeline folds them into one sequence of 199,999 actions, a pair per
// action, nested as deep. Run on the engine clock in frames that jump over
// thousands of keyframes at a time, it must reach its last keyframe and be
// freed without nesting a native call per keyframe (the sanitizers' smaller
// stack overflowed at a few thousand).
#include <cstdio>
#include <string>

#include "tests/extensions/CCBReader/ccbi_scene_fixture.h"

namespace kite {
namespace test {
namespace {

class CcbiLongTimeline : public CcbiSceneTest {};

TEST_F(CcbiLongTimeline, TwoHundredThousandKeyframesRunToTheLast) {
    const int keys = 200000;
    // A keyframe every 0.1 ms, the rotation its index: 20 s in all.
    std::string spec = "sequence s duration=20 id=0\nautoplay 0\nnode CCNode\n  animate 0 rotation degrees\n";
    spec.reserve(static_cast<size_t>(keys) * 32);
    char line[64];
    for (int i = 0; i < keys; ++i) {
        std::snprintf(line, sizeof line, "    key %.4f 0 %d\n", i * 0.0001, i);
        spec += line;
    }
    spec += "  prop degrees rotation 0\n";

    CCNode* node = ReadRunning(spec);
    ASSERT_NE(node, nullptr);
    // The first frame starts it and counts no time; then frames of 2.5 s,
    // each walking the whole chain as a frame of 1/60 s does.
    Step(1.0f / 60);
    Step(10.0f, 2.5f);
    EXPECT_NEAR(node->getRotation(), keys / 2, keys / 100) << "halfway";
    Step(10.5f, 2.5f);
    EXPECT_EQ(node->getRotation(), static_cast<float>(keys - 1)) << "the last keyframe";
    EXPECT_EQ(node->numberOfRunningActions(), 0u) << "done and let go of";
}

}  // namespace
}  // namespace test
}  // namespace kite
