// The tile effects, tile by tile on the 64 × 64 view: the random effects'
// draws (range, walk order, seeding, the shattered effect's single step),
// the shuffle's and turn-off's orders and where their tiles land, the
// fade-outs' on, off and shrunk tiles, the depth effects and the split
// rows and columns; copies start afresh, and bad sizes and ranges are
// refused or inert without touching the generator.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "kite/actions/CCActionTiledGrid.h"
#include "kite/base_nodes/CCNode.h"
#include "tests/kite/effects/grid_fixture.h"

namespace kite {
namespace test {
namespace {

using Tiles = GridTest;

// The static_cast assumes the action's grid is tiled; the result is null when the action holds no
// grid.
CCTiledGrid3D* GridOf(CCTiledGrid3DAction* action) {
    return static_cast<CCTiledGrid3D*>(action->getActionGrid());
}

// The action is started on a fresh node and handed back, so creation and start fit in one
// expression.
CCTiledGrid3DAction* Started(CCTiledGrid3DAction* action) {
    action->startWithTarget(CCNode::create());
    return action;
}

// The quad is flattened as bl, br, tl, tr, with x, y and z for each corner. Index c with c % 3 ==
// 2 is therefore a depth.
std::vector<float> Coords(const ccQuad3& q) {
    return {q.bl.x, q.bl.y, q.bl.z, q.br.x, q.br.y, q.br.z, q.tl.x, q.tl.y, q.tl.z, q.tr.x, q.tr.y, q.tr.z};
}

// Tiles are walked with the column i outside and the row j inside. Tile (i, j) therefore starts at
// float (i · size.y + j) · 12, the same walk order the effects use.
std::vector<float> AllTiles(CCTiledGrid3DAction* action) {
    std::vector<float> all;
    CCTiledGrid3D* grid = GridOf(action);
    const ccGridSize size = action->getGridSize();
    for (int i = 0; i < size.x; ++i)
        for (int j = 0; j < size.y; ++j) {
            std::vector<float> c = Coords(grid->tile(ccg(i, j)));
            all.insert(all.end(), c.begin(), c.end());
        }
    return all;
}

// A tile is counted as off when all 12 of its coordinates are zero.
bool IsOff(CCTiledGrid3D* grid, const ccGridSize& pos) { return Coords(grid->tile(pos)) == std::vector<float>(12, 0.0f); }

// A tile is counted as on when it matches its original quad exactly.
bool IsOn(CCTiledGrid3D* grid, const ccGridSize& pos) {
    return Coords(grid->tile(pos)) == Coords(grid->originalTile(pos));
}

// With range 1 each draw is rand() % 2 − 1, following the rand() % 10 − 5 pattern for range 5
// below, so it is −1 or 0. Depths must stay put unless the z flag is set.
TEST_F(Tiles, ShakyRangeOneMovesEachCoordinateByMinusOneOrZero) {
    for (bool shakeZ : {false, true}) {
        SCOPED_TRACE(shakeZ ? "shake z" : "flat");
        srand(4);
        CCTiledGrid3DAction* shaky = Started(CCShakyTiles3D::create(1, shakeZ, ccg(3, 2), 1));
        shaky->update(0.4f);
        CCTiledGrid3D* grid = GridOf(shaky);
        int moved = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j) {
                const std::vector<float> now = Coords(grid->tile(ccg(i, j)));
                const std::vector<float> was = Coords(grid->originalTile(ccg(i, j)));
                for (size_t c = 0; c < 12; ++c) {
                    const float d = now[c] - was[c];
                    if (c % 3 == 2 && !shakeZ) {
                        EXPECT_EQ(d, 0.0f);
                    } else {
                        EXPECT_TRUE(d == -1.0f || d == 0.0f) << "coordinate " << c << " moved by " << d;
                    }
                    moved += d != 0.0f;
                }
            }
        // At least one move shows that draws actually happened; an effect that drew nothing would
        // pass the per-coordinate checks.
        EXPECT_GT(moved, 0);
    }
}

// The expected tiles replay the draws: for each tile in walk order, four x draws for bl, br, tl
// and tr, then four y draws, and no z draws with the flag off. Reseeding with 9 before the update
// gives the effect the same sequence.
TEST_F(Tiles, ShakyDrawsXsThenYsOfTheFourCornersInWalkOrder) {
    srand(9);
    std::vector<float> expected;
    CCTiledGrid3DAction* shaky = Started(CCShakyTiles3D::create(5, false, ccg(2, 2), 1));
    CCTiledGrid3D* grid = GridOf(shaky);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            ccQuad3 q = grid->originalTile(ccg(i, j));
            for (ccVertex3F* c : {&q.bl, &q.br, &q.tl, &q.tr}) c->x += static_cast<float>(rand() % 10 - 5);
            for (ccVertex3F* c : {&q.bl, &q.br, &q.tl, &q.tr}) c->y += static_cast<float>(rand() % 10 - 5);
            std::vector<float> c = Coords(q);
            expected.insert(expected.end(), c.begin(), c.end());
        }
    srand(9);
    shaky->update(0.5f);
    EXPECT_EQ(AllTiles(shaky), expected);
}

// The shattered effect moves its tiles at its first update only. Later updates at any progress,
// even back to 0, leave them as they were.
TEST_F(Tiles, ShatteredChangesTilesAtItsFirstStepOnlyAndNeverAgain) {
    srand(2);
    CCShatteredTiles3D* shattered = CCShatteredTiles3D::create(4, true, ccg(3, 3), 1);
    Started(shattered);
    const std::vector<float> flat = AllTiles(shattered);
    shattered->update(0.1f);
    const std::vector<float> first = AllTiles(shattered);
    EXPECT_NE(first, flat);
    for (float t : {0.5f, 1.0f, 0.0f}) {
        shattered->update(t);
        EXPECT_EQ(AllTiles(shattered), first) << "t " << t;
    }
    // The once flag outlives the run: a second run leaves its fresh grid flat.
    shattered->startWithTarget(CCNode::create());
    shattered->update(0.1f);
    EXPECT_EQ(AllTiles(shattered), flat);
    // A copy starts afresh.
    CCShatteredTiles3D* copy = static_cast<CCShatteredTiles3D*>(shattered->copy());
    // The copy is handed to autorelease so the test need not release it by hand.
    copy->autorelease();
    Started(copy);
    copy->update(0.1f);
    EXPECT_NE(AllTiles(copy), flat);
}

// The order is read right after the start, before any update.
std::vector<int> ShuffleOrder(int seed, const ccGridSize& size) {
    CCShuffleTiles* shuffle = CCShuffleTiles::create(seed, size, 1);
    Started(shuffle);
    return shuffle->getTilesOrder();
}

// Seed 7 must give the same order even after the process generator is reseeded, and the order must
// be a permutation of 0 to 11. Seed −1 takes its order from the process generator, so the same
// srand gives the same order and a different srand a different one.
TEST_F(Tiles, ShuffleSeedsGiveRepeatableOrdersAndMinusOneFollowsTheGenerator) {
    const std::vector<int> a = ShuffleOrder(7, ccg(4, 3));
    srand(123);
    const std::vector<int> b = ShuffleOrder(7, ccg(4, 3));
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.size(), 12u);
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 12; ++k) EXPECT_EQ(sorted[k], k);

    srand(11);
    const std::vector<int> c = ShuffleOrder(-1, ccg(4, 3));
    srand(11);
    const std::vector<int> d = ShuffleOrder(-1, ccg(4, 3));
    srand(12);
    const std::vector<int> e = ShuffleOrder(-1, ccg(4, 3));
    EXPECT_EQ(c, d);
    EXPECT_NE(c, e);
}

