// The sheet effects, vertex by vertex: for each effect a table of chosen
// vertices with the coordinates they must have at a given progress (the
// ones that must not move, and worked values for those that do), the flips'
// mirroring, the page turn's start and end, the shaky effect's walk order
// and its refused range, and what a copy carries; then each effect's
// picture, which must stand apart from the flat grid's and match its
// reviewed golden.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "kite/actions/CCActionGrid3D.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "tests/kite/effects/grid_fixture.h"

namespace kite {
namespace test {
namespace {

using GridEffects = GridTest;

// The 64 × 64 view: a grid of n cells per side has steps of 64 / n.
struct Expect {
    int i, j;
    float x, y, z;
};

struct EffectCase {
    const char* name;
    std::function<CCGrid3DAction*()> make;
    float t;
    std::vector<Expect> vertices;
};

void CheckVertices(CCGrid3DAction* action, const std::vector<Expect>& expected) {
    CCGrid3D* grid = static_cast<CCGrid3D*>(action->getActionGrid());
    ASSERT_NE(grid, nullptr);
    for (const Expect& e : expected) {
        SCOPED_TRACE(testing::Message() << "vertex " << e.i << "," << e.j);
        ccVertex3F v = grid->vertex(ccg(e.i, e.j));
        EXPECT_NEAR(v.x, e.x, 1e-3);
        EXPECT_NEAR(v.y, e.y, 1e-3);
        EXPECT_NEAR(v.z, e.z, 1e-3);
    }
}

float WaveZ(float t, float waves, float x, float y, float amp) {
    return sinf(t * 3.1415927f * waves * 2 + (y + x) * 0.01f) * amp;
}

TEST_F(GridEffects, VerticesAtChosenTimes) {
    const float pi = 3.1415927f;
    // Liquid on 2 × 2 (step 32): only (1, 1) at (32, 32) moves.
    const float liquid = 32 + sinf(0.25f * pi * 1 * 2 + 32 * 0.01f) * 4;
    // Waves with both flags, at (1, 1) of 2 × 2: x first, then y from the new x.
    const float wavesX = 32 + sinf(0.25f * pi * 1 * 2 + 32 * 0.01f) * 4;
    const float wavesY = 32 + sinf(0.25f * pi * 1 * 2 + wavesX * 0.01f) * 4;
    // Ripple at (0, 0), radius 20, on 4 × 4 (step 16): vertex (1, 0) is 16 away.
    const float rippleR = 20.0f - 16.0f;
    const float ripple = sinf(0.2f * pi * 1 * 2 + rippleR * 0.1f) * 8 * powf(rippleR / 20.0f, 2);
    // Lens at (32, 32), radius 20, on 4 × 4: vertex (1, 2) at (16, 32) is 16 away.
    const float lensZ = expf(logf((20.0f - 16.0f) / 20.0f) * 0.7f) * 20.0f * 0.7f;

    const std::vector<EffectCase> cases = {
        {"Waves3D", [] { return CCWaves3D::create(2, 6, ccg(4, 4), 1); }, 0.3f,
         {{0, 0, 0, 0, WaveZ(0.3f, 2, 0, 0, 6)}, {3, 1, 48, 16, WaveZ(0.3f, 2, 48, 16, 6)}}},
        {"Liquid 2x2", [] { return CCLiquid::create(1, 4, ccg(2, 2), 1); }, 0.25f,
         {{1, 1, liquid, liquid, 0}, {0, 1, 0, 32, 0}, {2, 1, 64, 32, 0}, {1, 0, 32, 0, 0}, {1, 2, 32, 64, 0}}},
        {"Liquid 1x4", [] { return CCLiquid::create(1, 4, ccg(1, 4), 1); }, 0.25f,
         {{0, 1, 0, 16, 0}, {1, 2, 64, 32, 0}, {0, 3, 0, 48, 0}}},
        {"Waves both", [] { return CCWaves::create(1, 4, true, true, ccg(2, 2), 1); }, 0.25f,
         {{1, 1, wavesX, wavesY, 0}}},
        {"Waves vertical only", [] { return CCWaves::create(1, 4, false, true, ccg(2, 2), 1); }, 0.25f,
         {{1, 1, wavesX, 32, 0}}},
        {"Ripple3D", [] { return CCRipple3D::create(CCPoint(0, 0), 20, 1, 8, ccg(4, 4), 1); }, 0.2f,
         {{1, 0, 16, 0, ripple}, {2, 0, 32, 0, 0}, {4, 4, 64, 64, 0}, {0, 2, 0, 32, 0}}},
        {"Lens3D", [] { return CCLens3D::create(CCPoint(32, 32), 20, ccg(4, 4), 1); }, 0.5f,
         {{2, 2, 32, 32, 0}, {1, 2, 16, 32, lensZ}, {0, 0, 0, 0, 0}, {0, 2, 0, 32, 0}}},
        {"Twirl centre", [] { return CCTwirl::create(CCPoint(32, 32), 1, 5, ccg(4, 4), 1); }, 0.4f,
         {{2, 2, 32, 32, 0}}},
        {"FlipX3D t=0", [] { return CCFlipX3D::create(1); }, 0.0f,
         {{0, 0, 0, 0, 0}, {0, 1, 0, 64, 0}, {1, 0, 64, 0, 0}, {1, 1, 64, 64, 0}}},
        {"FlipX3D t=1", [] { return CCFlipX3D::create(1); }, 1.0f,
         {{0, 0, 64, 0, 1}, {0, 1, 64, 64, 1}, {1, 0, 0, 0, -1}, {1, 1, 0, 64, -1}}},
        {"FlipY3D t=1", [] { return CCFlipY3D::create(1); }, 1.0f,
         {{0, 0, 0, 64, 1}, {1, 0, 64, 64, 1}, {0, 1, 0, 0, -1}, {1, 1, 64, 0, -1}}},
        {"PageTurn3D t=0", [] { return CCPageTurn3D::create(ccg(4, 4), 1); }, 0.0f,
         {{0, 0, 0, 0, 0.5f}, {3, 2, 48, 32, 0.5f}, {4, 4, 64, 64, 0.5f}}},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* node = CCNode::create();
        CCGrid3DAction* action = c.make();
        ASSERT_NE(action, nullptr);
        action->startWithTarget(node);
        action->update(c.t);
        CheckVertices(action, c.vertices);
        action->stop();
    }
}

TEST_F(GridEffects, AmplitudeRateZeroIsFlat) {
    const std::vector<std::function<CCGrid3DAction*()>> makers = {
        [] { return CCWaves3D::create(2, 9, ccg(4, 4), 1); },
        [] { return CCRipple3D::create(CCPoint(32, 32), 40, 2, 9, ccg(4, 4), 1); },
        [] { return CCLiquid::create(2, 9, ccg(4, 4), 1); },
        [] { return CCWaves::create(2, 9, true, true, ccg(4, 4), 1); },
        [] { return CCTwirl::create(CCPoint(10, 20), 2, 9, ccg(4, 4), 1); },
    };
    for (size_t n = 0; n < makers.size(); ++n) {
        SCOPED_TRACE(n);
        CCNode* node = CCNode::create();
        CCGrid3DAction* action = makers[n]();
        action->setAmplitudeRate(0);
        action->startWithTarget(node);
        action->update(0.37f);
        CCGrid3D* grid = static_cast<CCGrid3D*>(action->getActionGrid());
        for (int i = 0; i <= 4; ++i) {
            for (int j = 0; j <= 4; ++j) {
                ccVertex3F v = grid->vertex(ccg(i, j)), o = grid->originalVertex(ccg(i, j));
                EXPECT_NEAR(v.x, o.x, 1e-4) << i << "," << j;
                EXPECT_NEAR(v.y, o.y, 1e-4) << i << "," << j;
                EXPECT_EQ(v.z, 0) << i << "," << j;
            }
        }
        action->stop();
    }
}

TEST_F(GridEffects, PageTurnAtTheEndIsNotFiniteAndDoesNotCrash) {
    CCNode* node = CCNode::create();
    CCPageTurn3D* turn = CCPageTurn3D::create(ccg(2, 2), 1);
    turn->startWithTarget(node);
    turn->update(1.0f);
    EXPECT_FALSE(std::isfinite(static_cast<CCGrid3D*>(turn->getActionGrid())->vertex(ccg(1, 1)).y));
    turn->stop();
}

TEST_F(GridEffects, LensRecomputesOnlyAfterAMove) {
    CCNode* node = CCNode::create();
    CCLens3D* lens = CCLens3D::create(CCPoint(32, 32), 30, ccg(4, 4), 1);
    lens->startWithTarget(node);
    lens->update(0.1f);
    CCGrid3D* grid = static_cast<CCGrid3D*>(lens->getActionGrid());
    const float before = grid->vertex(ccg(1, 2)).z;
    EXPECT_GT(before, 0);
    lens->setLensEffect(0.2f);
    lens->update(0.2f);
    EXPECT_EQ(grid->vertex(ccg(1, 2)).z, before) << "a new lens effect alone waits for a move";
    lens->setPosition(CCPoint(48, 32));
    lens->update(0.4f);
    EXPECT_EQ(grid->vertex(ccg(3, 2)).z, 0) << "the vertex at the position";
    EXPECT_NE(grid->vertex(ccg(1, 2)).z, before);
    lens->stop();
}

TEST_F(GridEffects, ShakyWalksTheVerticesInOrderAndRangeZeroMovesNothing) {
    CCNode* node = CCNode::create();
    CCShaky3D* shaky = CCShaky3D::create(3, true, ccg(2, 1), 1);
    shaky->startWithTarget(node);
    srand(1);
    std::vector<int> draws;
    for (int n = 0; n < 6 * 3; ++n) draws.push_back(rand() % 6 - 3);
    srand(1);
    shaky->update(0.5f);
    CCGrid3D* grid = static_cast<CCGrid3D*>(shaky->getActionGrid());
    size_t k = 0;
    for (int i = 0; i <= 2; ++i) {
        for (int j = 0; j <= 1; ++j) {
            ccVertex3F v = grid->vertex(ccg(i, j)), o = grid->originalVertex(ccg(i, j));
            EXPECT_EQ(v.x - o.x, draws[k++]) << i << "," << j;
            EXPECT_EQ(v.y - o.y, draws[k++]) << i << "," << j;
            EXPECT_EQ(v.z - o.z, draws[k++]) << i << "," << j;
        }
    }
    shaky->stop();

    // A range of 0 from a script: no division by zero, no draw, no move.
    log.Clear();
    CCShaky3D* still = CCShaky3D::create(0, true, ccg(2, 2), 1);
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(log.Contains("CCShaky3D: range 0"));
    still->startWithTarget(node);
    srand(7);
    const int next = rand();
    srand(7);
    still->update(0.5f);
    EXPECT_EQ(rand(), next) << "no random number drawn";
    CCGrid3D* flat = static_cast<CCGrid3D*>(still->getActionGrid());
    EXPECT_EQ(flat->vertex(ccg(1, 1)).x, flat->originalVertex(ccg(1, 1)).x);
    still->stop();
}

TEST_F(GridEffects, FlipsRefuseOtherSizesAndCopiesResetTheirDefaults) {
    log.Clear();
    CCFlipX3D* flip = CCFlipX3D::create(1);
    ASSERT_NE(flip, nullptr);
    EXPECT_FALSE(flip->initWithSize(ccg(2, 2), 1));
    EXPECT_TRUE(log.Contains("Grid size must be (1,1)"));

    CCWaves3D* waves = CCWaves3D::create(2, 7, ccg(3, 3), 2);
    waves->setAmplitudeRate(0.25f);
    CCWaves3D* wavesCopy = static_cast<CCWaves3D*>(waves->copy());
    EXPECT_FLOAT_EQ(wavesCopy->getAmplitude(), 7);
    EXPECT_FLOAT_EQ(wavesCopy->getAmplitudeRate(), 1.0f);
    EXPECT_EQ(wavesCopy->getGridSize().x, 3);
    EXPECT_FLOAT_EQ(wavesCopy->getDuration(), 2);
    wavesCopy->release();

    CCLens3D* lens = CCLens3D::create(CCPoint(5, 6), 10, ccg(2, 2), 1);
    lens->setLensEffect(0.1f);
    CCLens3D* lensCopy = static_cast<CCLens3D*>(lens->copy());
    EXPECT_FLOAT_EQ(lensCopy->getLensEffect(), 0.7f);
    EXPECT_FLOAT_EQ(lensCopy->getPosition().y, 6);
    lensCopy->release();

    CCFlipY3D* flipY = CCFlipY3D::create(3);
    CCFlipY3D* flipCopy = static_cast<CCFlipY3D*>(flipY->copy());
    EXPECT_NE(dynamic_cast<CCFlipY3D*>(flipCopy), nullptr);
    EXPECT_FLOAT_EQ(flipCopy->getDuration(), 3);
    flipCopy->release();

    // A reversed effect runs through CCReverseTime: t = 1 − t.
    CCNode* node = CCNode::create();
    CCActionInterval* back = CCFlipX3D::create(1)->reverse();
    ASSERT_NE(back, nullptr);
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_FLOAT_EQ(static_cast<CCGrid3D*>(node->getGrid())->vertex(ccg(1, 1)).x, 64);
    back->stop();
}

}  // namespace
}  // namespace test
}  // namespace kite

