// Pictures of chunks edited after they were drawn, set up as the terrain's
// goldens: a 2 x 2 grid of 256-point slices scaled 1/8 over the 64 x 64
// view. The map "blend_golden" blends red (layer 0) into green (layer 1)
// from left to right on every slice.
//
// Edits keep their weights in the chunk's own copy: the blend texture on
// screen stays the blend image. What an edit shows is the layers' textures
// and the program: blue where red was after red is replaced (green's
// weights kept), then blue alone, by the one-layer program, once green is
// taken away.
#include "kite/platform/CCPlatformPaths.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/terrain/CCDrawChunk.h"
#include "tests/kite/terrain/terrain_fixture.h"

namespace kite {
namespace {

using test::Box;

class BlendGolden : public test::TerrainStage {
protected:
    void TearDown() override {
        PlatformPaths::SetBundlePath("");
        test::TerrainStage::TearDown();
    }
};

TEST_F(BlendGolden, ReplaceThenRemove) {
    test::TerrainMap map = Serve("blend_golden");
    PlatformPaths::SetBundlePath(std::string(KITE_TERRAIN_DATA) + "/blend_golden");
    CCTerrain* terrain = Place(map);
    terrain->setPosition(CCPoint(-32, -32));
    terrain->setScale(1.0f / 8);
    const kmAABB box = Box(0, 0, 512, 512);
    terrain->setCameraBox(&box);
    ASSERT_TRUE(Until([&] { return terrain->getDrawnChunks().size() == 4; }));
    Tick();
    EXPECT_MATCHES_GOLDEN(Capture(), "BlendGolden.red_into_green");

    const std::vector<CCDrawChunk*> chunks = terrain->getDrawnChunks();
    for (CCDrawChunk* chunk : chunks) ASSERT_TRUE(chunk->replaceLayer(0, true, "blue.png"));
    Tick();
    EXPECT_MATCHES_GOLDEN(Capture(), "BlendGolden.blue_replaces_red");

    for (CCDrawChunk* chunk : chunks) ASSERT_TRUE(chunk->removeLayer(1));
    Tick();
    for (CCDrawChunk* chunk : chunks)
        EXPECT_EQ(chunk->getShaderProgram(), CCShaderCache::sharedShaderCache()->programForKey("ShaderTerrainLayer1"));
    EXPECT_MATCHES_GOLDEN(Capture(), "BlendGolden.green_removed");
}

}  // namespace
}  // namespace kite