// A seeded start must not reseed the process-wide generator: every other
// user of rand() (particle spreads, the shaky effects, tools that seed it
// themselves) would restart its sequence whenever such an effect starts.
// The seed still gives the order the library's rand() gives after
// srand(seed), so saved pictures of seeded effects stay as they were.
TEST_F(Tiles, ASeededStartLeavesTheProcessGeneratorWhereItWas) {
    // This builds the reference order by seeding the library generator, then doing a backward
    // Fisher–Yates shuffle that swaps index i with rand() % (i + 1). Count 20 matches the 5 × 4
    // grids below.
    const auto libraryOrder = [](int seed, unsigned int count) {
        srand(static_cast<unsigned int>(seed));
        std::vector<int> order(count);
        for (unsigned int k = 0; k < count; ++k) order[k] = static_cast<int>(k);
        for (int i = static_cast<int>(count) - 1; i >= 0; --i) std::swap(order[i], order[rand() % (i + 1)]);
        return order;
    };
    const struct {
        const char* name;
        std::function<CCTiledGrid3DAction*(int seed)> make;
        std::function<std::vector<int>(CCTiledGrid3DAction*)> order;
    } effects[] = {
        {"shuffle", [](int seed) { return CCShuffleTiles::create(seed, ccg(5, 4), 1); },
         [](CCTiledGrid3DAction* a) { return static_cast<CCShuffleTiles*>(a)->getTilesOrder(); }},
        {"turn off", [](int seed) { return CCTurnOffTiles::create(seed, ccg(5, 4), 1); },
         [](CCTiledGrid3DAction* a) { return static_cast<CCTurnOffTiles*>(a)->getTilesOrder(); }},
    };
    for (const auto& effect : effects) {
        // The seeds include 0, a negative value and the largest int, which libraryOrder turns into
        // unsigned for srand.
        for (int seed : {0, 1, 7, 123456789, -5, 2147483647}) {
            SCOPED_TRACE(testing::Message() << effect.name << ", seed " << seed);
            const std::vector<int> expected = libraryOrder(seed, 20);
            // After srand(31) the first two values are recorded and the generator is reseeded, and
            // one value is drawn. If the start neither reseeds nor draws from the generator, the
            // next draw is the second value.
            srand(31);
            const int first = rand();
            const int second = rand();
            srand(31);
            EXPECT_EQ(rand(), first);
            CCTiledGrid3DAction* action = Started(effect.make(seed));
            EXPECT_EQ(rand(), second) << "the start reseeded the process's generator";
            EXPECT_EQ(effect.order(action), expected);
        }
    }
}

