// Pixels of tile maps on the 64 x 64 view against reviewed goldens. The
// sheets are kite_tmxgen's numbered cells (each number in its cell's top-left
// corner), so a wrong turn, mirror, cell or order shows. A root node puts
// the origin at the view's bottom-left corner.
//   Orthogonal       4 x 4 tiles: plain, the three flips, the four diagonal
//                    cases; a sheet with spacing and margin
//   Isometric        4 x 4 diamonds
//   Hexagonal        4 x 3 cells, odd columns half a cell lower
//   AutomaticVertexZ cells with a clear quarter over a full layer, drawn
//                    with the alpha-test program
//   TileMapAtlas     a 4 x 4 TGA layout over a numbered sheet
//   ParallaxGroup    a map and two squares at three ratios, the group moved
#include <gtest/gtest.h>

#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/tilemap_parallax_nodes/CCParallaxNode.h"
#include "kite/tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "kite/tilemap_parallax_nodes/CCTileMapAtlas.h"
#include "tests/kite/tilemap_parallax_nodes/tilemap_test.h"

namespace kite {
namespace {

using test::TmxFixture;

class TilemapGolden : public test::TilemapTest {
protected:
    void SetUp() override {
        TilemapTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        root = CCNode::create();
        root->setPosition(CCPoint(-kWidth / 2.0f, -kHeight / 2.0f));
    }
    RGBAImage Draw() {
        Clear(0.1f, 0.1f, 0.15f);
        root->visit();
        return Capture();
    }
    CCTMXTiledMap* Map(const char* name) {
        CCTMXTiledMap* map = CCTMXTiledMap::create(TmxFixture(name).c_str());
        EXPECT_NE(map, nullptr) << name;
        return map;
    }
    CCNode* root = nullptr;
};

TEST_F(TilemapGolden, Orthogonal) {
    CCTMXTiledMap* map = Map("golden_ortho");
    ASSERT_NE(map, nullptr);
    root->addChild(map);
    EXPECT_MATCHES_GOLDEN(Draw(), "tilemaps_ortho");
}

TEST_F(TilemapGolden, Isometric) {
    CCTMXTiledMap* map = Map("golden_iso");
    ASSERT_NE(map, nullptr);
    map->setPosition(CCPoint(0, 16));  // 64 x 32 in the middle
    root->addChild(map);
    EXPECT_MATCHES_GOLDEN(Draw(), "tilemaps_iso");
}

TEST_F(TilemapGolden, Hexagonal) {
    CCTMXTiledMap* map = Map("golden_hex");
    ASSERT_NE(map, nullptr);
    map->setPosition(CCPoint(6, 12));
    root->addChild(map);
    EXPECT_MATCHES_GOLDEN(Draw(), "tilemaps_hex");
}

TEST_F(TilemapGolden, AutomaticVertexZ) {
    CCTMXTiledMap* map = Map("golden_vertexz");
    ASSERT_NE(map, nullptr);
    root->addChild(map);
    EXPECT_MATCHES_GOLDEN(Draw(), "tilemaps_vertexz");
}

TEST_F(TilemapGolden, TileMapAtlas) {
    CCTileMapAtlas* atlas = CCTileMapAtlas::create(TmxFixture("golden_hex", "hex16.png").c_str(),
                                                   TmxFixture("atlas", "golden4x4.tga").c_str(), 16, 16);
    ASSERT_NE(atlas, nullptr);
    root->addChild(atlas);
    EXPECT_MATCHES_GOLDEN(Draw(), "tilemaps_atlas");
}

TEST_F(TilemapGolden, ParallaxGroup) {
    CCParallaxNode* group = CCParallaxNode::create();
    root->addChild(group);
    CCTMXTiledMap* map = Map("golden_ortho");
    ASSERT_NE(map, nullptr);
    group->addChild(map, 0u, CCPoint(0.5f, 0.5f), CCPoint(0, 0));
    group->addChild(CCLayerColor::create(ccc4(230, 40, 40, 255), 12, 12), 1u, CCPoint(1, 1), CCPoint(8, 36));
    group->addChild(CCLayerColor::create(ccc4(40, 220, 90, 255), 12, 12), 2u, CCPoint(1.5f, 1.5f), CCPoint(38, 32));
    // Moved from where it was first drawn: each child by its own ratio.
    Draw();
    group->setPosition(CCPoint(12, -8));
    EXPECT_MATCHES_GOLDEN(Draw(), "tilemaps_parallax");
}

}  // namespace
}  // namespace kite
