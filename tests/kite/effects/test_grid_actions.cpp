// Grid actions on a node: what a start installs or takes over, the grid
// switches, the amplitude wrappers' curves, and the held-grid rule: an
// action only ever moves the grid it installed or reused, so two grid
// actions of different sizes or kinds on one node (a spawn, a reuse of the
// wrong kind) never write past a grid's arrays. A seeded random run mixes
// effects, spawns, reuses, stops and frames under ASan and checks after each
// frame which grid the node holds and whether it is on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <random>
#include <vector>

#include "kite/actions/CCActionGrid.h"
#include "kite/actions/CCActionGrid3D.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/base_nodes/CCNode.h"
#include "tests/kite/effects/grid_fixture.h"

namespace kite {
namespace test {
namespace {

using GridActions = GridTest;

// The dynamic_cast yields null both when the node has no grid and when its grid is not a CCGrid3D,
// such as a tiled grid, so callers must check before use.
CCGrid3D* SheetOf(CCNode* node) { return dynamic_cast<CCGrid3D*>(node->getGrid()); }

// This test walks one node through three starts. A first effect installs a grid that stays on
// after its stop. A second effect of the same size installs a fresh flat grid and switches the old
// one off. After a reuse count of 2, a third effect takes over the held grid instead of making
// one.
TEST_F(GridActions, StartsInstallAFreshGridUnlessOneIsKeptForReuse) {
    CCNode* node = CCNode::create();
    CCWaves3D* first = CCWaves3D::create(1, 10, ccg(4, 4), 1);
    first->startWithTarget(node);
    first->update(0.25f);
    CCGrid3D* grid = SheetOf(node);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isActive());
    // Waves3D at a quarter of the way with amplitude 10 must have lifted the centre vertex of the
    // 4 × 4 grid off the plane.
    EXPECT_NE(grid->vertex(ccg(2, 2)).z, 0);
    first->stop();
    EXPECT_EQ(node->getGrid(), grid) << "the grid stays frozen after the effect";
    EXPECT_TRUE(grid->isActive());

    // Same size, no reuse: a fresh flat grid, the first's shape is gone.
    CCWaves3D* second = CCWaves3D::create(1, 10, ccg(4, 4), 1);
    second->startWithTarget(node);
    EXPECT_NE(node->getGrid(), grid);
    EXPECT_FALSE(grid->isActive()) << "the old grid was switched off";
    EXPECT_EQ(SheetOf(node)->vertex(ccg(2, 2)).z, 0);
    second->update(0.25f);
    second->stop();

    // Reuse 2: the grid stays, its shape becomes the start, the count drops.
    grid = SheetOf(node);
    // The shaped depth is recorded before the reuse so it can be compared with what the third
    // action's start captures as the original.
    const float shaped = grid->vertex(ccg(2, 2)).z;
    CCReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 2);
    // The third action is only started, never updated, so its grid's original vertices show what
    // the takeover copied in.
    CCWaves3D* third = CCWaves3D::create(1, 0, ccg(4, 4), 1);
    third->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), grid);
    // Taking over the held grid uses one reuse, so the count goes from 2 to 1.
    EXPECT_EQ(grid->getReuseGrid(), 1);
    // The takeover makes the grid's current shape the new starting shape, not the flat grid.
    EXPECT_FLOAT_EQ(grid->originalVertex(ccg(2, 2)).z, shaped);
    third->stop();
}