// The row step is 64 / 3 = 21.33, so slides along y show the truncation. The column step is 16,
// but a slide of 2 × 0.3 × 16 = 9.6 is still cut to 9.
TEST_F(Tiles, ShuffledTilesSlideInWholePointsToTheirPlaces) {
    // 4 × 3 on the 64 × 64 view: steps of 16 and 21.33, so the row slide is
    // truncated to whole points. The first seed whose order leaves a tile in
    // its own place also shows that such a tile never moves.
    CCShuffleTiles* shuffle = nullptr;
    // The search stops at the first seed in 1 to 99 whose order maps some tile to itself.
    for (int seed = 1; seed < 100 && !shuffle; ++seed) {
        CCShuffleTiles* candidate = CCShuffleTiles::create(seed, ccg(4, 3), 1);
        Started(candidate);
        const std::vector<int>& order = candidate->getTilesOrder();
        for (int k = 0; k < 12; ++k)
            if (order[k] == k) shuffle = candidate;
    }
    ASSERT_NE(shuffle, nullptr);
    CCTiledGrid3D* grid = GridOf(shuffle);
    const CCPoint step = grid->getStep();
    const std::vector<int>& order = shuffle->getTilesOrder();
    for (float t : {0.3f, 1.0f}) {
        shuffle->update(t);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                SCOPED_TRACE(testing::Message() << "tile " << i << "," << j << " t " << t);
                // The order is indexed like AllTiles, i · 3 + j. The value's v / 3 is the
                // destination column and v % 3 the destination row.
                const int v = order[i * 3 + j];
                const ccGridSize delta = shuffle->getDelta(ccg(i, j));
                EXPECT_EQ(delta.x, v / 3 - i);
                EXPECT_EQ(delta.y, v % 3 - j);
                const ccQuad3 now = grid->tile(ccg(i, j));
                const ccQuad3 was = grid->originalTile(ccg(i, j));
                // The slide is delta × t × step cut to an int. For example, delta.y = 1 at t 0.3
                // gives 6.4 and so 6.
                EXPECT_NEAR(now.tr.x - was.tr.x, static_cast<float>(static_cast<int>(delta.x * t * step.x)), 1e-4);
                EXPECT_NEAR(now.tl.y - was.tl.y, static_cast<float>(static_cast<int>(delta.y * t * step.y)), 1e-4);
                // Shuffling moves tiles only in the plane; depths stay as they were.
                EXPECT_EQ(now.br.z, was.br.z);
                if (v == i * 3 + j) {
                    EXPECT_TRUE(IsOn(grid, ccg(i, j)));
                }
                if (t == 1.0f) {
                    // Columns are whole points wide: a tile lands on its place's x exactly.
                    EXPECT_EQ(now.bl.x, grid->originalTile(ccg(v / 3, v % 3)).bl.x);
                }
            }
    }
}