namespace kite {
namespace test {
namespace {

TEST_F(GridGolden, Effects) {
    struct Case {
        const char* golden;
        std::function<CCGridAction*()> make;
        float t;
    } cases[] = {
        {"grid_waves3d", [] { return CCWaves3D::create(2, 10, ccg(8, 8), 1); }, 0.5f},
        // Ripple off the view's centre, where depth moves a vertex furthest
        // across the picture, at a time its rings stand high.
        {"grid_ripple3d", [] { return CCRipple3D::create(CCPoint(24, 24), 40, 2, 20, ccg(8, 8), 1); }, 0.125f},
        {"grid_lens3d", [] { return CCLens3D::create(CCPoint(32, 32), 24, ccg(8, 8), 1); }, 0.5f},
        {"grid_liquid", [] { return CCLiquid::create(2, 20, ccg(8, 8), 1); }, 0.5f},
        {"grid_waves", [] { return CCWaves::create(2, 15, true, true, ccg(8, 8), 1); }, 0.5f},
        // Twirl at a quarter: at a half its angle is cos(π/2 + π·n) = 0 for
        // every whole number of twirls, and the picture would be flat.
        {"grid_twirl", [] { return CCTwirl::create(CCPoint(32, 32), 1, 1.5f, ccg(8, 8), 1); }, 0.25f},
        {"grid_flipx3d", [] { return CCFlipX3D::create(1); }, 0.5f},
        // At a half the page has hardly begun to curl; at three quarters
        // its right side has turned away.
        {"grid_pageturn3d", [] { return CCPageTurn3D::create(ccg(8, 8), 1); }, 0.75f},
    };
    const RGBAImage flat = Flat();
    EXPECT_MATCHES_GOLDEN(flat, "grid_tiled_flat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        CCGridAction* action = c.make();
        ASSERT_NE(action, nullptr);
        const RGBAImage picture = Draw(action, c.t);
        EXPECT_GE(PixelsApart(picture, flat, 8), kMovedPixels) << "hardly moved";
        EXPECT_MATCHES_GOLDEN(picture, c.golden);
    }
    // Shaky draws from the process-wide generator: seeded for the picture.
    srand(1);
    const RGBAImage shaky = Draw(CCShaky3D::create(2, false, ccg(8, 8), 1), 0.5f);
    EXPECT_GE(PixelsApart(shaky, flat, 8), kMovedPixels) << "hardly moved";
    EXPECT_MATCHES_GOLDEN(shaky, "grid_shaky3d");
}

}  // namespace
}  // namespace test
}  // namespace kite