// Each case holds a shaped 4 × 4 sheet with a reuse count of 1 that the next action cannot use. In
// the first case the grid is off, in the second the action is 2 × 2, in the third the action is
// tiled. The action must be refused and the node's grid must be left untouched.
TEST_F(GridActions, ReuseMismatchLogsLeavesTheGridAndChangesNothing) {
    struct Case {
        const char* name;
        bool active;
        ccGridSize size;
        bool tiled;
    } cases[] = {
        {"inactive", false, {4, 4}, false},
        {"other size", true, {2, 2}, false},
        {"tiles over a kept sheet", true, {4, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* node = CCNode::create();
        CCWaves3D* shaper = CCWaves3D::create(1, 10, ccg(4, 4), 1);
        shaper->startWithTarget(node);
        shaper->update(0.25f);
        shaper->stop();
        CCGrid3D* grid = SheetOf(node);
        ASSERT_NE(grid, nullptr);
        grid->setReuseGrid(1);
        grid->setActive(c.active);
        // A 4 × 4 grid has 5 × 5 vertices; all 25 are snapshotted so any write by the refused
        // action shows up.
        std::vector<ccVertex3F> before;
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) before.push_back(grid->vertex(ccg(i, j)));

        // The log is cleared so that only messages from this start can satisfy the check below.
        log.Clear();
        CCGridAction* action;
        if (c.tiled) {
            action = CCTiledGrid3DAction::create(c.size, 1);
        } else {
            action = CCWaves3D::create(3, 50, c.size, 1);
        }
        ASSERT_NE(action, nullptr);
        action->startWithTarget(node);
        action->update(0.5f);
        if (c.tiled) {
            // Tile accessors on a sheet would read quads past its vertices.
            CCTiledGrid3DAction* tiles = static_cast<CCTiledGrid3DAction*>(action);
            ccQuad3 q = tiles->tile(ccg(3, 3));
            q.tr.z = 99;
            tiles->setTile(ccg(3, 3), q);
        }
        EXPECT_EQ(node->getGrid(), grid);
        // A refused action holds no grid, so its later updates and stop have nothing to write to.
        EXPECT_EQ(action->getActionGrid(), nullptr);
        // Either report is accepted, the assertion text or the size message, depending on which
        // mismatch was hit.
        EXPECT_TRUE(log.Contains("assertion failed:(0)") || log.Contains("does not fit")) << "reported";
        size_t k = 0;
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j, ++k) EXPECT_FLOAT_EQ(grid->vertex(ccg(i, j)).z, before[k].z);
        action->stop();
    }
}

// A spawn starts both of its actions on one node, one at 2 × 2 and one at 16 × 16. Each must keep
// its own grid rather than write into whichever grid the node shows.
TEST_F(GridActions, TwoSizesInOneSpawnEachMoveTheirOwnGrid) {
    CCNode* node = CCNode::create();
    CCWaves3D* small = CCWaves3D::create(1, 10, ccg(2, 2), 1);
    CCWaves3D* large = CCWaves3D::create(1, 10, ccg(16, 16), 1);
    CCSpawn* spawn = CCSpawn::createWithTwoActions(small, large);
    spawn->startWithTarget(node);
    // The steps add up to 1.1, past the one-second duration of both effects.
    for (float dt : {0.0f, 0.3f, 0.3f, 0.5f}) spawn->step(dt);
    // The large one installed last: the node shows it; the small one keeps
    // writing its own (now detached) 2 × 2 grid, never the 16 × 16 one.
    EXPECT_EQ(node->getGrid(), large->getActionGrid());
    EXPECT_EQ(node->getGrid()->getGridSize().x, 16);
    ASSERT_NE(small->getActionGrid(), nullptr);
    EXPECT_EQ(small->getActionGrid()->getGridSize().x, 2);
    spawn->stop();
    // The small action's grid is detached from the node, and it is dropped when the spawn stops.
    EXPECT_EQ(small->getActionGrid(), nullptr) << "released at stop";
}

// Stop and reuse need a grid that is on. With no grid they must not create one, and a grid set by
// hand is off, so the reuse count is ignored.
TEST_F(GridActions, StopAndReuseOnNoGridOrAnInactiveOneDoNothing) {
    CCNode* bare = CCNode::create();
    CCStopGrid::create()->startWithTarget(bare);
    CCReuseGrid::create(3)->startWithTarget(bare);
    EXPECT_EQ(bare->getGrid(), nullptr);

    CCNode* node = CCNode::create();
    CCGrid3D* grid = CCGrid3D::create(ccg(2, 2));
    node->setGrid(grid);
    CCReuseGrid::create(3)->startWithTarget(node);
    // The grid was set directly and never switched on, so the reuse request is ignored.
    EXPECT_EQ(grid->getReuseGrid(), 0) << "inactive: no reuse";
    CCStopGrid::create()->startWithTarget(node);
    EXPECT_FALSE(grid->isActive());

    grid->setActive(true);
    CCReuseGrid::create(3)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 3);
    // The largest int is stored as given; the check guards against it wrapping to a negative
    // count.
    CCReuseGrid::create(INT_MAX)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), INT_MAX) << "held, not wrapped";
    // Stopping switches the grid off but leaves it on the node.
    CCStopGrid::create()->startWithTarget(node);
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(node->getGrid(), grid);
}