// Creating the effect without a seed must match seed 0 whatever the process generator holds. At t
// 0.5, 0.5 × 12 = 6, so the first six tiles in the order are off and the other six on.
TEST_F(Tiles, TurnOffWithoutSeedIsSeedZeroAndHalfTimeTurnsOffHalfTheOrder) {
    srand(55);
    CCTurnOffTiles* unseeded = CCTurnOffTiles::create(ccg(4, 3), 1);
    Started(unseeded);
    srand(77);
    CCTurnOffTiles* zero = CCTurnOffTiles::create(0, ccg(4, 3), 1);
    Started(zero);
    EXPECT_EQ(unseeded->getTilesOrder(), zero->getTilesOrder());

    const std::vector<int>& order = zero->getTilesOrder();
    ASSERT_EQ(order.size(), 12u);
    zero->update(0.5f);
    CCTiledGrid3D* grid = GridOf(zero);
    for (size_t k = 0; k < 12; ++k) {
        const ccGridSize pos = ccg(order[k] / 3, order[k] % 3);
        SCOPED_TRACE(testing::Message() << "order " << k);
        EXPECT_EQ(IsOff(grid, pos), k < 6);
        EXPECT_EQ(IsOn(grid, pos), k >= 6);
    }
    // Back to the start: everything is restored.
    zero->update(0.0f);
    // Going back to t 0 must switch every tile on again, including the six turned off at the half.
    for (int v = 0; v < 12; ++v) EXPECT_TRUE(IsOn(grid, ccg(v / 3, v % 3)));
}

// A second start of the same action rebuilds the same order from its seed. A copy has an empty
// order until it starts, then matches, since it carries the same seed.
TEST_F(Tiles, ArraysAreRebuiltAtEveryStart) {
    CCShuffleTiles* shuffle = CCShuffleTiles::create(5, ccg(3, 2), 1);
    Started(shuffle);
    const std::vector<int> first = shuffle->getTilesOrder();
    Started(shuffle);
    EXPECT_EQ(shuffle->getTilesOrder(), first);
    CCShuffleTiles* copy = static_cast<CCShuffleTiles*>(shuffle->copy());
    copy->autorelease();
    EXPECT_TRUE(copy->getTilesOrder().empty());
    Started(copy);
    EXPECT_EQ(copy->getTilesOrder(), first);
}

// ------------------------------------------------------------ fade-outs

struct FadeCase {
    const char* name;
    std::function<CCTiledGrid3DAction*()> make;
    float t;
    // Expected state of tile (i, j): 'on', 'off', or 'part' (shrunk).
    std::function<char(int i, int j)> expect;
};

// The letters follow the cases' convention: 'x' is off, 'o' is on, and 'p' is any other shape, a
// shrunk tile.
char Classify(CCTiledGrid3D* grid, const ccGridSize& pos) {
    if (IsOff(grid, pos)) return 'x';
    if (IsOn(grid, pos)) return 'o';
    return 'p';
}

