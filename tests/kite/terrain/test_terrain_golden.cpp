// Pictures of the terrain, and what a frame of it costs in GL calls.
//
// Each golden is one map of tests/data/terrain: a 2 x 2 grid of 256-point
// slices, the terrain placed at the view's lower-left corner and scaled 1/8
// so that the grid fills the 64 x 64 view, drawn once every picture has
// arrived. The maps say what each slice shows and why it is framed so; in
// short: JPEG slice images with a marked corner, two-, three- and four-layer
// chunks whose blend images differ from slice to slice (gradients both
// ways, quarters, flat weights), the four-layer one with blend colours that
// stay fixed while alpha runs from 0 to 255, and slices with and without
// chunks mixed.
//
// Pictures holding JPEG slice images allow 3 steps a channel: JPEG decoding
// may round differently between libjpeg builds. The rest is exact.
//
// The call counts come from a chequered map of 16 chunks whose layer counts
// and base brushes change from slice to slice.
#include <algorithm>
#include <set>
#include <string>

#include "tests/kite/terrain/terrain_fixture.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace {

using test::Box;

class TerrainGolden : public test::TerrainStage {
protected:
    // Draws map `name` over the view once `sprites` slice images and
    // `chunks` chunks are ready to draw (and `logged`, when given, has been
    // said), and compares the frame.
    void Draw(const char* name, size_t sprites, size_t chunks, const char* golden, int tolerance = 0,
              const char* logged = nullptr) {
        test::TerrainMap map = Serve(name);
        CCTerrain* terrain = Place(map);
        terrain->setPosition(CCPoint(-32, -32));
        terrain->setScale(1.0f / 8);
        const kmAABB box = Box(0, 0, 512, 512);
        terrain->setCameraBox(&box);
        ASSERT_TRUE(Until([&] {
            return terrain->getDrawnSprites().size() == sprites && terrain->getDrawnChunks().size() == chunks &&
                   (!logged || log.Contains(logged));
        })) << "drawn " << terrain->getDrawnSprites().size() << " sprites, " << terrain->getDrawnChunks().size()
            << " chunks";
        Tick();
        EXPECT_MATCHES_GOLDEN_TOL(Capture(), golden, tolerance);
    }
};

TEST_F(TerrainGolden, SliceImages) { Draw("slices", 4, 0, "TerrainGolden.SliceImages", 3); }

TEST_F(TerrainGolden, TwoLayers) { Draw("two_layers", 0, 4, "TerrainGolden.TwoLayers"); }

TEST_F(TerrainGolden, ThreeLayers) { Draw("three_layers", 0, 4, "TerrainGolden.ThreeLayers"); }

TEST_F(TerrainGolden, FourLayers) { Draw("four_layers", 0, 4, "TerrainGolden.FourLayers"); }

TEST_F(TerrainGolden, ImagesAndChunksMixed) {
    Draw("mixed", 2, 2, "TerrainGolden.ImagesAndChunksMixed", 3, "/mixed0202.csprite did not load");
}

// One program switch per layer count and one draw per chunk and per slice
// image, whatever the grid order of the chunks.
TEST_F(TerrainGolden, OneProgramPerLayerCountAndOneDrawPerPicture) {
    test::TerrainMap map = Serve("chequer");
    CCTerrain* terrain = Place(map);
    terrain->setPosition(CCPoint(-32, -32));
    terrain->setScale(1.0f / 16);
    const kmAABB box = Box(0, 0, 1024, 1024);
    terrain->setCameraBox(&box);
    ASSERT_TRUE(Until([&] { return terrain->getDrawnChunks().size() == 16; }));
    for (int frame = 0; frame < 2; ++frame) {
        test::ResetGLCallCounts();
        Tick();
        EXPECT_EQ(test::GLCallCount(test::kGLDrawArrays), 16u);
        EXPECT_LE(test::GLCallCount(test::kGLUseProgram), 4u) << "four layer counts, four programs";
    }
    const std::vector<CCDrawChunk*>& chunks = terrain->getDrawnChunks();
    EXPECT_TRUE(std::is_sorted(chunks.begin(), chunks.end(), ChunkCompare()));
    std::set<int> counts;
    for (CCDrawChunk* chunk : chunks) counts.insert(chunk->getLayerCount());
    EXPECT_EQ(counts, (std::set<int>{1, 2, 3, 4}));

}

// Slice images add one draw each, in their own program.
TEST_F(TerrainGolden, SliceImagesDrawOnceEach) {
    test::TerrainMap mixed = Serve("mixed");
    CCTerrain* terrain = Place(mixed);
    const kmAABB box = Box(0, 0, 512, 512);
    terrain->setCameraBox(&box);
    ASSERT_TRUE(Until([&] { return terrain->getDrawnSprites().size() == 2 && terrain->getDrawnChunks().size() == 2; }));
    test::ResetGLCallCounts();
    Tick();
    EXPECT_EQ(test::GLCallCount(test::kGLDrawArrays), 4u);
    EXPECT_LE(test::GLCallCount(test::kGLUseProgram), 3u) << "the sprites', then one per layer count";
}

}  // namespace
}  // namespace kite