// The wrappers set the inner effect's amplitude rate from the progress. For accel it is t^rate
// (0.5^2 = 0.25). For deccel it is (1 − t)^rate (0.5^2 = 0.25, and 0 at the end). Accel-deccel
// rises to 1 at the midpoint and falls back (0.25 → 0.5, 0.75 → 0.5). A rate of 0 gives 1
// everywhere, even where the base is 0.
TEST_F(GridActions, AmplitudeWrappersDriveTheInnerRate) {
    struct Case {
        const char* kind;
        float rate;
        float t;
        float expected;
    } cases[] = {
        {"accel-deccel", 1, 0, 0},     {"accel-deccel", 1, 0.25f, 0.5f}, {"accel-deccel", 1, 0.5f, 1},
        {"accel-deccel", 1, 0.75f, 0.5f}, {"accel-deccel", 1, 1, 0},    {"accel", 2, 0.5f, 0.25f},
        {"deccel", 2, 0.5f, 0.25f},    {"deccel", 2, 1, 0},               {"accel", 0, 0, 1},
        {"deccel", 0, 1, 1},           {"accel-deccel", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " rate " << c.rate << " t " << c.t);
        CCWaves3D* inner = CCWaves3D::create(1, 10, ccg(2, 2), 1);
        CCActionInterval* wrapper;
        std::string kind = c.kind;
        if (kind == "accel") {
            CCAccelAmplitude* w = CCAccelAmplitude::create(inner, 2);
            w->setRate(c.rate);
            wrapper = w;
        } else if (kind == "deccel") {
            CCDeccelAmplitude* w = CCDeccelAmplitude::create(inner, 2);
            w->setRate(c.rate);
            wrapper = w;
        } else {
            CCAccelDeccelAmplitude* w = CCAccelDeccelAmplitude::create(inner, 2);
            w->setRate(c.rate);
            wrapper = w;
        }
        // The wrapper is updated without being started; only the inner rate it sets is checked.
        wrapper->update(c.t);
        EXPECT_FLOAT_EQ(inner->getAmplitudeRate(), c.expected);
    }

    CCAccelAmplitude* accel = CCAccelAmplitude::create(CCWaves3D::create(1, 10, ccg(2, 2), 1), 2);
    accel->setRate(3);
    // The reversed wrapper keeps the duration of 2 but is expected to have rate 1, while the copy
    // below keeps rate 3.
    CCAccelAmplitude* back = static_cast<CCAccelAmplitude*>(accel->reverse());
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getRate(), 1.0f);
    EXPECT_FLOAT_EQ(back->getDuration(), 2);
    CCAccelAmplitude* copy = static_cast<CCAccelAmplitude*>(accel->copy());
    EXPECT_FLOAT_EQ(copy->getRate(), 3);
    // The copy belongs to the test and is released here, so it does not outlive the test.
    copy->release();

    // Only a timed action can be wrapped.
    log.Clear();
    // CCStopGrid is an instant action, so wrapping it is refused with a null result and a log line
    // naming CCAmplitude.
    EXPECT_EQ(CCDeccelAmplitude::create(CCStopGrid::create(), 1), nullptr);
    EXPECT_TRUE(log.Contains("CCAmplitude"));
}