TEST_F(Tiles, FadeOutsTurnTilesOnOffOrShrinkThem) {
    // 4 × 4: gx + gy = 8.
    const std::vector<FadeCase> cases = {
        {"TR at 0", [] { return CCFadeOutTRTiles::create(ccg(4, 4), 1); }, 0.0f, [](int, int) { return 'o'; }},
        {"TR at 0.25", [] { return CCFadeOutTRTiles::create(ccg(4, 4), 1); }, 0.25f,
         [](int i, int j) { return i + j == 0 ? 'x' : (i + j >= 2 ? 'o' : 'p'); }},
        {"TR at 0.01", [] { return CCFadeOutTRTiles::create(ccg(4, 4), 1); }, 0.01f,
         [](int i, int j) { return i + j == 0 ? 'x' : 'o'; }},
        {"BL at 1", [] { return CCFadeOutBLTiles::create(ccg(4, 4), 1); }, 1.0f,
         [](int i, int j) { return i + j == 0 ? 'o' : 'x'; }},
        {"BL at 0.5", [] { return CCFadeOutBLTiles::create(ccg(4, 4), 1); }, 0.5f,
         [](int i, int j) { return i + j <= 4 ? 'o' : 'p'; }},
        {"Up at 0.5", [] { return CCFadeOutUpTiles::create(ccg(4, 4), 1); }, 0.5f,
         [](int, int j) { return j == 0 ? 'x' : (j >= 2 ? 'o' : 'p'); }},
        {"Up at 1", [] { return CCFadeOutUpTiles::create(ccg(4, 4), 1); }, 1.0f,
         [](int, int j) { return j == 0 ? 'x' : 'p'; }},
        {"Down at 1", [] { return CCFadeOutDownTiles::create(ccg(4, 4), 1); }, 1.0f,
         [](int, int j) { return j == 0 ? 'o' : 'x'; }},
        {"Down at 0.5", [] { return CCFadeOutDownTiles::create(ccg(4, 4), 1); }, 0.5f,
         [](int, int j) { return j <= 2 ? 'o' : 'p'; }},
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCTiledGrid3DAction* fade = Started(c.make());
        fade->update(c.t);
        CCTiledGrid3D* grid = GridOf(fade);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // Any expected letter other than 'o' or 'x' counts as 'p', a shrunk tile.
                const char want = c.expect(i, j) == 'o' ? 'o' : (c.expect(i, j) == 'x' ? 'x' : 'p');
                EXPECT_EQ(Classify(grid, ccg(i, j)), want) << "tile " << i << "," << j;
            }
    }
}

// transformTile is called directly with a distance of 0.25. TR pulls all four sides in by half a
// step × 0.75 = 8 × 0.75 = 6 points, while Up moves only y. The original quad from the TR grid
// serves for the Up grid, which has the same size on the same view.
TEST_F(Tiles, FadeOutShrinksTowardTheCentreOrVerticallyOnly) {
    CCFadeOutTRTiles* tr = CCFadeOutTRTiles::create(ccg(4, 4), 1);
    Started(tr);
    CCTiledGrid3D* grid = GridOf(tr);
    const float half = grid->getStep().x / 2;   // 8 on the 64 × 64 view
    const ccQuad3 was = grid->originalTile(ccg(1, 2));
    tr->transformTile(ccg(1, 2), 0.25f);
    ccQuad3 now = grid->tile(ccg(1, 2));
    EXPECT_FLOAT_EQ(now.bl.x, was.bl.x + half * 0.75f);
    EXPECT_FLOAT_EQ(now.tr.x, was.tr.x - half * 0.75f);
    EXPECT_FLOAT_EQ(now.tl.y, was.tl.y - half * 0.75f);
    EXPECT_FLOAT_EQ(now.br.y, was.br.y + half * 0.75f);

    CCFadeOutUpTiles* up = CCFadeOutUpTiles::create(ccg(4, 4), 1);
    Started(up);
    grid = GridOf(up);
    up->transformTile(ccg(1, 2), 0.25f);
    now = grid->tile(ccg(1, 2));
    EXPECT_FLOAT_EQ(now.bl.x, was.bl.x);
    EXPECT_FLOAT_EQ(now.tr.x, was.tr.x);
    EXPECT_FLOAT_EQ(now.bl.y, was.bl.y + half * 0.75f);
    EXPECT_FLOAT_EQ(now.tr.y, was.tr.y - half * 0.75f);
}

// ------------------------------------------------------------ depth and splits

