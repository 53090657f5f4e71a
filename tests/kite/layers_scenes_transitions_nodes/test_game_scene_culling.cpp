// Culling against an oracle: over many frames with a panning camera and
// moving nodes, the nodes drawn are exactly those whose boxes touch the
// camera's view.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kite/doubles/Record.h"
#include "tests/kite/layers_scenes_transitions_nodes/game_scene_fixture.h"

namespace kite {
namespace test {
namespace {

class Marker : public CCNode {
public:
    void draw() override { drawn = true; }
    bool drawn = false;
};

struct Box {
    float x0, y0, x1, y1;
    bool Touches(const CCRect& r) const {
        return x1 >= r.getMinX() && x0 <= r.getMaxX() && y1 >= r.getMinY() && y0 <= r.getMaxY();
    }
};

using GameSceneCulling = GameSceneTest;

// Node positions and the camera snap to whole units; the nodes' boxes start
// a quarter unit in and end at three quarters, so no node edge ever meets a
// view edge and touching never depends on how ties are broken.
TEST_F(GameSceneCulling, RandomAgainstOracle) {
    doubles::SetRecording(false);
    const int count = 2000;
    const int frames = 300;
    const int switchAt = 200;
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> place(-2500, 2500), size(4, 120), pick(0, count - 1);

    CCGameScene* scene = RunNew();
    std::vector<Marker*> nodes;
    std::vector<Box> boxes;
    auto placeNode = [&](int i) {
        const int x = place(rng), y = place(rng);
        nodes[i]->setPosition(static_cast<float>(x), static_cast<float>(y));
        const CCRect& r = nodes[i]->getMyRect();
        boxes[i] = {x + r.getMinX(), y + r.getMinY(), x + r.getMaxX(), y + r.getMaxY()};
    };
    for (int i = 0; i < count; ++i) {
        Marker* node = new Marker();
        const float w = static_cast<float>(size(rng)), h = static_cast<float>(size(rng));
        node->setCustomBoundingBox(true, CCRect(0.25f, 0.25f, w + 0.5f, h + 0.5f));
        scene->addToRenderGroup(node, 60, 0, 0);
        node->release();
        nodes.push_back(node);
        boxes.push_back({});
        placeNode(i);
    }
    Tick();  // all enter, drawn in their first frame

    CCCamera* own = scene->getCamera();
    CCCamera* other = new CCCamera();
    int mismatches = 0;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame == switchAt) scene->setCamera(other);
        const double t = frame * 0.05;
        LookAt(scene->getCamera(), static_cast<float>(1800 * std::sin(t) + 0.3),
               static_cast<float>(1500 * std::cos(t * 0.7) - 0.6));

        std::vector<Box> before = boxes;
        std::vector<bool> moved(count, false);
        for (int m = 0; m < count / 20; ++m) {
            const int i = pick(rng);
            moved[i] = true;
            placeNode(i);
        }
        for (Marker* node : nodes) node->drawn = false;
        Tick();

        const CCRect& view = scene->GetVisibleWorldRect();
        for (int i = 0; i < count; ++i) {
            const bool now = boxes[i].Touches(view);
            // A node that moved this frame may still be judged on its old box.
            const bool ok = nodes[i]->drawn == now || (moved[i] && nodes[i]->drawn == before[i].Touches(view));
            if (!ok && ++mismatches <= 5) {
                ADD_FAILURE() << "frame " << frame << ", node " << i << (nodes[i]->drawn ? " drawn" : " not drawn")
                              << ", box (" << boxes[i].x0 << ", " << boxes[i].y0 << ")-(" << boxes[i].x1 << ", "
                              << boxes[i].y1 << "), view (" << view.getMinX() << ", " << view.getMinY() << ")-("
                              << view.getMaxX() << ", " << view.getMaxY() << ")";
            }
        }
    }
    EXPECT_EQ(mismatches, 0);

    // The view covered some of the nodes, never all.
    int seen = 0;
    for (Marker* node : nodes) seen += node->drawn;
    EXPECT_GT(seen, 0);
    EXPECT_LT(seen, count);

    scene->setCamera(own);
    other->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