// Sizes of zero or less are refused when the action is created. Sizes too large for a grid, and a
// plain CCGridAction, are created but make no grid when started. The node then keeps its earlier
// grid, still on, and a "no grid made" line is logged.
TEST_F(GridActions, BadSizesAreRefusedAndOversizedGridsLeaveTheNodeAlone) {
    log.Clear();
    EXPECT_EQ(CCWaves3D::create(1, 1, ccg(0, 0), 1), nullptr);
    EXPECT_EQ(CCGridAction::create(ccg(-1, 2), 1), nullptr);
    EXPECT_TRUE(log.Contains("CCGridAction: grid size"));

    CCNode* node = CCNode::create();
    // This 2 × 2 grid is the one every case below must leave on the node.
    CCWaves3D* keep = CCWaves3D::create(1, 1, ccg(2, 2), 1);
    keep->startWithTarget(node);
    CCGridBase* kept = node->getGrid();
    struct Case {
        const char* name;
        CCGridAction* action;
    } cases[] = {
        {"sheet 300 x 300", CCWaves3D::create(1, 1, ccg(300, 300), 1)},
        {"tiles 200 x 100", CCTiledGrid3DAction::create(ccg(200, 100), 1)},
        {"plain grid action", CCGridAction::create(ccg(2, 2), 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.action, nullptr);
        log.Clear();
        c.action->startWithTarget(node);
        c.action->update(0.5f);
        EXPECT_EQ(node->getGrid(), kept);
        EXPECT_TRUE(kept->isActive());
        EXPECT_TRUE(log.Contains("no grid made"));
    }
}

// On a 3 × 2 tiled grid, tile (2, 1) is the last one. Setting it changes only the current quad,
// and the original quad keeps depth 0.
TEST_F(GridActions, TiledActionMovesItsTiles) {
    CCNode* node = CCNode::create();
    CCTiledGrid3DAction* action = CCTiledGrid3DAction::create(ccg(3, 2), 1);
    action->startWithTarget(node);
    ASSERT_NE(dynamic_cast<CCTiledGrid3D*>(node->getGrid()), nullptr);
    ccQuad3 q = action->originalTile(ccg(2, 1));
    q.tr.z = 4;
    action->setTile(ccg(2, 1), q);
    EXPECT_FLOAT_EQ(action->tile(ccg(2, 1)).tr.z, 4);
    EXPECT_FLOAT_EQ(action->originalTile(ccg(2, 1)).tr.z, 0);
}

// Random effects, some paired in spawns, reuses, stops and frames. After each
// frame the node's grid must be the one the last grid-installing start left
// there, on unless a stop came after it; ASan catches any write past a grid.
TEST_F(GridActions, Random) {
    // The fixed seed makes the 120 rounds the same on every run, so a failure can be replayed
    // through its round number.
    std::mt19937 rng(62);
    CCNode* node = CCNode::create();
    const ccGridSize sizes[] = {{1, 1}, {2, 2}, {3, 5}, {8, 4}, {16, 16}};
    // The draw is in [0, n). The modulo bias for n of 7 or less is negligible here.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto effect = [&]() -> CCGridAction* {
        // The size is drawn before the kind, so FlipX3D, which takes no size, still uses up a size
        // draw and the sequence stays aligned.
        ccGridSize s = sizes[pick(5)];
        switch (pick(7)) {
            case 0: return CCWaves3D::create(2, 5, s, 1);
            case 1: return CCRipple3D::create(CCPoint(20, 20), 30, 2, 5, s, 1);
            case 2: return CCLiquid::create(2, 5, s, 1);
            case 3: return CCTwirl::create(CCPoint(32, 32), 1, 2, s, 1);
            case 4: return CCFlipX3D::create(1);
            case 5: return CCTiledGrid3DAction::create(s, 1);
            default: return CCPageTurn3D::create(s, 1);
        }
    };
    // This holds the retained running actions, at most five after each round. The oldest is
    // stopped first.
    std::vector<CCFiniteTimeAction*> running;
    // This stays null until the first start that installs a grid, and the per-frame checks are
    // skipped until then.
    CCGridBase* expected = nullptr;
    bool expectActive = false;
    srand(1);
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        // Draws 0 and 1 start an effect, 2 asks for reuse, 3 stops the grid, and 4 only advances a
        // frame.
        switch (pick(5)) {
            case 0:
            case 1: {
                CCGridAction* a = effect();
                CCFiniteTimeAction* run = a;
                CCGridAction* b = nullptr;
                // One effect start in three is paired in a spawn with a second effect.
                if (pick(3) == 0) {
                    b = effect();
                    run = CCSpawn::createWithTwoActions(a, b);
                }
                // The retain keeps the action alive across rounds until the matching release when
                // it leaves the list.
                run->retain();
                run->startWithTarget(node);
                running.push_back(run);
                // The last of the pair to start decides what the node holds.
                for (CCGridAction* g : {a, b}) {
                    if (g && g->getActionGrid()) {
                        expected = g->getActionGrid();
                        expectActive = true;
                    }
                }
                break;
            }
            case 2:
                // A reuse of 1 or 2 leaves the node's grid and its on state as they are, so the
                // expectation does not change.
                CCReuseGrid::create(1 + pick(2))->startWithTarget(node);
                break;
            case 3:
                CCStopGrid::create()->startWithTarget(node);
                // A stop switches the grid off but keeps it on the node, so the expected grid
                // stays the same.
                expectActive = false;
                break;
            default:
                break;
        }
        // Every running action advances by 0.1 each round, including ones whose grid the node no
        // longer shows.
        for (CCFiniteTimeAction* run : running) run->step(0.1f);
        if (expected) {
            EXPECT_EQ(node->getGrid(), expected);
            EXPECT_EQ(node->getGrid()->isActive(), expectActive);
        }
        // Stopping the oldest action must not change which grid the node holds, so the expectation
        // is left as it is.
        if (running.size() > 4) {
            running.front()->stop();
            running.front()->release();
            running.erase(running.begin());
        }
    }
    // The actions still running are stopped and released, balancing the retain each one got when
    // it started.
    for (CCFiniteTimeAction* run : running) {
        run->stop();
        run->release();
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