TEST_F(Tiles, WavesSetOneDepthPerTileAndJumpsAlternate) {
    CCWavesTiles3D* waves = CCWavesTiles3D::create(2, 5, ccg(4, 4), 1);
    Started(waves);
    CCTiledGrid3D* grid = GridOf(waves);
    // At t 0 the wave term for tile (0, 0) is sin(0 + 0) = 0.
    waves->update(0.0f);
    EXPECT_EQ(grid->tile(ccg(0, 0)).tr.z, 0.0f);
    waves->update(0.3f);
    const std::vector<float> once = AllTiles(waves);
    // Updating twice at the same progress must give the same depths, because each update assigns
    // the depth rather than adding to it.
    waves->update(0.3f);
    EXPECT_EQ(AllTiles(waves), once) << "depth is replaced, not added";
    const ccQuad3 q = grid->tile(ccg(2, 1));
    // Tile (2, 1) of a 4 × 4 grid on a 64-point view has its corner at (32, 16). The phase uses
    // their sum, 48, with 2 waves and amplitude 5, and all four corners share the value.
    const float w = sinf(0.3f * 3.1415927f * 2 * 2 + (16 + 32) * 0.01f) * 5;
    for (float z : {q.bl.z, q.br.z, q.tl.z, q.tr.z}) EXPECT_NEAR(z, w, 1e-5);

    CCJumpTiles3D* jump = CCJumpTiles3D::create(1, 10, ccg(2, 2), 1);
    Started(jump);
    grid = GridOf(jump);
    jump->update(0.0f);
    EXPECT_EQ(grid->tile(ccg(0, 0)).bl.z, 0.0f);
    EXPECT_NEAR(grid->tile(ccg(1, 0)).bl.z, 0.0f, 1e-5);
    // At t 0.25 with one jump, sin(0.25 · π · 2) = 1. Tiles with an even i + j rise to +10 and
    // those with an odd i + j sink to −10.
    jump->update(0.25f);
    EXPECT_NEAR(grid->tile(ccg(0, 0)).tr.z, 10.0f, 1e-4);
    EXPECT_NEAR(grid->tile(ccg(1, 1)).tr.z, 10.0f, 1e-4);
    EXPECT_NEAR(grid->tile(ccg(0, 1)).tr.z, -10.0f, 1e-4);
    EXPECT_NEAR(grid->tile(ccg(1, 0)).bl.z, -10.0f, 1e-4);
}

// Rows split a 1 × 3 grid and columns a 3 × 1 grid. Even slices slide back and odd slices forward,
// by the full window width or height times t: at t 0.5, row 0 moves −width/2 and row 1 +width/2.
TEST_F(Tiles, SplitRowsAndColumnsSlideAlternatelyByTheWindowSize) {
    const CCSize win = director->getWinSizeInPixels();
    struct Case {
        const char* name;
        std::function<CCTiledGrid3DAction*()> make;
        bool rows;
    };
    const std::vector<Case> cases = {
        {"rows", [] { return CCSplitRows::create(3, 1); }, true},
        {"cols", [] { return CCSplitCols::create(3, 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCTiledGrid3DAction* split = Started(c.make());
        EXPECT_EQ(split->getGridSize().x, c.rows ? 1 : 3);
        EXPECT_EQ(split->getGridSize().y, c.rows ? 3 : 1);
        CCTiledGrid3D* grid = GridOf(split);
        for (float t : {0.5f, 1.0f}) {
            split->update(t);
            for (int k = 0; k < 3; ++k) {
                const ccGridSize pos = c.rows ? ccg(0, k) : ccg(k, 0);
                const float sign = k % 2 == 0 ? -1.0f : 1.0f;
                const ccQuad3 now = grid->tile(pos);
                const ccQuad3 was = grid->originalTile(pos);
                const float along = c.rows ? now.br.x - was.br.x : now.tl.y - was.tl.y;
                const float across = c.rows ? now.tl.y - was.tl.y : now.br.x - was.br.x;
                EXPECT_FLOAT_EQ(along, sign * (c.rows ? win.width : win.height) * t) << k;
                // A slice slides only along its own direction, never across it.
                EXPECT_EQ(across, 0.0f);
            }
        }
    }
}

// ------------------------------------------------------------ bad input

TEST_F(Tiles, BadRangesAndSizesAreInertOrRefused) {
    // Ranges 0 and −1 are accepted with a log line. Their updates must draw nothing from the
    // process generator and leave every tile flat.
    for (int range : {0, -1}) {
        SCOPED_TRACE(range);
        log.Clear();
        CCTiledGrid3DAction* shaky = CCShakyTiles3D::create(range, true, ccg(2, 2), 1);
        CCTiledGrid3DAction* shattered = CCShatteredTiles3D::create(range, true, ccg(2, 2), 1);
        ASSERT_NE(shaky, nullptr);
        ASSERT_NE(shattered, nullptr);
        EXPECT_TRUE(log.Contains("shakes nothing"));
        for (CCTiledGrid3DAction* action : {shaky, shattered}) {
            Started(action);
            const std::vector<float> flat = AllTiles(action);
            srand(3);
            action->update(0.5f);
            const int next = rand();
            srand(3);
            EXPECT_EQ(next, rand()) << "no number drawn";
            EXPECT_EQ(AllTiles(action), flat);
        }
    }
    log.Clear();
    // A split count of zero or less and a grid side of zero are refused at creation with a null
    // result.
    EXPECT_EQ(CCSplitRows::create(0, 1), nullptr);
    EXPECT_EQ(CCSplitCols::create(-2, 1), nullptr);
    EXPECT_EQ(CCShuffleTiles::create(1, ccg(0, 3), 1), nullptr);
    EXPECT_EQ(CCTurnOffTiles::create(ccg(2, 0), 1), nullptr);
    EXPECT_TRUE(log.Contains("refused"));
}

// The effects' pictures over the grids' checker, half-way through but for
// the jump, whose tiles are back in the plane at every half jump.
TEST_F(GridGolden, TileEffects) {
    struct Case {
        const char* golden;
        std::function<CCGridAction*()> make;
        float t;
    } cases[] = {
        {"tiles_shuffle", [] { return CCShuffleTiles::create(3, ccg(8, 8), 1); }, 0.5f},
        {"tiles_turnoff", [] { return CCTurnOffTiles::create(ccg(8, 8), 1); }, 0.5f},
        {"tiles_fadeout_tr", [] { return CCFadeOutTRTiles::create(ccg(8, 8), 1); }, 0.5f},
        {"tiles_fadeout_bl", [] { return CCFadeOutBLTiles::create(ccg(8, 8), 1); }, 0.5f},
        {"tiles_fadeout_up", [] { return CCFadeOutUpTiles::create(ccg(8, 8), 1); }, 0.5f},
        {"tiles_fadeout_down", [] { return CCFadeOutDownTiles::create(ccg(8, 8), 1); }, 0.5f},
        {"tiles_waves", [] { return CCWavesTiles3D::create(2, 20, ccg(8, 8), 1); }, 0.5f},
        {"tiles_jump", [] { return CCJumpTiles3D::create(1, 20, ccg(8, 8), 1); }, 0.25f},
        {"tiles_split_rows", [] { return CCSplitRows::create(5, 1); }, 0.5f},
    };
    const RGBAImage flat = Flat();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        CCGridAction* action = c.make();
        ASSERT_NE(action, nullptr);
        const RGBAImage picture = Draw(action, c.t);
        EXPECT_GE(PixelsApart(picture, flat, 8), kMovedPixels) << "hardly moved";
        EXPECT_MATCHES_GOLDEN(picture, c.golden);
    }
    // The shaky tiles draw from the process-wide generator, so it is seeded to make the picture
    // repeat.
    srand(1);
    const RGBAImage shaky = Draw(CCShakyTiles3D::create(2, false, ccg(8, 8), 1), 0.5f);
    EXPECT_GE(PixelsApart(shaky, flat, 8), kMovedPixels) << "hardly moved";
    EXPECT_MATCHES_GOLDEN(shaky, "tiles_shaky");
}

}  // namespace
}  // namespace test
}  // namespace kite
